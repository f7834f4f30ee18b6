/*
 * Draws a square icon of a spindle over a gridded plate, with positions and pen widths as
 * fractions of the size so that it scales; a size of zero or less gives a null image.
 */
#include "control/quarnocx_icon.h"

#include <QPainter>

namespace quarn::control {

QImage QuarnocxIcon(int size) {
  if (size <= 0) return {};
  QImage img(size, size, QImage::Format_ARGB32_Premultiplied);
  // A new QImage holds uninitialised pixels, so it must be cleared before painting.
  img.fill(Qt::transparent);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  const qreal s = size;
  // Work piece: a light plate with a grid.
  p.setPen(QPen(QColor(0x40, 0x40, 0x40), s / 32.0));
  p.setBrush(QColor(0xD8, 0xDC, 0xE0));
  p.drawRect(QRectF(s * 0.06, s * 0.50, s * 0.88, s * 0.42));
  p.setPen(QPen(QColor(0x90, 0x98, 0xA0), s / 48.0));
  // Lines at 0.28, 0.50 and 0.72 cut the plate into four equal columns.
  for (int i = 1; i < 4; ++i)
    p.drawLine(QPointF(s * (0.06 + 0.22 * i), s * 0.50), QPointF(s * (0.06 + 0.22 * i), s * 0.92));
  // Cutter: a green spindle coming down to the plate.
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0x00, 0xA0, 0x00));
  p.drawRect(QRectF(s * 0.36, s * 0.06, s * 0.28, s * 0.28));
  p.setBrush(QColor(0x30, 0x30, 0x30));
  p.drawPolygon(QPolygonF({QPointF(s * 0.42, s * 0.34), QPointF(s * 0.58, s * 0.34), QPointF(s * 0.50, s * 0.50)}));
  return img;
}

}  // namespace quarn::control
