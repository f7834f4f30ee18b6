#pragma once
// "Touch off": the value an axis's read-out is to show where the axis
// stands, in the read-out's unit. The window calls TouchOff with it in the
// machine's unit; the unit arithmetic is plain, beside the dialog.
#include <QDialog>

class QDoubleSpinBox;

namespace quarn::panel {

// The unit of the entry (0 mm, 1 in): the read-out's own when it shows mm
// (mode 0) or inches (mode 1), else the machine's (`machineUnits`, the
// Units setting: 1 inches, anything else mm).
int TouchOffUnit(int readOutMode, int machineUnits);

// `value` in unit `from` as unit `to` (0 mm, 1 in; anything else mm).
double ConvertUnit(double value, int from, int to);

class TouchOffDlg final : public QDialog {
 public:
  static constexpr char kCaption[] = "Touch off";
  static constexpr int kIdOk = 1;
  static constexpr int kIdCancel = 2;
  static constexpr int kIdValue = 1001;
  // The read-out's field: "%9.4f" has room for this much on either side.
  static constexpr double kLimit = 99999.9999;

  // `value` starts as what the read-out shows, so an OK pressed by mistake
  // moves no coordinate.
  TouchOffDlg(const char* axisName, int unit, double value, QWidget* parent = nullptr);

  double Value() const;

 private:
  QDoubleSpinBox* value_ = nullptr;
};

}  // namespace quarn::panel
