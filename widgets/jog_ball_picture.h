#pragma once
// The jog pad's picture (resource 141): our own artwork, a shaded light-grey
// sphere, brightest towards the lower right of its centre, on black; 100 x
// 90 pixels of 8 bits (a grey palette). Drawn once by code at the first call
// (a Qt GUI application must exist by then) and kept for the process.
class QImage;

namespace quarn::widgets {

inline constexpr int kPictureJogBall = 141;
inline constexpr int kJogBallWidth = 100;
inline constexpr int kJogBallHeight = 90;

const QImage& JogBallPicture();

}  // namespace quarn::widgets
