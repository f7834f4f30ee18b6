#pragma once
// The widget sizer without a window: handle rectangles, hit-testing, cursors,
// the move and resize arithmetic and what the frame paints. WidgetSizer is a
// thin window around these.
//
// Rectangles are (left, top, right, bottom) with right and bottom outside,
// as the sizer's hit-testing counts them. Results saturate at +-kCoordLimit,
// so a widget placed absurdly far out never overflows an edge.
#include <array>
#include <cstdint>

namespace quarn::widgets {

inline constexpr int kSizerRing = 6;      // ring around the owner, handle size
inline constexpr int kSizerMinimum = 20;  // narrowest and lowest sizer a resize allows
inline constexpr int kSizerHandles = 8;
inline constexpr int kCoordLimit = 1 << 30;
// Largest width or height a window can take.
inline constexpr int kMaxExtent = 16777215;

// Drag modes: 0 moves, 1 to 8 resize by the handle of that number.
enum SizerDragMode : std::uint8_t {
  kDragMove = 0,
  kDragTopLeft = 1,
  kDragTopMiddle = 2,
  kDragTopRight = 3,
  kDragMiddleLeft = 4,
  kDragMiddleRight = 5,
  kDragBottomLeft = 6,
  kDragBottomMiddle = 7,
  kDragBottomRight = 8,
};

enum class SizerCursor { Arrow, Move, DiagonalNwSe, DiagonalNeSw, Vertical, Horizontal };

struct SizerPoint {
  int x = 0, y = 0;
  friend bool operator==(const SizerPoint&, const SizerPoint&) = default;
};

struct SizerRect {
  int left = 0, top = 0, right = 0, bottom = 0;
  int Width() const;   // right - left, clamped to [0, kMaxExtent]
  int Height() const;  // bottom - top, clamped to [0, kMaxExtent]
  bool Contains(int x, int y) const { return left <= x && x < right && top <= y && y < bottom; }
  friend bool operator==(const SizerRect&, const SizerRect&) = default;
};

// Rectangle from a top-left corner and a size.
SizerRect RectAt(int x, int y, int width, int height);

// The handles of a sizer whose client rectangle is `client`, in drag-mode
// order (index 0 is handle 1, top-left).
std::array<SizerRect, kSizerHandles> HandleRects(const SizerRect& client);
// The first handle (1 to 8) in table order that contains the point, or 0.
int HitHandle(const std::array<SizerRect, kSizerHandles>& handles, int x, int y);
// Cursor of a handle 1 to 8; the four-way move cursor for 0 (the body).
SizerCursor HandleCursor(int handle);

// The sizer around an owner (both in the parent's client coordinates), and
// the owner inside a sizer.
SizerRect SizerAround(const SizerRect& owner);
SizerRect OwnerInside(const SizerRect& sizer);

// Drag mode 0: the sizer's new top-left corner for the pointer at parent
// point (px, py), grabbed at `grab` in the sizer's client coordinates.
SizerPoint MovedTopLeft(int px, int py, SizerPoint grab);
// Drag modes 1 to 8: the grabbed handle's edges follow the parent point
// (px, py) four pixels beyond it; an axis that would fall below
// kSizerMinimum keeps its old edges. Any other mode leaves `sizer` as it is.
SizerRect ResizedRect(const SizerRect& sizer, int mode, int px, int py);

// What the frame paints, `frame` being the sizer's client rectangle: six
// nested one-pixel blue outlines (each as its four sides, empty ones left
// out), then eight white bars between the handles, then blue hatch pixels
// over the bars (ForEachHatchPixel).
struct SizerPaintPlan {
  std::array<std::array<SizerRect, 4>, 6> outlines;
  std::array<SizerRect, 8> whiteBars;
};
SizerPaintPlan PlanSizerPaint(const SizerRect& frame);

// Calls f(x, y) for every blue hatch pixel of `frame`, top and bottom bars
// first, then left and right.
template <class F>
void ForEachHatchPixel(const SizerRect& frame, F&& f) {
  const int l = frame.left, t = frame.top, r = frame.right, b = frame.bottom;
  const std::int64_t across = std::int64_t{r} - l - 4;
  for (std::int64_t k = 6; k <= across; k += 4) {
    const int x = static_cast<int>(l + k);
    f(x, t + 2);
    f(x - 2, t + 4);
    f(x, b - 2);
    f(x - 2, b - 4);
  }
  const std::int64_t down = std::int64_t{b} - t - 4;
  for (std::int64_t k = 6; k <= down; k += 4) {
    const int y = static_cast<int>(t + k);
    f(l + 2, y);
    f(l + 4, y - 2);
    f(r - 2, y);
    f(r - 4, y - 2);
  }
}

}  // namespace quarn::widgets
