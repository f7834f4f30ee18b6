/*
 * Unpacks stored colour numbers for Qt, and draws a widget's border and computes the area left
 * inside it.
 */
#include "widgets/widget_paint.h"

#include <algorithm>

#include <QPainter>

namespace quarn::widgets {

QColor ToQColor(std::uint32_t c) {
  // Red is the low byte, so 0xFF0000 gives (0, 0, 255), blue.
  return QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF), static_cast<int>((c >> 16) & 0xFF));
}

void DrawSunkenEdge(QPainter& p, const QRect& r) {
  const int l = r.left(), t = r.top(), rr = r.right(), b = r.bottom();
  p.setPen(QColor(128, 128, 128));
  p.drawLine(l, t, rr, t);
  p.drawLine(l, t, l, b);
  // Drawn after the grey, so the shared top-right and bottom-left corner pixels end white.
  p.setPen(QColor(255, 255, 255));
  p.drawLine(l, b, rr, b);
  p.drawLine(rr, t, rr, b);
  p.setPen(QColor(64, 64, 64));
  p.drawLine(l + 1, t + 1, rr - 1, t + 1);
  p.drawLine(l + 1, t + 1, l + 1, b - 1);
  p.setPen(QColor(212, 208, 200));
  p.drawLine(l + 1, b - 1, rr - 1, b - 1);
  p.drawLine(rr - 1, t + 1, rr - 1, b - 1);
}

QRect InsideBorder(const QRect& r) {
  // A width of 3 gives 0, not -1.
  return QRect(r.x() + kBorderWidth, r.y() + kBorderWidth, std::max(0, r.width() - 2 * kBorderWidth),
               std::max(0, r.height() - 2 * kBorderWidth));
}

}  // namespace quarn::widgets
