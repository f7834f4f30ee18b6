#pragma once
// Page 3 of the configuration sheet: which output signals the machine uses,
// and how many output pins the applied ports and axes leave (negative when
// the axes need more than the ports have).
#include <array>
#include <cstdint>
#include <span>

#include "settings/dialogs/config_page.h"

namespace quarn::settings {

class PropOutputs : public ConfigPage {
  Q_OBJECT
 public:
  static constexpr int kDialogId = 108;
  static constexpr char kCaption[] = "Output Signals Selection Page";
  static constexpr int kIdFreePins = 1095;
  static constexpr int kBoxes = 10;

  explicit PropOutputs(Settings& settings);

  bool DoDataExchange(bool save) override;
  bool OnInitDialog() override;
  void OnOK() override;

 protected:
  void CreateControls() override;
  void Load() override;

 private:
  struct Box;
  static std::span<const Box> Boxes();
  void ReadSelections();

  std::array<int32_t, kBoxes> selected_{};  // by row of Boxes()
  int32_t freePins_ = 0;
};

}  // namespace quarn::settings
