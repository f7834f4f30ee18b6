#pragma once
// The first page of the configuration sheet: which printer ports are used,
// their base addresses, and which axes and the spindle are in use. It loads
// once, when its window is made, and saves on Apply and OK unless both
// ports have the same address. Besides the three legacy addresses a port
// may be "Other": a card's address, typed in hexadecimal.
#include <cstdint>
#include <span>

#include "platform/ui/property_sheet.h"

class QComboBox;

namespace quarn::settings {

class Settings;

class PropPorts : public ui::PropertyPage {
  Q_OBJECT
 public:
  static constexpr int kDialogId = 106;
  static constexpr char kCaption[] = "Printer Port Setup and Axis Selection Page";

  // Control ids of dialog 106.
  static constexpr int kIdPort1On = 1039;
  static constexpr int kIdPort2On = 1040;
  static constexpr int kIdPort1Address = 1042;
  static constexpr int kIdPort2Address = 1043;
  static constexpr int kIdXAxis = 1045;
  static constexpr int kIdYAxis = 1047;
  static constexpr int kIdSpindle = 1049;
  static constexpr int kIdZAxis = 1051;
  static constexpr int kIdCAxis = 1082;
  static constexpr int kIdBAxis = 1083;
  static constexpr int kIdAAxis = 1084;
  static constexpr int kIdPort1CustomAddress = 1041;
  static constexpr int kIdPort2CustomAddress = 1044;

  // The entries of both address lists; a key stores the entry's index.
  static constexpr const char* kAddresses[] = {"0x378", "0x278", "0x3bc", "Other"};
  static constexpr char kMsgSameAddress[] = "Please make Port 1 address differant from Port2";

  // `settings` must outlive the page.
  explicit PropPorts(Settings& settings);

  bool DoDataExchange(bool save) override;
  bool OnInitDialog() override;
  void OnOK() override;
  bool OnSetActive() override;

 protected:
  void CreateControls() override;

 private:
  struct Flag;
  static std::span<const Flag> Flags();

  // Selection change in either address list.
  void OnAddressChanged();
  // True when the two lists name the same address: the same entry (no
  // selection counts -1), or an entry and a typed address that agree.
  bool SameAddresses();
  // Each address field is open while its list selects "Other".
  void EnableCustomAddresses();

  Settings& settings_;
  QComboBox* port2List_ = nullptr;
  QComboBox* port1List_ = nullptr;
  QWidget* port1Custom_ = nullptr;
  QWidget* port2Custom_ = nullptr;
  int32_t aAxis_ = 0;
  int32_t bAxis_ = 0;
  int32_t cAxis_ = 0;
  int32_t xAxis_ = 0;
  int32_t yAxis_ = 0;
  int32_t zAxis_ = 0;
  int32_t spindle_ = 0;
  int32_t port2On_ = 0;
  int32_t port1On_ = 0;
  int32_t port1Address_ = 0;
  int32_t port2Address_ = 0;
  int32_t port1CustomAddress_ = 0;
  int32_t port2CustomAddress_ = 0;
};

}  // namespace quarn::settings
