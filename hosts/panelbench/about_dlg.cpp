#include "hosts/panelbench/about_dlg.h"

#include <QLabel>
#include <QPixmap>
#include <QPushButton>

#include "hosts/panelbench/panelbench_icon.h"
#include "hosts/panelbench/panelbench_resources.h"
#include "platform/ui/control_id.h"
#include "platform/ui/dialog_units.h"

namespace quarn::panelbench {

namespace {

void Place(QWidget* w, const DuRectTemplate& r) { ui::PlaceDu(w, r.x, r.y, r.width, r.height); }

}  // namespace

AboutDlg::AboutDlg(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
  setWindowTitle(QString::fromLatin1(kAboutCaption));
  setFont(ui::DialogFont());
  setModal(true);
  setFixedSize(ui::DuRect(0, 0, kAboutWidthDu, kAboutHeightDu, ui::DialogUnits()).size());

  icon_ = new QLabel(this);
  Place(icon_, kAboutIconRect);
  icon_->setPixmap(QPixmap::fromImage(PanelbenchIconImage(qMin(icon_->width(), icon_->height()))));

  auto* title = new QLabel(QString::fromLatin1(kAboutTitle), this);
  Place(title, kAboutTitleRect);
  auto* second = new QLabel(QString::fromLatin1(kAboutSecondLine), this);
  Place(second, kAboutSecondRect);

  ok_ = new QPushButton(QStringLiteral("OK"), this);
  Place(ok_, kAboutOkRect);
  ui::SetControlId(ok_, 1);
  ok_->setDefault(true);
  connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
}

}  // namespace quarn::panelbench
