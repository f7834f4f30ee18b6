#include "widgets/segment_display.h"

#include <algorithm>

#include <QMouseEvent>
#include <QPainter>

#include "widgets/widget_paint.h"

namespace quarn::widgets {

namespace {

// Strokes are placed by formula and may lie partly or wholly outside.
void FillClipped(QPainter& p, const PixelRect& r, std::int64_t width, std::int64_t height,
                 const QColor& color) {
  const std::int64_t left = std::max<std::int64_t>(r.left, 0);
  const std::int64_t top = std::max<std::int64_t>(r.top, 0);
  const std::int64_t right = std::min(r.right, width);
  const std::int64_t bottom = std::min(r.bottom, height);
  if (right <= left || bottom <= top) return;
  p.fillRect(QRect(static_cast<int>(left), static_cast<int>(top), static_cast<int>(right - left),
                   static_cast<int>(bottom - top)),
             color);
}

}  // namespace

QImage RenderSegments(std::string_view text, SegmentMetrics metrics, std::uint32_t segmentColor,
                      std::uint32_t backgroundColor, QSize size, qreal devicePixelRatio) {
  const qreal dpr = devicePixelRatio > 0 ? devicePixelRatio : 1.0;
  const QSize logical = size.expandedTo(QSize(0, 0));
  QImage image(logical * dpr, QImage::Format_RGB32);
  image.setDevicePixelRatio(dpr);
  if (image.isNull()) return image;

  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing, false);
  p.fillRect(QRect(QPoint(0, 0), logical), ToQColor(backgroundColor));

  const QColor lit = ToQColor(segmentColor);
  const QColor unlit = ToQColor(UnlitColor(segmentColor));
  const std::int64_t w = logical.width(), h = logical.height();
  const int pen = metrics.t;
  const std::vector<std::int64_t> lefts = CellLefts(text, metrics);
  for (size_t i = 0; i < text.size(); ++i) {
    const std::int64_t x0 = lefts[i];
    // Nothing of a cell lies left of its x0, so the rest of the text is cut off.
    if (x0 >= w) break;
    const char c = text[i];
    if (c != ':') {
      for (const SegmentLine& line : SegmentLines(x0, metrics)) {
        FillClipped(p, StrokePixels(line, pen), w, h, unlit);
      }
    }
    if (const int code = CharacterCode(c); code != 0) {
      for (const SegmentLine& line : CodeLines(code, x0, metrics)) {
        FillClipped(p, StrokePixels(line, pen), w, h, lit);
      }
    }
  }
  return image;
}

SegmentDisplay::SegmentDisplay(QWidget* parent) : QWidget(parent) {
  // Every paint covers the whole client area itself.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setContextMenuPolicy(Qt::PreventContextMenu);
}

SegmentDisplay::SegmentDisplay(QWidget* parent, const QRect& rect) : SegmentDisplay(parent) {
  setGeometry(rect);
  show();
}

void SegmentDisplay::Invalidate() {
  cache_ = QImage();
  update();
}

void SegmentDisplay::SetText(std::string_view text) {
  if (text == text_) return;
  text_.assign(text);
  Invalidate();
}

void SegmentDisplay::SetInteger(std::int32_t value, std::string_view format) {
  format_.assign(format);
  SetText(FormatInteger(value, format));
}

void SegmentDisplay::SetReal(float value, std::string_view format) {
  format_.assign(format);
  SetText(FormatReal(static_cast<double>(value), format));
}

void SegmentDisplay::SetColors(std::uint32_t segmentColor, std::uint32_t backgroundColor) {
  if (segmentColor == segmentColor_ && backgroundColor == backgroundColor_) return;
  segmentColor_ = segmentColor;
  backgroundColor_ = backgroundColor;
  Invalidate();
}

void SegmentDisplay::ComputeGeometry() {
  clientRect_ = rect();
  const SegmentMetrics m = ComputeSegmentMetrics(clientRect_.height());
  if (geometryValid_ && m == metrics_) return;
  metrics_ = m;
  penWidth_ = m.t;
  geometryValid_ = true;
  cache_ = QImage();
}

void SegmentDisplay::paintEvent(QPaintEvent*) {
  clientRect_ = rect();
  if (!geometryValid_) ComputeGeometry();
  const qreal dpr = devicePixelRatioF();
  if (cache_.isNull() || cache_.size() != clientRect_.size() * dpr ||
      cache_.devicePixelRatio() != dpr) {
    cache_ = RenderSegments(text_, metrics_, segmentColor_, backgroundColor_, clientRect_.size(),
                            dpr);
  }
  QPainter p(this);
  p.drawImage(clientRect_.topLeft(), cache_);
}

void SegmentDisplay::mousePressEvent(QMouseEvent* event) { event->accept(); }
void SegmentDisplay::mouseReleaseEvent(QMouseEvent* event) { event->accept(); }
void SegmentDisplay::mouseDoubleClickEvent(QMouseEvent* event) { event->accept(); }
void SegmentDisplay::mouseMoveEvent(QMouseEvent* event) { event->accept(); }

}  // namespace quarn::widgets
