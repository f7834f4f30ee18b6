/*
 * Builds a fixed dialog in code from the template constants: the frame first, then the icon, two
 * lines of text and the OK button that closes it. The child widgets belong to the dialog through
 * Qt's parent link, so the stored pointers need no clean-up.
 */
#include "hosts/panelbench/about_dlg.h"

#include <QLabel>
#include <QPixmap>
#include <QPushButton>

#include "hosts/panelbench/panelbench_icon.h"
#include "hosts/panelbench/panelbench_resources.h"
#include "platform/ui/dialog_template.h"
#include "platform/ui/dialog_units.h"

namespace quarn::panelbench {

namespace {

void Place(QWidget* w, const DuRectTemplate& r) { ui::PlaceDu(w, r.x, r.y, r.width, r.height); }

}  // namespace

AboutDlg::AboutDlg(QWidget* parent) : QDialog(parent, ui::kDialogFlags) {
  ui::SetUpDialog(this, QString::fromLatin1(kAboutCaption), kAboutDialogId, kAboutWidthDu, kAboutHeightDu);

  icon_ = new QLabel(this);
  Place(icon_, kAboutIconRect);
  // The label must be placed first, since its pixel size sets the icon's: a 35x32 label asks for a
  // 32 pixel image.
  icon_->setPixmap(QPixmap::fromImage(PanelbenchIconImage(qMin(icon_->width(), icon_->height()))));

  const auto& t = kAboutTitleRect;
  ui::AddStatic(this, QString::fromLatin1(kAboutTitle), 0, t.x, t.y, t.width, t.height);
  const auto& s = kAboutSecondRect;
  ui::AddStatic(this, QString::fromLatin1(kAboutSecondLine), 0, s.x, s.y, s.width, s.height);
  const auto& o = kAboutOkRect;
  ok_ = ui::AddButton(this, QStringLiteral("OK"), 1, o.x, o.y, o.width, o.height);
  // Enter then presses OK.
  ok_->setDefault(true);
  connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
}

}  // namespace quarn::panelbench
