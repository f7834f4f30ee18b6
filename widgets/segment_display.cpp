#include "widgets/segment_display.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <QEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>

#include "widgets/accessible_factory.h"
#include "widgets/widget_paint.h"

namespace quarn::widgets {

namespace {

// 0x00BBGGRR as an RGB32 pixel.
std::uint32_t Pixel(std::uint32_t c) { return 0xFF000000u | ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu); }

// The image's pixels, taken once: scanLine would check for sharing per row.
struct Pixels {
  std::uint32_t* bits;
  std::int64_t stride;  // in pixels
  int width, height;
  qreal dpr;
  std::int64_t logicalWidth, logicalHeight;
};

// Fills the logical rectangle `r` moved right by `dx`, clipped to the
// logical size, in device pixels.
void Fill(const Pixels& px, const PixelRect& r, std::int64_t dx, std::uint32_t pixel) {
  const std::int64_t left = std::max<std::int64_t>(r.left + dx, 0);
  const std::int64_t top = std::max<std::int64_t>(r.top, 0);
  const std::int64_t right = std::min(r.right + dx, px.logicalWidth);
  const std::int64_t bottom = std::min(r.bottom, px.logicalHeight);
  // Strokes wholly outside the image, or empty ones, end here, before any pointer is computed.
  if (right <= left || bottom <= top) return;
  int x0, x1, y0, y1;
  if (px.dpr == 1.0) {
    x0 = int(left), x1 = int(right), y0 = int(top), y1 = int(bottom);
  } else {
    // Edges are rounded, not widths, so strokes that share a logical edge also share a device
    // edge. At a ratio of 1.5, the spans 0 to 3 and 3 to 6 become 0 to 5 and 5 to 9, without gap
    // or overlap.
    const auto device = [&px](std::int64_t v) {
      return static_cast<int>(std::llround(static_cast<double>(v) * px.dpr));
    };
    x0 = std::clamp(device(left), 0, px.width), x1 = std::clamp(device(right), 0, px.width);
    y0 = std::clamp(device(top), 0, px.height), y1 = std::clamp(device(bottom), 0, px.height);
  }
  std::uint32_t* line = px.bits + y0 * px.stride;
  for (int y = y0; y < y1; ++y, line += px.stride) std::fill(line + x0, line + x1, pixel);
}

}  // namespace

void RenderSegmentsInto(QImage& image, std::string_view text, SegmentMetrics metrics, const CellStrokes& strokes,
                        std::uint32_t segmentColor, std::uint32_t backgroundColor) {
  // The fill writes whole 32-bit words, so an image of another depth is left untouched.
  if (image.isNull() || image.depth() != 32) return;
  const qreal dpr = image.devicePixelRatio() > 0 ? image.devicePixelRatio() : 1.0;
  image.fill(Pixel(backgroundColor));
  // The logical size is truncated: 5 device pixels at a ratio of 1.5 give 3 logical ones. Strokes
  // are clipped to that.
  const Pixels px{reinterpret_cast<std::uint32_t*>(image.bits()),
                  image.bytesPerLine() / 4,
                  image.width(),
                  image.height(),
                  dpr,
                  static_cast<std::int64_t>(image.width() / dpr),
                  static_cast<std::int64_t>(image.height() / dpr)};
  const std::uint32_t lit = Pixel(segmentColor);
  const std::uint32_t unlit = Pixel(UnlitColor(segmentColor));
  std::int64_t x0 = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    // A cell's position depends on the character before it as well as its own, so the text has to
    // be walked from the left.
    if (i > 0) x0 = NextCellLeft(x0, text[i - 1], text[i], metrics);
    // Nothing of a cell lies left of its x0, so the rest of the text is cut off.
    if (x0 >= px.logicalWidth) break;
    const char c = text[i];
    const int code = CharacterCode(c);
    // Every cell but a colon's shows a dim 8, its lit strokes over it; the
    // dim strokes are drawn first so a lit one always wins where two meet.
    const int litSegments = code & kAllSegments & (code > 0xFF ? 0 : 0xFF);
    if (c != ':') {
      // Segment n belongs to bit 0x80 >> n, from 0x80 for segment 0 down to 0x02 for segment 6.
      // With litSegments at 0xC0, this loop draws segments 2 to 6 dim and the next draws 0 and 1
      // lit.
      for (int bit = 0; bit < 7; ++bit)
        if (!(litSegments & (0x80 >> bit))) Fill(px, strokes.segments[size_t(bit)], x0, unlit);
      for (int bit = 0; bit < 7; ++bit)
        if (litSegments & (0x80 >> bit)) Fill(px, strokes.segments[size_t(bit)], x0, lit);
    }
    if (code == kDecimalPointCode) {
      Fill(px, strokes.decimalPoint, x0, lit);
    } else if (code == kColonCode) {
      for (const PixelRect& r : strokes.colon) Fill(px, r, x0, lit);
    }
  }
}

