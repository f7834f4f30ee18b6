#pragma once
// Form geometry is written in twips (1440 to the inch) and shown in pixels
// at the screen's logical resolution: 15 twips a pixel at 96 dpi.
#include <QRect>

namespace quarn::formbench {

inline constexpr int kTwipsPerInch = 1440;

// Rounded to the nearest pixel; `dpi` at or below 0 is taken as 96.
int TwipsToPixels(int twips, double dpi);
// Across at the horizontal resolution, down at the vertical one.
QRect TwipsToPixels(const QRect& twips, double dpiX, double dpiY);

// `placed` at its own top left, made at least `needed` in each direction:
// a caption that needs more room than the twips gave it still shows whole.
QRect GrownToFit(const QRect& placed, const QSize& needed);

}  // namespace quarn::formbench
