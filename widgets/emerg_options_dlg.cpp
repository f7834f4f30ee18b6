#include "widgets/emerg_options_dlg.h"

#include <QCheckBox>
#include <QPushButton>
#include <QShowEvent>

#include "platform/ui/control_id.h"
#include "platform/ui/ddx.h"
#include "platform/ui/dialog_units.h"
#include "platform/ui/prompt.h"

namespace quarn::widgets {

namespace {

// Dialog-unit layout: the two boxes one above the other, OK below them.
constexpr int kWidth = 136, kHeight = 66;

}  // namespace

EmergOptionsDlg::EmergOptionsDlg()
    : QDialog(nullptr, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
  setWindowTitle(QString::fromLatin1(kCaption));
  ui::SetControlId(this, kDialogId);
  setFont(ui::DialogFont());
  setModal(true);
  setFixedSize(ui::DuRect(0, 0, kWidth, kHeight, ui::DialogUnits()).size());

  // Made in tab order.
  auto* ok = new QPushButton(QStringLiteral("OK"), this);
  ui::SetControlId(ok, kIdOk);
  ui::PlaceDu(ok, 43, 45, 50, 14);
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &EmergOptionsDlg::OnOK);

  auto* lock = new QCheckBox(QStringLiteral("Lock this Control"), this);
  ui::SetControlId(lock, kIdLock);
  ui::PlaceDu(lock, 14, 10, 108, 10);

  auto* remove = new QCheckBox(QStringLiteral("Delete this control"), this);
  ui::SetControlId(remove, kIdDelete);
  ui::PlaceDu(remove, 14, 26, 108, 10);
}

bool EmergOptionsDlg::DoDataExchange(bool save) {
  ui::DataExchange dx(this, save);
  dx.Check(kIdDelete, delete_);
  dx.Check(kIdLock, lock_);
  return dx.ok();
}

void EmergOptionsDlg::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (initialised_) return;
  initialised_ = true;
  DoDataExchange(false);
}

void EmergOptionsDlg::OnOK() {
  if (!DoDataExchange(true)) return;
  done(ui::IDOK);
}

}  // namespace quarn::widgets
