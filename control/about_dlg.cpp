#include "control/about_dlg.h"

#include <QLabel>
#include <QPixmap>
#include <QPushButton>

#include "control/quarnocx_icon.h"
#include "platform/ui/control_id.h"
#include "platform/ui/dialog_units.h"

namespace quarn::control {

using ui::DuToPxX;
using ui::DuToPxY;

AboutDlg::AboutDlg(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
  setWindowTitle(QStringLiteral("About Quarnocx Control"));
  setFont(ui::DialogFont());
  setModal(true);
  const ui::DialogBaseUnits du = ui::DialogUnits();
  move(DuToPxX(34, du), DuToPxY(22, du));
  setFixedSize(ui::DuRect(0, 0, 260, 55, du).size());

  icon_ = new QLabel(this);
  ui::PlaceDu(icon_, 10, 10, 20, 20);
  icon_->setPixmap(QPixmap::fromImage(QuarnocxIcon(qMin(icon_->width(), icon_->height()))));

  title_ = new QLabel(QStringLiteral("Quarnocx Control, Version 1.0"), this);
  ui::PlaceDu(title_, 40, 10, 170, 8);

  second_ = new QLabel(QStringLiteral("Copyright (C) Quarn"), this);
  ui::PlaceDu(second_, 40, 25, 170, 8);

  ok_ = new QPushButton(QStringLiteral("OK"), this);
  ui::PlaceDu(ok_, 221, 7, 32, 14);
  ui::SetControlId(ok_, kIdOk);
  ok_->setDefault(true);
  connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
}

}  // namespace quarn::control
