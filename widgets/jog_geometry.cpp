/*
 * Turns pointer positions on the pad into a press area, a confining quadrant, a deflection and a
 * speed, keeping no state between calls. DeflectionAt confines the pointer to a box such as
 * JogQuadrantBox returns, and its fractions have the form JogSpeedAt scales a speed by.
 */
#include "widgets/jog_geometry.h"

#include <cmath>
#include <cstdlib>
#include <limits>

namespace quarn::widgets {

namespace {

int32_t Confine(int32_t v, int32_t lo, int32_t hi) {
  if (v < lo) v = lo;
  if (v > hi) v = hi;
  return v;
}

// |d / c| in double precision; a zero centre (a pad too small to have an
// inner area) gives no deflection rather than a division by zero.
double Fraction(int32_t d, int32_t c) { return c == 0 ? 0.0 : std::fabs(double(d) / double(c)); }

}  // namespace

JogPressArea ClassifyJogPress(int32_t x, int32_t y, int32_t width, int32_t height, int32_t cx, int32_t cy) {
  const bool inner = kJogBorder <= x && int64_t(x) <= int64_t(width) - kJogBorder && kJogBorder <= y &&
                     int64_t(y) <= int64_t(height) - kJogBorder;
  if (!inner) return JogPressArea::Border;
  // Both axes must be close: with the centre at (50, 50), (53, 53) is dead but (53, 54) starts a
  // drag.
  if (std::llabs(int64_t(x) - cx) < kJogDeadZone && std::llabs(int64_t(y) - cy) < kJogDeadZone)
    return JogPressArea::DeadZone;
  return JogPressArea::Inner;
}

JogBox JogQuadrantBox(int32_t x, int32_t y, int32_t width, int32_t height, int32_t cx, int32_t cy) {
  JogBox box;
  if (x >= cx) {
    box.left = cx;
    box.right = width;
  } else {
    box.left = 0;
    box.right = cx;
  }
  if (y >= cy) {
    box.top = cy;
    box.bottom = height;
  } else {
    box.top = 0;
    box.bottom = cy;
  }
  return box;
}

JogDeflection DeflectionAt(int32_t x, int32_t y, const JogBox& box, int32_t cx, int32_t cy) {
  JogDeflection d;
  // Within the pad's own extent, so these differences fit 32 bits.
  d.dx = Confine(x, box.left, box.right) - cx;
  d.dy = Confine(y, box.top, box.bottom) - cy;
  // The fraction can pass 1: with cx 50 and a box reaching to 101, the right edge gives 51 / 50 =
  // 1.02.
  d.horizontal = Fraction(d.dx, cx);
  d.vertical = Fraction(d.dy, cy);
  return d;
}

int32_t JogSpeedAt(int32_t fullSpeed, double fraction) {
  const double v = std::trunc(double(fullSpeed) * fraction);
  // Tested first because a NaN fails both comparisons below and would reach the cast, which is
  // undefined for it.
  if (std::isnan(v)) return 0;
  if (v >= double(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
  if (v <= double(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
  return int32_t(v);
}

JogLine LimitJogLine(int32_t dx, int32_t dy, int32_t cx, int32_t cy) {
  const auto limit = [](int32_t d, int32_t c) {
    const int64_t lo = 5 - int64_t(c), hi = int64_t(c) - 5;
    int64_t v = d;
    // With c = 3 the bounds cross, 2 and -2; the upper one is applied last, so any d gives -2.
    if (v < lo) v = lo;
    if (v > hi) v = hi;
    return int32_t(v);
  };
  return {limit(dx, cx), limit(dy, cy)};
}

}  // namespace quarn::widgets
