#pragma once
// The jog pad's geometry as plain functions: where a press lands, the
// quadrant the pointer is held in during a drag, the deflection and its
// fractions, the commanded speed, and the limited deflection line the
// drawing shows. All in the pad's client coordinates; no Qt.
#include <cstdint>

#include "engine/jog_owners.h"

namespace quarn::widgets {

// Axis records a pad may jog: X, Y, Z, A, B, C. Anything else (a layout
// file or a dialog can hand one in) jogs nothing on that direction.
inline constexpr int32_t kJogAxisCount = engine::kJogAxes;
using engine::IsJogAxis;

// Border band and dead zone, in pixels.
inline constexpr int32_t kJogBorder = 5;
inline constexpr int32_t kJogDeadZone = 4;  // |x - cx| < 4 and |y - cy| < 4

// The rectangle the pointer is confined to during a drag, in the order the
// pad keeps it: right, bottom, left, top. Both ends belong to it.
struct JogBox {
  int32_t right = 0;
  int32_t bottom = 0;
  int32_t left = 0;
  int32_t top = 0;
  friend bool operator==(const JogBox&, const JogBox&) = default;
};

enum class JogPressArea {
  Inner,     // starts a drag
  DeadZone,  // inside the inner area, too close to the centre: nothing starts
  Border,    // the 5-pixel band: focus, and the sizer of an unlocked pad
};

// (x, y) in a client area of `width` x `height` with its centre (cx, cy).
JogPressArea ClassifyJogPress(int32_t x, int32_t y, int32_t width, int32_t height, int32_t cx, int32_t cy);

// The quadrant of (x, y): from the centre to the right or bottom edge when
// the point is at or past the centre, else from 0 to the centre.
JogBox JogQuadrantBox(int32_t x, int32_t y, int32_t width, int32_t height, int32_t cx, int32_t cy);

// Where the pointer counts during a drag, confined to the box, as an
// offset from the centre and the deflection fractions |dx / cx|, |dy / cy|.
struct JogDeflection {
  int32_t dx = 0;
  int32_t dy = 0;
  double horizontal = 0.0;
  double vertical = 0.0;
};
JogDeflection DeflectionAt(int32_t x, int32_t y, const JogBox& box, int32_t cx, int32_t cy);

// The commanded speed for a deflection: speed x fraction, truncated toward
// zero and saturated to 32 bits (0 for a fraction that is not a number).
int32_t JogSpeedAt(int32_t fullSpeed, double fraction);

// The deflection line of the drawing: dx limited to [5 - cx, cx - 5] and
// dy to [5 - cy, cy - 5], each bound applied in turn (lower first), so a
// pad narrower than 10 pixels still gives one answer.
struct JogLine {
  int32_t dx = 0;
  int32_t dy = 0;
  friend bool operator==(const JogLine&, const JogLine&) = default;
};
JogLine LimitJogLine(int32_t dx, int32_t dy, int32_t cx, int32_t cy);

// Direction of a mouse jog: 1 (plus) right of or below the centre.
constexpr int32_t JogDirection(int32_t offset) { return offset > 0 ? 1 : 0; }

}  // namespace quarn::widgets
