#include "hosts/formbench/twips.h"

#include <cmath>

namespace quarn::formbench {

int TwipsToPixels(int twips, double dpi) {
  if (!(dpi > 0)) dpi = 96;
  return static_cast<int>(std::lround(twips * dpi / kTwipsPerInch));
}

QRect TwipsToPixels(const QRect& twips, double dpiX, double dpiY) {
  // Edges convert, not the size: neighbours that touch in twips touch on screen.
  const int left = TwipsToPixels(twips.x(), dpiX);
  const int top = TwipsToPixels(twips.y(), dpiY);
  const int right = TwipsToPixels(twips.x() + twips.width(), dpiX);
  const int bottom = TwipsToPixels(twips.y() + twips.height(), dpiY);
  return QRect(left, top, right - left, bottom - top);
}

QRect GrownToFit(const QRect& placed, const QSize& needed) {
  return QRect(placed.topLeft(), placed.size().expandedTo(needed));
}

}  // namespace quarn::formbench
