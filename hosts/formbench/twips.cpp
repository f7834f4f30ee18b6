#include "hosts/formbench/twips.h"

#include <cmath>

namespace quarn::formbench {

int TwipsToPixels(int twips, double dpi) {
  if (!(dpi > 0)) dpi = 96;
  return static_cast<int>(std::lround(twips * dpi / kTwipsPerInch));
}

QRect TwipsToPixels(const QRect& twips, double dpi) {
  // Edges convert, not the size: neighbours that touch in twips touch on screen.
  const int left = TwipsToPixels(twips.x(), dpi);
  const int top = TwipsToPixels(twips.y(), dpi);
  const int right = TwipsToPixels(twips.x() + twips.width(), dpi);
  const int bottom = TwipsToPixels(twips.y() + twips.height(), dpi);
  return QRect(left, top, right - left, bottom - top);
}

}  // namespace quarn::formbench
