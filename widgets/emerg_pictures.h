#pragma once
// The emergency button's three pictures and the order the Reset pair flashes
// in. The pictures are our own artwork: 128 x 32 bitmaps of 24-bit colour
// in art/ (drawn by art/draw_emerg_pictures.cpp), built into the library and
// loaded once for the life of the process. They are known by their resource
// numbers, which the button and tests name them by.
//
// This header needs no Qt: the blink sequence is plain logic.
#include <cstdint>

class QImage;

namespace quarn::widgets {

inline constexpr int kPictureEStop = 145;             // "E-Stop", green to yellow
inline constexpr int kPictureResetLightToDark = 146;  // "Reset", yellow to black
inline constexpr int kPictureResetDarkToLight = 147;  // "Reset", black to yellow

inline constexpr int kPictureWidth = 128;
inline constexpr int kPictureHeight = 32;

// The picture for a resource number, loaded at the first call; null for a
// number that is not ours.
const QImage* EmergPicture(int resource);

// One blink: the phase walks 1, 2, 3, 2, 1, 0, 1, ... from phase 0 and step 1,
// bouncing between 0 and 3.
struct Blink {
  int32_t step = 1;
  int32_t phase = 0;
};
constexpr Blink NextBlink(Blink b) {
  b.phase += b.step;
  if (b.phase > 3) {
    b.phase = 2;
    b.step = -1;
  } else if (b.phase < 0) {
    b.phase = 1;
    b.step = 1;
  }
  return b;
}

// Even phases show the light-to-dark picture, odd ones the other, so the two
// alternate at every step.
constexpr int BlinkPictureFor(int32_t phase) {
  return (phase & 1) != 0 ? kPictureResetDarkToLight : kPictureResetLightToDark;
}

}  // namespace quarn::widgets
