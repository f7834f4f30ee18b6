#include "settings/units_dlg.h"

#include <QButtonGroup>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>

#include "platform/ui/control_id.h"
#include "platform/ui/dialog_units.h"
#include "platform/ui/prompt.h"
#include "settings/settings_keys.h"
#include "settings/settings_reader.h"

namespace quarn::settings {

namespace {

// Dialog-unit layout of the 127 x 90 template: the note, the two choices
// under it, OK at the foot.
constexpr int kWidth = 127, kHeight = 90;

}  // namespace

UnitsDlg::UnitsDlg(Settings& settings)
    : QDialog(nullptr, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      settings_(settings) {
  setWindowTitle(QString::fromLatin1(kCaption));
  ui::SetControlId(this, kDialogId);
  setFont(ui::DialogFont());
  setModal(true);
  setFixedSize(ui::DuRect(0, 0, kWidth, kHeight, ui::DialogUnits()).size());

  // Made in tab order.
  auto* ok = new QPushButton(QStringLiteral("OK"), this);
  ui::SetControlId(ok, kIdOk);
  ui::PlaceDu(ok, 38, 66, 50, 14);
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &UnitsDlg::OnOK);

  // One group: checking one clears the other.
  auto* group = new QButtonGroup(this);
  auto* mm = new QRadioButton(QStringLiteral("MM's"), this);
  ui::SetControlId(mm, kIdMillimetres);
  ui::PlaceDu(mm, 20, 24, 87, 10);
  group->addButton(mm);
  millimetres_ = mm;
  auto* inches = new QRadioButton(QStringLiteral("Inches"), this);
  ui::SetControlId(inches, kIdInches);
  ui::PlaceDu(inches, 20, 40, 87, 10);
  group->addButton(inches);
  inches_ = inches;

  auto* note = new QLabel(QString::fromLatin1(kNote), this);
  ui::PlaceDu(note, 7, 8, 113, 8);
}

void UnitsDlg::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (initialised_) return;
  initialised_ = true;
  OnInitDialog();
}

void UnitsDlg::OnInitDialog() {
  units_ = settings_.GetInt(kUnits.name, kUnits.fallback);
  // Only 0 means millimetres; any other stored value shows inches.
  millimetres_->setChecked(units_ == 0);
  inches_->setChecked(units_ != 0);
}

void UnitsDlg::OnOK() {
  settings_.WriteInt(kUnits.name, millimetres_->isChecked() ? 0 : 1);
  done(ui::IDOK);
}

}  // namespace quarn::settings
