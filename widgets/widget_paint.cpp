/*
 * Draws the face of a bordered widget, a filled client area within a sunken edge, into an image,
 * and keeps the eight most recently used faces. BorderedFace looks for a kept image and calls
 * RenderBorderedFace on a miss, which fills the area given by InsideBorder and then draws the
 * edge.
 */
#include "widgets/widget_paint.h"

#include <algorithm>
#include <array>

#include <QPainter>

namespace quarn::widgets {

QColor ToQColor(std::uint32_t c) {
  return QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF), static_cast<int>((c >> 16) & 0xFF));
}

// Later lines overwrite shared corners, so the top right and bottom left pixels end up in the
// highlight colour.
void DrawSunkenEdge(QPainter& p, const QRect& r) {
  const int l = r.left(), t = r.top(), rr = r.right(), b = r.bottom();
  p.setPen(QColor(128, 128, 128));
  p.drawLine(l, t, rr, t);
  p.drawLine(l, t, l, b);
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

QImage RenderBorderedFace(QSize size, std::uint32_t fill, qreal devicePixelRatio) {
  const qreal dpr = devicePixelRatio > 0 ? devicePixelRatio : 1.0;
  const QSize logical = size.expandedTo(QSize(0, 0));
  QImage image(logical * dpr, QImage::Format_RGB32);
  if (image.isNull()) return image;
  // Set before the painter opens, so drawing uses logical units: 100 x 20 at ratio 1.5 has 150 x
  // 30 pixels.
  image.setDevicePixelRatio(dpr);
  // Pixels a fractional ratio leaves between the lines show the fill, not
  // whatever the allocation held.
  image.fill(ToQColor(fill));
  QPainter p(&image);
  const QRect r(QPoint(0, 0), logical);
  p.fillRect(InsideBorder(r), ToQColor(fill));
  DrawSunkenEdge(p, r);
  return image;
}

QImage BorderedFace(QSize size, std::uint32_t fill, qreal devicePixelRatio) {
  const QSize device = size * (devicePixelRatio > 0 ? devicePixelRatio : 1.0);
  // The limit counts device pixels: 200 x 100 at ratio 2 makes 80000, over 65536, and gives a null
  // image.
  if (device.isEmpty() || qint64(device.width()) * device.height() > kMaxKeptFacePixels) return {};
  struct Face {
    QSize size;
    std::uint32_t fill = 0;
    qreal dpr = 0;
    QImage image;
  };
  // The most recent first; a look not kept pushes out the oldest.
  static std::array<Face, 8> kept;
  const auto hit = std::find_if(kept.begin(), kept.end(), [&](const Face& f) {
    return !f.image.isNull() && f.size == size && f.fill == fill && f.dpr == devicePixelRatio;
  });
  if (hit == kept.end()) {
    // Brings the oldest entry to the front, where the new face replaces it.
    std::rotate(kept.begin(), kept.end() - 1, kept.end());
    kept.front() = Face{size, fill, devicePixelRatio, RenderBorderedFace(size, fill, devicePixelRatio)};
  } else if (hit != kept.begin()) {
    // Moves the hit to the front; the entries before it shift back one place in unchanged order.
    std::rotate(kept.begin(), hit, hit + 1);
  }
  return kept.front().image;
}

QRect InsideBorder(const QRect& r) {
  return QRect(r.x() + kBorderWidth, r.y() + kBorderWidth, std::max(0, r.width() - 2 * kBorderWidth),
               std::max(0, r.height() - 2 * kBorderWidth));
}

}  // namespace quarn::widgets
