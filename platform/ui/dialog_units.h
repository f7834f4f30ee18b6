#pragma once
// Dialog units: positions and sizes of dialog templates are given in units
// of the dialog font, a quarter of its average character width across and an
// eighth of its height down. We lay dialogs out with an 8-point sans font.
#include <QFont>
#include <QRect>

class QWidget;

namespace quarn::ui {

struct DialogBaseUnits {
  int x = 6;   // average character width in pixels
  int y = 13;  // character height in pixels
};

// The dialog font: 8-point sans serif.
QFont DialogFont();
DialogBaseUnits BaseUnitsFor(const QFont& font);
DialogBaseUnits DialogUnits();  // for DialogFont()

// Dialog units to pixels, rounding as the platform does (MulDiv).
constexpr int DuToPxX(int du, DialogBaseUnits b) { return (du * b.x * 2 + 4) / 8; }
constexpr int DuToPxY(int du, DialogBaseUnits b) { return (du * b.y * 2 + 8) / 16; }
QRect DuRect(int x, int y, int w, int h, DialogBaseUnits b);

// Places `w` at a dialog-unit rectangle inside its parent.
void PlaceDu(QWidget* w, int x, int y, int width, int height);

}  // namespace quarn::ui
