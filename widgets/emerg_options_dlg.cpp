/*
 * Builds a dialog of two check boxes and moves their values through one exchange routine that
 * works in either direction. The first show fills the boxes from the members; OK runs the exchange
 * the other way and closes the dialog only when it succeeds.
 */
#include "widgets/emerg_options_dlg.h"

#include <QPushButton>
#include <QShowEvent>

#include "platform/ui/ddx.h"
#include "platform/ui/dialog_template.h"
#include "platform/ui/prompt.h"

namespace quarn::widgets {

namespace {

// Dialog-unit layout: the two boxes one above the other, OK below them.
constexpr int kWidth = 136, kHeight = 66;

}  // namespace

EmergOptionsDlg::EmergOptionsDlg() : QDialog(nullptr, ui::kDialogFlags) {
  ui::SetUpDialog(this, QString::fromLatin1(kCaption), kDialogId, kWidth, kHeight);

  // Made in tab order.
  QPushButton* ok = ui::AddButton(this, QStringLiteral("OK"), kIdOk, 43, 45, 50, 14);
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &EmergOptionsDlg::OnOK);

  ui::AddCheckBox(this, QStringLiteral("Lock this Control"), kIdLock, 14, 10, 108, 10);
  ui::AddCheckBox(this, QStringLiteral("Delete this control"), kIdDelete, 14, 26, 108, 10);
}

bool EmergOptionsDlg::DoDataExchange(bool save) {
  ui::DataExchange dx(this, save);
  dx.Check(kIdDelete, delete_);
  dx.Check(kIdLock, lock_);
  return dx.ok();
}

void EmergOptionsDlg::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // A dialog hidden and shown again gets another show event; filling the boxes again would replace
  // the user's ticks with the old member values.
  if (initialised_) return;
  initialised_ = true;
  DoDataExchange(false);
}

void EmergOptionsDlg::OnOK() {
  if (!DoDataExchange(true)) return;
  done(ui::IDOK);
}

}  // namespace quarn::widgets
