#pragma once
// Page 2 of the configuration sheet: which optional input signals and
// encoders the machine uses, and how many input pins the applied ports
// leave. The emergency stop is always used: its box is ticked again at
// every load and never stored.
#include <array>
#include <cstdint>
#include <span>

#include "settings/dialogs/config_page.h"

namespace quarn::settings {

class PropInputs : public ConfigPage {
  Q_OBJECT
 public:
  static constexpr int kDialogId = 107;
  static constexpr char kCaption[] = "Input Signals Selection Page";
  static constexpr int kIdEmergency = 1072;
  static constexpr int kIdFreePins = 1081;
  // The boxes that are stored: 25 input selections and the three encoders.
  static constexpr int kStoredBoxes = 28;

  explicit PropInputs(Settings& settings);

  bool DoDataExchange(bool save) override;
  bool OnInitDialog() override;
  void OnOK() override;

 protected:
  void CreateControls() override;
  void Load() override;

 private:
  struct Box;
  static std::span<const Box> Boxes();

  std::array<int32_t, kStoredBoxes> selected_{};  // by row of Boxes()
  int32_t emergency_ = 1;
  int32_t freePins_ = 0;
};

}  // namespace quarn::settings
