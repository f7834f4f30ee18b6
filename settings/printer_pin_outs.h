#pragma once
// Page 5 of the configuration sheet: port, pin and polarity of the ten
// output signals and of the step and direction outputs of the six axes and
// the spindle. Rows whose signal or axis is not in use are greyed, yet stay
// editable and are saved like the others. Nothing is range-checked.
#include <array>
#include <cstdint>
#include <span>

#include "settings/config_page.h"

class QCheckBox;

namespace quarn::settings {

class PrinterPinOuts : public ConfigPage {
  Q_OBJECT
 public:
  static constexpr int kDialogId = 110;
  static constexpr char kCaption[] = "Printer Port Output Pins";
  static constexpr int kOutputRows = 10;
  static constexpr int kRows = 24;  // then two per axis and the spindle, step first

  // A row's keys, each with this page's default.
  struct Keys {
    const char* select;  // greys the row unless it holds exactly 1
    int32_t selectDefault;
    const char* neg;
    int32_t negDefault;
    const char* pin;
    int32_t pinDefault;
    const char* port;
    int32_t portDefault;
  };
  struct Row {
    int checkId;
    const char* caption;
    int portId;
    int pinId;
    Keys keys;
  };
  // The output signals in table order, then X step, X direction, ... C
  // direction, spindle step, spindle direction.
  static std::span<const Row> Rows();

  explicit PrinterPinOuts(Settings& settings);

  bool DoDataExchange(bool save) override;
  void OnOK() override;

 protected:
  void CreateControls() override;
  void Load() override;

 private:
  std::array<QCheckBox*, kRows> boxes_{};
  std::array<int32_t, kRows> polarity_{};
  std::array<int32_t, kRows> pin_{};
  std::array<int32_t, kRows> port_{};
};

}  // namespace quarn::settings
