/*
 * Builds the whole about box in its constructor, laying it out in dialog units that are converted
 * to pixels, and lets the OK button end it through accept().
 */
#include "control/about_dlg.h"

#include <QLabel>
#include <QPixmap>
#include <QPushButton>

#include "control/quarnocx_icon.h"
#include "platform/ui/dialog_template.h"
#include "platform/ui/dialog_units.h"

namespace quarn::control {

using ui::DuToPxX;
using ui::DuToPxY;

AboutDlg::AboutDlg(QWidget* parent) : QDialog(parent, ui::kDialogFlags) {
  ui::SetUpDialog(this, QStringLiteral("About Quarnocx Control"), 0, 260, 55);
  const ui::DialogBaseUnits du = ui::DialogUnits();
  move(DuToPxX(34, du), DuToPxY(22, du));

  icon_ = new QLabel(this);
  ui::PlaceDu(icon_, 10, 10, 20, 20);
  // Horizontal and vertical dialog units scale separately, so 20 by 20 units need not be square in
  // pixels; the shorter side makes the icon fit.
  icon_->setPixmap(QPixmap::fromImage(QuarnocxIcon(qMin(icon_->width(), icon_->height()))));

  title_ = ui::AddStatic(this, QStringLiteral("Quarnocx Control, Version 1.0"), 0, 40, 10, 170, 8);
  second_ = ui::AddStatic(this, QStringLiteral("Copyright (C) Quarn"), 0, 40, 25, 170, 8);

  ok_ = ui::AddButton(this, QStringLiteral("OK"), kIdOk, 221, 7, 32, 14);
  // Enter presses the default button.
  ok_->setDefault(true);
  connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
}

}  // namespace quarn::control
