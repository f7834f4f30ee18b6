/*
 * Takes one axis value from the operator: two free functions choose and convert its unit, and the
 * dialog shows a starting number and gives back the edited one. The dialog itself converts
 * nothing; its unit argument only picks the suffix, so conversion is left to the caller.
 */
#include "hosts/panel/touch_off_dlg.h"

#include <algorithm>
#include <cmath>

#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QPushButton>

#include "platform/ui/control_id.h"

namespace quarn::panel {

namespace {
constexpr double kMmPerInch = 25.4;
}  // namespace

int TouchOffUnit(int readOutMode, int machineUnits) {
  if (readOutMode == 0 || readOutMode == 1) return readOutMode;
  return machineUnits == 1 ? 1 : 0;
}

// Any code but 1 counts as mm, so 0 to 2 returns the value untouched, while 2 from unit 1 to unit
// 0 gives 50.8.
double ConvertUnit(double value, int from, int to) {
  const bool fromInches = from == 1, toInches = to == 1;
  if (fromInches == toInches) return value;
  return fromInches ? value * kMmPerInch : value / kMmPerInch;
}

TouchOffDlg::TouchOffDlg(const char* axisName, int unit, double value, QWidget* parent) : QDialog(parent) {
  setWindowTitle(QString::fromLatin1(kCaption));
  auto* form = new QFormLayout(this);
  value_ = new QDoubleSpinBox(this);
  // Decimals come before the range because the spin box rounds its limits to them: at Qt's default
  // of two, 99999.9999 would become 100000.00.
  value_->setDecimals(4);
  value_->setRange(-kLimit, kLimit);
  // A reading past the field (or none) starts the entry at 0.
  value_->setValue(std::isfinite(value) ? std::clamp(value, -kLimit, kLimit) : 0.0);
  value_->setSuffix(unit == 1 ? QStringLiteral(" in") : QStringLiteral(" mm"));
  ui::SetControlId(value_, kIdValue);
  form->addRow(QStringLiteral("%1 shows here:").arg(QString::fromLatin1(axisName)), value_);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  ui::SetControlId(buttons->button(QDialogButtonBox::Ok), kIdOk);
  ui::SetControlId(buttons->button(QDialogButtonBox::Cancel), kIdCancel);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  form->addRow(buttons);
  value_->selectAll();
  value_->setFocus();
}

double TouchOffDlg::Value() const { return value_->value(); }

}  // namespace quarn::panel
