#pragma once
// Seven-segment LED digits: the child that draws a DRO's read-out. It holds a
// short text and two colours and knows nothing of the engine block; the DRO
// formats the value and picks the colours.
//
// Painting goes through one off-screen image at the device pixel ratio,
// redrawn in place only after a change, so ten updates a second never
// flicker and a still value costs one blit. Once the display has painted at
// its size, a change allocates nothing: the strokes of a cell are computed
// once per size, the text is formatted into reserved room, the image keeps
// its pixels, and the repaint is asked for with one region kept for it.
#include <cstdint>
#include <string>
#include <string_view>

#include <QImage>
#include <QRect>
#include <QRegion>
#include <QWidget>

#include "widgets/segment_geometry.h"

class QPainter;

namespace quarn::widgets {

class SegmentDisplay : public QWidget {
  Q_OBJECT

 public:
  static constexpr std::uint32_t kDefaultSegmentColor = 0x64FF64;  // 0x00BBGGRR
  static constexpr std::uint32_t kDefaultBackgroundColor = 0;

  explicit SegmentDisplay(QWidget* parent = nullptr);
  // A visible child of `parent` at `rect` (parent's client coordinates).
  SegmentDisplay(QWidget* parent, const QRect& rect);

  // Each repaints without erasing, and only when something changed.
  void SetText(std::string_view text);
  // The value printed with `format` ("%.8d"); the format is remembered.
  void SetInteger(std::int32_t value, std::string_view format);
  // The value widened to double and printed with `format` ("%9.4f").
  void SetReal(float value, std::string_view format);
  // Colours are 0x00BBGGRR.
  void SetColors(std::uint32_t segmentColor, std::uint32_t backgroundColor);
  // Stroke sizes from the current height. The owner calls it after every
  // resize, then repaints; until then the display keeps its old strokes.
  void ComputeGeometry();

  const std::string& Text() const { return text_; }
  const std::string& Format() const { return format_; }
  std::uint32_t SegmentColor() const { return segmentColor_; }
  std::uint32_t BackgroundColor() const { return backgroundColor_; }
  bool GeometryValid() const { return geometryValid_; }
  SegmentMetrics Metrics() const { return metrics_; }
  int PenWidth() const { return penWidth_; }
  // The client area as read by the last paint or ComputeGeometry.
  QRect ClientRect() const { return clientRect_; }

  // For the owner's paint before the digits have painted themselves: draws
  // their image with the owner's painter `p` at their place, within the
  // owner's `area`, so the digits' own paint in the same pass has nothing
  // left to do. False when they paint themselves (opaque, or hidden).
  bool PaintThroughOwner(QPainter& p, const QRect& area);

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  // The digits take the mouse over their own area and pass nothing on, so
  // the owning widget's clicks act on its frame only.
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

 private:
  void Invalidate();
  // The image at the current size, showing the current text and colours.
  void PrepareImage();
  void SetFormatted(const char* text, size_t length);

  // Room for any read-out the DRO formats; longer texts still work.
  static constexpr size_t kTextRoom = 63;

  std::string text_ = "0";
  std::string format_ = "%.3d";
  std::uint32_t backgroundColor_ = kDefaultBackgroundColor;
  std::uint32_t segmentColor_ = kDefaultSegmentColor;
  SegmentMetrics metrics_;
  int penWidth_ = 0;
  bool geometryValid_ = false;
  QRect clientRect_;
  CellStrokes strokes_;
  QImage cache_;
  bool cacheStale_ = true;  // the image no longer shows the text and colours
  QRegion whole_;           // rect(), kept so asking for a repaint allocates nothing
  QRect throughOwner_;      // what the owner's paint drew of the image, in own coordinates
};

// The read-out as SegmentDisplay draws it: `size` in logical pixels, the
// image at `devicePixelRatio`. The background fills it, every cell but a
// colon's gets a dim 8, then each character's lit strokes; the rest is clipped.
QImage RenderSegments(std::string_view text, SegmentMetrics metrics, std::uint32_t segmentColor,
                      std::uint32_t backgroundColor, QSize size, qreal devicePixelRatio = 1.0);
// The same drawn in place into `image` (RGB32, its size and device pixel
// ratio as they are) with the strokes of `metrics` computed beforehand.
void RenderSegmentsInto(QImage& image, std::string_view text, SegmentMetrics metrics, const CellStrokes& strokes,
                        std::uint32_t segmentColor, std::uint32_t backgroundColor);

}  // namespace quarn::widgets
