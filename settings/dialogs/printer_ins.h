#pragma once
// Page 4 of the configuration sheet: port, pin and polarity of each of the
// 26 input signals. A signal not selected on the input signals page is
// greyed; the emergency stop never is. Ports must be 1 or 2.
#include <span>

#include "settings/dialogs/pin_rows_page.h"

namespace quarn::settings {

class PrinterIns : public PinRowsPage {
  Q_OBJECT
 public:
  static constexpr int kDialogId = 109;
  static constexpr char kCaption[] = "Printer Port Input Pins";
  static constexpr int kRows = 26;
  static constexpr PortRange kPorts = {1, 2};

  // Top to bottom, the left column then the right.
  static std::span<const Row> Rows();

  explicit PrinterIns(Settings& settings);

  void OnOK() override;

 protected:
  void CreateControls() override;
};

}  // namespace quarn::settings
