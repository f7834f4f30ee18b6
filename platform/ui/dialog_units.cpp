/*
 * Turns dialog units into pixels: the dialog font is measured once, and the result scales the
 * rectangles given to widgets.
 */
#include "platform/ui/dialog_units.h"

#include <QFontMetrics>
#include <QWidget>

namespace quarn::ui {

QFont DialogFont() {
  QFont f(QStringLiteral("Sans Serif"));
  f.setStyleHint(QFont::SansSerif);
  f.setPointSize(8);
  return f;
}

DialogBaseUnits BaseUnitsFor(const QFont& font) {
  const QFontMetrics fm(font);
  // Average width over the Latin letters, as dialog managers measure it.
  const QString sample = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
  // Averages 52 letters, rounding half up: 338 pixels / 26 = 13, then (13 + 1) / 2 = 7.
  const int avg = (fm.horizontalAdvance(sample) / 26 + 1) / 2;
  return {avg > 0 ? avg : 6, fm.height() > 0 ? fm.height() : 13};
}

DialogBaseUnits DialogUnits() {
  // Measured on the first call and then kept, so a QGuiApplication must exist by then.
  static const DialogBaseUnits units = BaseUnitsFor(DialogFont());
  return units;
}

QRect DuRect(int x, int y, int w, int h, DialogBaseUnits b) {
  return QRect(DuToPxX(x, b), DuToPxY(y, b), DuToPxX(w, b), DuToPxY(h, b));
}

void PlaceDu(QWidget* w, int x, int y, int width, int height) {
  w->setGeometry(DuRect(x, y, width, height, DialogUnits()));
}

}  // namespace quarn::ui
