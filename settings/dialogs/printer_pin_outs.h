#pragma once
// Page 5 of the configuration sheet: port, pin and polarity of the ten
// output signals and of the step and direction outputs of the six axes and
// the spindle, greyed unless the signal or axis is in use. Nothing is
// range-checked.
#include <span>

#include "settings/dialogs/pin_rows_page.h"

namespace quarn::settings {

class PrinterPinOuts : public PinRowsPage {
  Q_OBJECT
 public:
  static constexpr int kDialogId = 110;
  static constexpr char kCaption[] = "Printer Port Output Pins";
  static constexpr int kOutputRows = 10;
  static constexpr int kRows = 24;

  // The output signals in table order, then X step, X direction, ... C
  // direction, spindle step, spindle direction.
  static std::span<const Row> Rows();

  explicit PrinterPinOuts(Settings& settings);

  void OnOK() override;

 protected:
  void CreateControls() override;
};

}  // namespace quarn::settings