QImage RenderSegments(std::string_view text, SegmentMetrics metrics, std::uint32_t segmentColor,
                      std::uint32_t backgroundColor, QSize size, qreal devicePixelRatio) {
  const qreal dpr = devicePixelRatio > 0 ? devicePixelRatio : 1.0;
  // A negative width or height becomes 0. The image is then null, and RenderSegmentsInto returns
  // without drawing.
  const QSize logical = size.expandedTo(QSize(0, 0));
  QImage image(logical * dpr, QImage::Format_RGB32);
  // Set before rendering, which reads the ratio back from the image to scale the strokes.
  image.setDevicePixelRatio(dpr);
  RenderSegmentsInto(image, text, metrics, ComputeCellStrokes(metrics), segmentColor, backgroundColor);
  return image;
}

SegmentDisplay::SegmentDisplay(QWidget* parent) : QWidget(parent) {
  InstallAccessibleFactory();
  // Every paint covers the whole client area, yet the window says so only
  // after its first paint (see paintEvent): Qt leaves an opaque child out
  // of its parent's repaint, and a read-out placed or loaded on a shown
  // window is painted through its parent's, once for the whole layout;
  // the owner draws the first image itself (PaintThroughOwner).
  setContextMenuPolicy(Qt::PreventContextMenu);
  text_.reserve(kTextRoom);
}

SegmentDisplay::SegmentDisplay(QWidget* parent, const QRect& rect) : SegmentDisplay(parent) {
  setGeometry(rect);
  show();
}

void SegmentDisplay::Invalidate() {
  cacheStale_ = true;
  throughOwner_ = QRect();
  // The region is shared, not built: a repaint request that allocates nothing.
  if (whole_.boundingRect() != rect()) whole_ = QRegion(rect());
  update(whole_);
}

void SegmentDisplay::SetText(std::string_view text) {
  // A repeated value costs one comparison and causes no repaint.
  if (text == text_) return;
  text_.assign(text);
  Invalidate();
}

void SegmentDisplay::SetFormatted(const char* text, size_t length) { SetText(std::string_view(text, length)); }

void SegmentDisplay::SetInteger(std::int32_t value, std::string_view format) {
  if (format != format_) format_.assign(format);
  char buffer[kTextRoom + 1];
  // A returned length that reaches the buffer size means the text did not fit; it is then
  // formatted again as a string of its own. The usual short reading stays on the stack.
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
  // The metrics come from the height alone, so a change of width keeps the strokes. The paint
  // notices the new width by comparing the cache size.
  if (geometryValid_ && m == metrics_) return;
  metrics_ = m;
  penWidth_ = m.t;
  geometryValid_ = true;
  strokes_ = ComputeCellStrokes(m);
  cacheStale_ = true;
}

bool SegmentDisplay::event(QEvent* event) {
  // Every pixel is drawn here and no font, palette or style is used: the
  // style's polish of each window (thousands in a layout) would set up
  // nothing the digits look at.
  if (event->type() == QEvent::Polish) {
    setAttribute(Qt::WA_WState_Polished);
    return true;
  }
  return QWidget::event(event);
}

void SegmentDisplay::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  whole_ = QRegion(rect());
  throughOwner_ = QRect();
}

void SegmentDisplay::PrepareImage() {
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
}

bool SegmentDisplay::PaintThroughOwner(QPainter& p, const QRect& area) {
  if (testAttribute(Qt::WA_OpaquePaintEvent) || !isVisible()) return false;
  const QRect place = geometry();
  const QRect drawn = area & place;
  if (drawn.isEmpty()) return false;
  PrepareImage();
  p.drawImage(place.topLeft(), cache_);
  throughOwner_ = drawn.translated(-place.topLeft());
  return true;
}

void SegmentDisplay::paintEvent(QPaintEvent* event) {
  // The owner's paint of this pass drew the image as it still is: the
  // painter a paint of its own would need costs more than the digits.
  const QRect owner = std::exchange(throughOwner_, QRect());
  if (owner.isEmpty() || cacheStale_ || !owner.contains(event->rect())) {
    PrepareImage();
    QPainter p(this);
    p.drawImage(clientRect_.topLeft(), cache_);
  }
  // Painted once: from now on a change repaints the digits alone, not the
  // windows beneath them.
  if (!testAttribute(Qt::WA_OpaquePaintEvent)) setAttribute(Qt::WA_OpaquePaintEvent);
}

// Accepting a mouse event keeps Qt from passing it on to the parent widget.
void SegmentDisplay::mousePressEvent(QMouseEvent* event) { event->accept(); }
void SegmentDisplay::mouseReleaseEvent(QMouseEvent* event) { event->accept(); }
void SegmentDisplay::mouseDoubleClickEvent(QMouseEvent* event) { event->accept(); }
void SegmentDisplay::mouseMoveEvent(QMouseEvent* event) { event->accept(); }

}  // namespace quarn::widgets
