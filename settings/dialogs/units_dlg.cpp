#include "settings/dialogs/units_dlg.h"

#include <QButtonGroup>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>

#include "platform/ui/dialog_template.h"
#include "platform/ui/prompt.h"
#include "settings/settings_keys.h"
#include "settings/settings_reader.h"

namespace quarn::settings {

namespace {

// Dialog-unit layout of the 127 x 90 template: the note, the two choices
// under it, OK at the foot.
constexpr int kWidth = 127, kHeight = 90;

}  // namespace

UnitsDlg::UnitsDlg(Settings& settings) : QDialog(nullptr, ui::kDialogFlags), settings_(settings) {
  ui::SetUpDialog(this, QString::fromLatin1(kCaption), kDialogId, kWidth, kHeight);

  // Made in tab order.
  QPushButton* ok = ui::AddButton(this, QStringLiteral("OK"), kIdOk, 38, 66, 50, 14);
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &UnitsDlg::OnOK);

  // One group: checking one clears the other.
  auto* group = new QButtonGroup(this);
  millimetres_ = ui::AddRadio(this, QStringLiteral("MM's"), kIdMillimetres, 20, 24, 87, 10);
  group->addButton(millimetres_);
  inches_ = ui::AddRadio(this, QStringLiteral("Inches"), kIdInches, 20, 40, 87, 10);
  group->addButton(inches_);

  ui::AddStatic(this, QString::fromLatin1(kNote), 0, 7, 8, 113, 8);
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
