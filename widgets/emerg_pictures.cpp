#include "widgets/emerg_pictures.h"

#include <cmath>

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QString>

namespace quarn::widgets {

namespace {

QColor Mix(QColor from, QColor to, double t) {
  auto lerp = [t](int a, int b) { return static_cast<int>(std::lround(a + (b - a) * t)); };
  return QColor(lerp(from.red(), to.red()), lerp(from.green(), to.green()), lerp(from.blue(), to.blue()));
}

// A horizontal gradient computed per column, so the artwork comes out the
// same with every paint engine, and the word centred on it in black.
QImage Draw(const char* word, QColor left, QColor right) {
  QImage image(kPictureWidth, kPictureHeight, QImage::Format_RGB888);
  QPainter p(&image);
  for (int x = 0; x < kPictureWidth; ++x) {
    const double t = (x + 0.5) / kPictureWidth;
    p.fillRect(x, 0, 1, kPictureHeight, Mix(left, right, t));
  }
  QFont font(QStringLiteral("Sans Serif"));
  font.setStyleHint(QFont::SansSerif);
  font.setBold(true);
  font.setPixelSize(22);
  p.setFont(font);
  p.setPen(Qt::black);
  p.setRenderHint(QPainter::TextAntialiasing);
  p.drawText(image.rect(), Qt::AlignCenter, QString::fromLatin1(word));
  p.end();
  return image;
}

const QColor kGreen(0, 255, 0);
const QColor kYellow(255, 255, 0);
const QColor kBlack(0, 0, 0);

}  // namespace

const QImage* EmergPicture(int resource) {
  // Drawn once, on the user-interface thread, at the first button's creation.
  static const QImage eStop = Draw("E-Stop", kGreen, kYellow);
  static const QImage resetLightToDark = Draw("Reset", kYellow, kBlack);
  static const QImage resetDarkToLight = Draw("Reset", kBlack, kYellow);
  switch (resource) {
    case kPictureEStop: return &eStop;
    case kPictureResetLightToDark: return &resetLightToDark;
    case kPictureResetDarkToLight: return &resetDarkToLight;
    default: return nullptr;
  }
}

}  // namespace quarn::widgets
