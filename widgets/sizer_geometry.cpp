/*
 * Computes where the handles of a sizing frame lie, which one a point hits, how a drag changes the
 * frame and which rectangles it paints. The number HitHandle finds in the table from HandleRects
 * is the one HandleCursor and ResizedRect take. SizerAround and OwnerInside convert between the
 * frame and the widget inside it. The functions keep no state; edges are added in 64 bits and
 * saturated on the way back to int.
 */
#include "widgets/sizer_geometry.h"

#include <algorithm>

namespace quarn::widgets {

namespace {

int Clamp(std::int64_t v, std::int64_t lo, std::int64_t hi) { return static_cast<int>(std::clamp(v, lo, hi)); }

int Coord(std::int64_t v) { return Clamp(v, -kCoordLimit, kCoordLimit); }

SizerRect Make(std::int64_t l, std::int64_t t, std::int64_t r, std::int64_t b) {
  return {Coord(l), Coord(t), Coord(r), Coord(b)};
}

}  // namespace

// Widening before the subtraction matters: edges at -2^30 and 2^30 lie 2^31 apart, more than an
// int holds. An inverted rectangle counts as 0 wide.
int SizerRect::Width() const { return Clamp(std::int64_t{right} - left, 0, kMaxExtent); }
int SizerRect::Height() const { return Clamp(std::int64_t{bottom} - top, 0, kMaxExtent); }

SizerRect RectAt(int x, int y, int width, int height) {
  // A negative size becomes 0, which leaves an empty rectangle at the corner.
  const std::int64_t w = std::clamp(width, 0, kMaxExtent);
  const std::int64_t h = std::clamp(height, 0, kMaxExtent);
  return Make(x, y, std::int64_t{x} + w, std::int64_t{y} + h);
}

std::array<SizerRect, kSizerHandles> HandleRects(const SizerRect& c) {
  const std::int64_t l = c.left, t = c.top, r = c.right, b = c.bottom;
  // Integer division truncating toward zero, as C++ does.
  const std::int64_t mx = (l + r) / 2;
  const std::int64_t my = (t + b) / 2;
  // For a client of 112 by 62, mx is 56, so the top-middle handle spans x from 53 up to 59, and
  // the bottom-right handle starts at (106, 56).
  constexpr std::int64_t s = kSizerRing;
  // The inner edges of the left and top handles are the absolute 6, not
  // l + 6 or t + 6; the client rectangle starts at (0, 0), so both agree.
  return {{
      Make(l, t, s, s),                // 1 top-left
      Make(mx - 3, t, mx + 3, s),      // 2 top-middle
      Make(r - s, t, r, s),            // 3 top-right
      Make(l, my - 3, s, my + 3),      // 4 middle-left
      Make(r - s, my - 3, r, my + 3),  // 5 middle-right
      Make(l, b - s, s, b),            // 6 bottom-left
      Make(mx - 3, b - s, mx + 3, b),  // 7 bottom-middle
      Make(r - s, b - s, r, b),        // 8 bottom-right
  }};
}

int HitHandle(const std::array<SizerRect, kSizerHandles>& handles, int x, int y) {
  // Handles overlap on small frames. An owner 4 wide has a sizer 16 wide, where top-left ends at 6
  // and top-middle starts at 5; the lower number wins at x = 5.
  for (int i = 0; i < kSizerHandles; ++i) {
    if (handles[i].Contains(x, y)) return i + 1;
  }
  return 0;
}

SizerCursor HandleCursor(int handle) {
  switch (handle) {
    case kDragTopLeft:
    case kDragBottomRight: return SizerCursor::DiagonalNwSe;
    case kDragTopRight:
    case kDragBottomLeft: return SizerCursor::DiagonalNeSw;
    case kDragTopMiddle:
    case kDragBottomMiddle: return SizerCursor::Vertical;
    case kDragMiddleLeft:
    case kDragMiddleRight: return SizerCursor::Horizontal;
    // Any number outside 1 to 8 gets the move cursor, not just 0.
    default: return SizerCursor::Move;
  }
}

SizerRect SizerAround(const SizerRect& o) {
  return Make(std::int64_t{o.left} - kSizerRing, std::int64_t{o.top} - kSizerRing, std::int64_t{o.right} + kSizerRing,
              std::int64_t{o.bottom} + kSizerRing);
}

SizerRect OwnerInside(const SizerRect& s) {
  // Undoes SizerAround: an owner from 10 to 110 has a sizer from 4 to 116, and 112 - 12 gives back
  // 100 at 10. A sizer under 12 wide yields a negative size, which RectAt turns into 0.
  return RectAt(Coord(std::int64_t{s.left} + kSizerRing), Coord(std::int64_t{s.top} + kSizerRing),
                s.Width() - 2 * kSizerRing, s.Height() - 2 * kSizerRing);
}

SizerPoint MovedTopLeft(int px, int py, SizerPoint grab) {
  return {Coord(std::int64_t{px} - grab.x), Coord(std::int64_t{py} - grab.y)};
}

SizerRect ResizedRect(const SizerRect& s, int mode, int px, int py) {
  std::int64_t l = s.left, t = s.top, r = s.right, b = s.bottom;
  // Four pixels is less than the handle's six, so the pointer stays over the handle it drags: at
  // px = 200 the right edge is 204 and the handle covers 198 up to 204.
  const std::int64_t nearX = std::int64_t{px} - 4, farX = std::int64_t{px} + 4;
  const std::int64_t nearY = std::int64_t{py} - 4, farY = std::int64_t{py} + 4;
  switch (mode) {
    case kDragTopLeft:
      l = nearX;
      t = nearY;
      break;
    case kDragTopMiddle: t = nearY; break;
    case kDragTopRight:
      t = nearY;
      r = farX;
      break;
    case kDragMiddleLeft: l = nearX; break;
    case kDragMiddleRight: r = farX; break;
    case kDragBottomLeft:
      l = nearX;
      b = farY;
      break;
    case kDragBottomMiddle: b = farY; break;
    case kDragBottomRight:
      r = farX;
      b = farY;
      break;
    default: return s;
  }
  // Each axis on its own: a refused width still lets the height change.
  if (r - l < kSizerMinimum) {
    // Both edges go back, so the step is refused rather than cut to the minimum. Dragging the left
    // edge of 100..160 to px = 150 would leave 14 pixels, so left returns to 100, not to 140.
    l = s.left;
    r = s.right;
  }
  if (b - t < kSizerMinimum) {
    t = s.top;
    b = s.bottom;
  }
  return Make(l, t, r, b);
}

SizerPaintPlan PlanSizerPaint(const SizerRect& f) {
  // Value-initialised, so an outline skipped below stays four empty rectangles.
  SizerPaintPlan plan{};
  const std::int64_t l = f.left, t = f.top, r = f.right, b = f.bottom;
  for (int i = 0; i < 6; ++i) {
    const std::int64_t L = l + i, T = t + i, R = r - i, B = b - i;
    if (R <= L || B <= T) continue;  // an empty outline draws nothing
    plan.outlines[i] = {{
        Make(L, T, R, T + 1),
        Make(L, B - 1, R, B),
        Make(L, T, L + 1, B),
        Make(R - 1, T, R, B),
    }};
  }
  const std::int64_t mx = (l + r) / 2, my = (t + b) / 2;
  constexpr std::int64_t s = kSizerRing;
  // On a frame 112 wide the top bars run from 6 to 53 and from 59 to 106. Under 18 wide the ends
  // cross, and Width() then reports 0.
  plan.whiteBars = {{
      Make(l + s, t, mx - 3, t + s),  // top
      Make(mx + 3, t, r - s, t + s),
      Make(l + s, b - s, mx - 3, b),  // bottom
      Make(mx + 3, b - s, r - s, b),
      Make(l, t + s, l + s, my - 3),  // left
      Make(l, my + 3, l + s, b - s),
      Make(r - s, t + s, r, my - 3),  // right
      Make(r - s, my + 3, r, b - s),
  }};
  return plan;
}

}  // namespace quarn::widgets
