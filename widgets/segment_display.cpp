#include "widgets/segment_display.h"

#include <algorithm>
#include <cmath>

#include <QMouseEvent>
#include <QResizeEvent>
#include <QPainter>

#include "widgets/widget_paint.h"

namespace quarn::widgets {

namespace {

// 0x00BBGGRR as an RGB32 pixel.
std::uint32_t Pixel(std::uint32_t c) {
  return 0xFF000000u | ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu);
}

// Fills the logical rectangle `r` moved right by `dx`, clipped to the
// logical `width` x `height`, in device pixels.
void Fill(QImage& image, const PixelRect& r, std::int64_t dx, std::int64_t width, std::int64_t height, qreal dpr,
          std::uint32_t pixel) {
  const std::int64_t left = std::max<std::int64_t>(r.left + dx, 0);
  const std::int64_t top = std::max<std::int64_t>(r.top, 0);
  const std::int64_t right = std::min(r.right + dx, width);
  const std::int64_t bottom = std::min(r.bottom, height);
  if (right <= left || bottom <= top) return;
  const auto device = [dpr](std::int64_t v) { return static_cast<int>(std::llround(static_cast<double>(v) * dpr)); };
  const int x0 = std::clamp(device(left), 0, image.width()), x1 = std::clamp(device(right), 0, image.width());
  const int y0 = std::clamp(device(top), 0, image.height()), y1 = std::clamp(device(bottom), 0, image.height());
  for (int y = y0; y < y1; ++y) {
    auto* line = reinterpret_cast<std::uint32_t*>(image.scanLine(y));
    std::fill(line + x0, line + x1, pixel);
  }
}

}  // namespace

void RenderSegmentsInto(QImage& image, std::string_view text, SegmentMetrics metrics, const CellStrokes& strokes,
                        std::uint32_t segmentColor, std::uint32_t backgroundColor) {
  if (image.isNull()) return;
  const qreal dpr = image.devicePixelRatio() > 0 ? image.devicePixelRatio() : 1.0;
  image.fill(Pixel(backgroundColor));
  const std::uint32_t lit = Pixel(segmentColor);
  const std::uint32_t unlit = Pixel(UnlitColor(segmentColor));
  const std::int64_t w = static_cast<std::int64_t>(image.width() / dpr);
  const std::int64_t h = static_cast<std::int64_t>(image.height() / dpr);
  std::int64_t x0 = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (i > 0) x0 = NextCellLeft(x0, text[i - 1], text[i], metrics);
    // Nothing of a cell lies left of its x0, so the rest of the text is cut off.
    if (x0 >= w) break;
    const char c = text[i];
    if (c != ':')
      for (const PixelRect& r : strokes.segments) Fill(image, r, x0, w, h, dpr, unlit);
    const int code = CharacterCode(c);
    if (code == kDecimalPointCode) {
      Fill(image, strokes.decimalPoint, x0, w, h, dpr, lit);
    } else if (code == kColonCode) {
      for (const PixelRect& r : strokes.colon) Fill(image, r, x0, w, h, dpr, lit);
    } else {
      for (int bit = 0; bit < 7; ++bit)
        if (code & (0x80 >> bit)) Fill(image, strokes.segments[size_t(bit)], x0, w, h, dpr, lit);
    }
  }
}

QImage RenderSegments(std::string_view text, SegmentMetrics metrics, std::uint32_t segmentColor,
                      std::uint32_t backgroundColor, QSize size, qreal devicePixelRatio) {
  const qreal dpr = devicePixelRatio > 0 ? devicePixelRatio : 1.0;
  const QSize logical = size.expandedTo(QSize(0, 0));
  QImage image(logical * dpr, QImage::Format_RGB32);
  image.setDevicePixelRatio(dpr);
  RenderSegmentsInto(image, text, metrics, ComputeCellStrokes(metrics), segmentColor, backgroundColor);
  return image;
}

SegmentDisplay::SegmentDisplay(QWidget* parent) : QWidget(parent) {
  // Every paint covers the whole client area itself.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setContextMenuPolicy(Qt::PreventContextMenu);
  text_.reserve(kTextRoom);
  whole_ = QRegion(rect());
}

SegmentDisplay::SegmentDisplay(QWidget* parent, const QRect& rect) : SegmentDisplay(parent) {
  setGeometry(rect);
  show();
}

void SegmentDisplay::Invalidate() {
  cacheStale_ = true;
  // The region is shared, not built: a repaint request that allocates nothing.
  if (whole_.boundingRect() != rect()) whole_ = QRegion(rect());
  update(whole_);
}

void SegmentDisplay::SetText(std::string_view text) {
  if (text == text_) return;
  text_.assign(text);
  Invalidate();
}

void SegmentDisplay::SetFormatted(const char* text, size_t length) { SetText(std::string_view(text, length)); }

void SegmentDisplay::SetInteger(std::int32_t value, std::string_view format) {
  if (format != format_) format_.assign(format);
  char buffer[kTextRoom + 1];
  const size_t n = FormatIntegerTo(buffer, sizeof buffer, value, format);
  if (n < sizeof buffer)
    SetFormatted(buffer, n);
  else
    SetText(FormatInteger(value, format));
}

void SegmentDisplay::SetReal(float value, std::string_view format) {
  if (format != format_) format_.assign(format);
  char buffer[kTextRoom + 1];
  const size_t n = FormatRealTo(buffer, sizeof buffer, static_cast<double>(value), format);
  if (n < sizeof buffer)
    SetFormatted(buffer, n);
  else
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
  strokes_ = ComputeCellStrokes(m);
  cacheStale_ = true;
}

void SegmentDisplay::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  whole_ = QRegion(rect());
}

void SegmentDisplay::paintEvent(QPaintEvent*) {
  clientRect_ = rect();
  if (!geometryValid_) ComputeGeometry();
  const qreal dpr = devicePixelRatioF();
  // A new image only for a new size; otherwise the old one is drawn over.
  if (cache_.isNull() || cache_.size() != clientRect_.size() * dpr || cache_.devicePixelRatio() != dpr) {
    cache_ = QImage(clientRect_.size() * dpr, QImage::Format_RGB32);
    cache_.setDevicePixelRatio(dpr);
    cacheStale_ = true;
  }
  if (cacheStale_) {
    RenderSegmentsInto(cache_, text_, metrics_, strokes_, segmentColor_, backgroundColor_);
    cacheStale_ = false;
  }
  QPainter p(this);
  p.drawImage(clientRect_.topLeft(), cache_);
}

void SegmentDisplay::mousePressEvent(QMouseEvent* event) { event->accept(); }
void SegmentDisplay::mouseReleaseEvent(QMouseEvent* event) { event->accept(); }
void SegmentDisplay::mouseDoubleClickEvent(QMouseEvent* event) { event->accept(); }
void SegmentDisplay::mouseMoveEvent(QMouseEvent* event) { event->accept(); }

}  // namespace quarn::widgets
