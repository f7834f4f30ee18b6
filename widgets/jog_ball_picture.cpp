/*
 * Computes a shaded sphere pixel by pixel as an 8-bit image and keeps the single result in a
 * function-local static, which callers get by reference.
 */
#include "widgets/jog_ball_picture.h"

#include <algorithm>
#include <cmath>

#include <QImage>

namespace quarn::widgets {

namespace {

QImage DrawBall() {
  QImage image(kJogBallWidth, kJogBallHeight, QImage::Format_Indexed8);
  QList<QRgb> greys;
  // Entry i is grey i, so the bytes written below are brightness levels.
  for (int i = 0; i < 256; ++i) greys.push_back(qRgb(i, i, i));
  image.setColorTable(greys);
  const double cx = kJogBallWidth / 2.0, cy = kJogBallHeight / 2.0, r = 42.0;
  // Lit from the viewer's lower right: window y grows downwards.
  const double lx = 0.45, ly = 0.45, lz = 0.77;
  for (int y = 0; y < kJogBallHeight; ++y) {
    uchar* line = image.scanLine(y);
    for (int x = 0; x < kJogBallWidth; ++x) {
      const double nx = (x + 0.5 - cx) / r, ny = (y + 0.5 - cy) / r;
      const double d2 = nx * nx + ny * ny;
      // Outside the circle stays black; leaving here also keeps the square root's argument from
      // going negative.
      if (d2 > 1.0) {
        line[x] = 0;
        continue;
      }
      const double nz = std::sqrt(1.0 - d2);
      const double diffuse = std::max(0.0, nx * lx + ny * ly + nz * lz);
      const double spot = std::pow(diffuse, 24.0);
      // Parts turned away from the light keep level 40, while a point facing it comes close to 40
      // + 170 + 40 = 250.
      const double level = 40.0 + 170.0 * diffuse + 40.0 * spot;
      line[x] = uchar(std::clamp(level, 0.0, 250.0));
    }
  }
  return image;
}

}  // namespace

const QImage& JogBallPicture() {
  static const QImage ball = DrawBall();
  return ball;
}

}  // namespace quarn::widgets
