/*
 * Checks seven-segment text pixel by pixel, first as images from RenderSegments and then on the
 * SegmentDisplay widget that paints it. The image tests fix the height at 40, so each stroke has a
 * known place and a few sample points tell lit, dim and background apart. The widget tests compare
 * a grab with the renderer's own image, then check which changes cause a repaint and what happens
 * to mouse clicks. Where real paints or clicks matter, the host window must be shown and exposed
 * first.
 */
#include "widgets/segment_display.h"

#include <QMouseEvent>
#include <QPixmap>
#include <QtTest/QTest>

#include <gtest/gtest.h>

namespace quarn::widgets {
namespace {

// 0x00BBGGRR as an image pixel.
QRgb Rgb(std::uint32_t c) { return qRgb(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)); }

// Sets alpha to full, so that the result can be compared directly with a qRgb value.
QRgb Px(const QImage& image, int x, int y) { return image.pixel(x, y) | 0xFF000000u; }

constexpr std::uint32_t kLitColor = SegmentDisplay::kDefaultSegmentColor;
const QRgb kLit = Rgb(kLitColor);
// A third of each lit channel: 100 / 3 = 33 and 255 / 3 = 85.
const QRgb kUnlit = qRgb(33, 85, 33);
const QRgb kBack = qRgb(0, 0, 0);

// Height 40: t = 2, L = 14, so a cell is 22 pixels and its strokes are
//   top    x0+4..x0+13, rows 1-2       middle x0+4..x0+13, rows 19-20
//   bottom x0+4..x0+13, rows 35-36     left   cols x0+1..x0+2, right x0+15..x0+16
//   upper  rows 4-17                   lower  rows 22-33
constexpr SegmentMetrics k40{2, 14};

// The default width of 200 holds nine cells of 22 pixels (198), enough for a \"%9.4f\" reading.
QImage Render(std::string_view text, int width = 200) {
  return RenderSegments(text, k40, kLitColor, 0, QSize(width, 40));
}

// A point inside one stroke, counted from the cell's left edge x0 and the top row. Add 22 times
// the cell number to reach later cells.
struct Spot {
  const char* name;
  int dx, dy;
};
// The order matters: the tables of lit segments below are indexed by position in this list.
const Spot kSegmentSpots[] = {
    {"top", 9, 2},         {"upper right", 16, 11}, {"lower right", 16, 28}, {"bottom", 9, 36},
    {"lower left", 2, 28}, {"upper left", 2, 11},   {"middle", 9, 20},
};

TEST(SegmentRenderTest, EightLightsEverySegmentAndLeavesTheGaps) {
  const QImage image = Render("8");
  for (const Spot& s : kSegmentSpots) EXPECT_EQ(Px(image, s.dx, s.dy), kLit) << s.name;
  // The top stroke runs from x0 + 2t = 4 up to x0 + L = 14 with the end left out, so 13 is its
  // last column.
  EXPECT_EQ(Px(image, 13, 2), kLit) << "last pixel of the top stroke";
  EXPECT_EQ(Px(image, 14, 2), kBack) << "the end point is not drawn";
  EXPECT_EQ(Px(image, 3, 2), kBack) << "gap between top and upper left";
  EXPECT_EQ(Px(image, 9, 10), kBack) << "inside the upper loop";
  EXPECT_EQ(Px(image, 16, 3), kBack) << "above the upper right stroke";
  // Column 30 would be on the middle bar of a second cell (26 to 35), so background here means
  // that only one cell was drawn.
  EXPECT_EQ(Px(image, 30, 20), kBack) << "beyond the cell";
}

TEST(SegmentRenderTest, UnlitSegmentsShowADimEight) {
  const QImage one = Render("1");
  // In kSegmentSpots order, so only the two right-hand strokes are lit.
  const bool litInOne[] = {false, true, true, false, false, false, false};
  for (int i = 0; i < 7; ++i) {
    const Spot& s = kSegmentSpots[i];
    EXPECT_EQ(Px(one, s.dx, s.dy), litInOne[i] ? kLit : kUnlit) << s.name;
  }
  // Letters and spaces draw nothing but their dim 8.
  const QImage letters = Render("A ");
  for (int cell = 0; cell < 2; ++cell) {
    for (const Spot& s : kSegmentSpots) {
      EXPECT_EQ(Px(letters, 22 * cell + s.dx, s.dy), kUnlit) << "cell " << cell << ' ' << s.name;
    }
  }
}

// Every figure as the operator reads it: the lit segments are exactly the
// figure's, the rest of the cell a dim 8.
TEST(SegmentRenderTest, EachDigitLightsExactlyItsSegments) {
  // Segments in kSegmentSpots order: top, upper right, lower right, bottom,
  // lower left, upper left, middle.
  const char* const lit[] = {
      "111111-", "-11----", "11-11-1", "1111--1", "-11--11", "1-11-11", "1-11111", "111----", "1111111", "1111-11",
  };
  // Ten cells of 22 pixels fill the 220 exactly, so no digit is clipped.
  const QImage image = Render("0123456789", 220);
  for (int digit = 0; digit < 10; ++digit) {
    for (int s = 0; s < 7; ++s) {
      const Spot& spot = kSegmentSpots[s];
      // For 7 the row is 111----: top, upper right and lower right lit, the other four dim.
      EXPECT_EQ(Px(image, 22 * digit + spot.dx, spot.dy), lit[digit][s] == '1' ? kLit : kUnlit)
          << "digit " << digit << ' ' << spot.name;
    }
  }
}

TEST(SegmentRenderTest, DashesAreMiddleBarsOverDimEights) {
  const QImage image = Render("--------");
  for (int cell = 0; cell < 8; ++cell) {
    const int x0 = 22 * cell;
    EXPECT_EQ(Px(image, x0 + 9, 20), kLit) << "middle of cell " << cell;
    EXPECT_EQ(Px(image, x0 + 9, 2), kUnlit) << "top of cell " << cell;
    EXPECT_EQ(Px(image, x0 + 2, 28), kUnlit) << "lower left of cell " << cell;
  }
  // Column 185 is still inside the 200 pixels, so background proves there is no cell rather than
  // one cut off.
  EXPECT_EQ(Px(image, 22 * 8 + 9, 20), kBack) << "no ninth cell";
}

TEST(SegmentRenderTest, DecimalPointTakesAFullCellOverADimEight) {
  const std::string text = FormatReal(12.34f, "%9.4f");
  ASSERT_EQ(text, "  12.3400");
  // Nine characters at 22 pixels each: the spaces at 0 and 22, the 1 at 44, the 2 at 66, the point
  // at 88 and the 3 at 110.
  const QImage image = Render(text);
  EXPECT_EQ(Px(image, 9, 2), kUnlit) << "a space's cell";
  EXPECT_EQ(Px(image, 22 + 9, 20), kUnlit) << "the other space's cell";
  EXPECT_EQ(Px(image, 44 + 16, 11), kLit) << "the 1";
  const int x0 = 88;  // the point's cell
  // From x0 + 2t to x0 + L / 2, the end left out: x0+4..x0+6.
  EXPECT_EQ(Px(image, x0 + 4, 36), kLit);
  EXPECT_EQ(Px(image, x0 + 6, 36), kLit);
  EXPECT_EQ(Px(image, x0 + 7, 36), kUnlit) << "rest of the dim bottom";
  EXPECT_EQ(Px(image, x0 + 9, 2), kUnlit) << "dim top above the point";
  EXPECT_EQ(Px(image, 110 + 9, 2), kLit) << "the 3 in the next cell";
}

TEST(SegmentRenderTest, ColonHasNoDimEightAndMovesItsNeighbours) {
  // "12:30": cells at 0, 22, 38 (t + L after the 2), 53 (L + 1 after the colon), 75.
  const QImage image = Render("12:30");
  const int colon = 38;
  // Two strokes from x0 + 4t to x0 + L/2 + 2t: x0+8..x0+10, on rows L and 2L + t.
  EXPECT_EQ(Px(image, colon + 8, 14), kLit);
  EXPECT_EQ(Px(image, colon + 10, 30), kLit);
  EXPECT_EQ(Px(image, colon + 11, 14), kBack) << "end point";
  EXPECT_EQ(Px(image, colon + 9, 2), kBack) << "no dim top in the colon's cell";
  EXPECT_EQ(Px(image, colon + 9, 20), kBack) << "no dim middle in the colon's cell";
  EXPECT_EQ(Px(image, 53 + 4, 2), kLit) << "the 3's top starts at its x0 + 2t";
  // One column before the 3's top stroke. If the colon took a full cell, the 3 would start at 60
  // instead of 53 and the check above would fail too.
  EXPECT_EQ(Px(image, 53 + 3, 2), kBack);
  EXPECT_EQ(Px(image, 75 + 2, 28), kLit) << "the 0's lower left";
}

TEST(SegmentRenderTest, EmptyTextPaintsOnlyTheBackground) {
  // 0x302010 reads blue 0x30, green 0x20, red 0x10. All three differ, so swapped channels would be
  // noticed.
  const QImage image = RenderSegments("", k40, kLitColor, 0x302010, QSize(50, 40));
  for (int y = 0; y < image.height(); ++y) {
    // ASSERT stops at the first wrong pixel; EXPECT could report all 2000.
    for (int x = 0; x < image.width(); ++x) ASSERT_EQ(Px(image, x, y), qRgb(0x10, 0x20, 0x30));
  }
}

TEST(SegmentRenderTest, RedSegmentsDimToDarkRed) {
  const QImage image = RenderSegments("1", k40, 0x0000FF, 0, QSize(30, 40));
  EXPECT_EQ(Px(image, 16, 11), qRgb(0xFF, 0, 0));
  // 0xFF / 3 = 0x55, while the zero channels stay zero.
  EXPECT_EQ(Px(image, 9, 2), qRgb(0x55, 0, 0));
}

TEST(SegmentRenderTest, StrokesOutsideTheAreaAreClipped) {
  // The second 8 is cut at the right edge.
  const QImage narrow = Render("88", 30);
  EXPECT_EQ(Px(narrow, 22 + 4, 2), kLit);
  // The second 8's top stroke covers columns 26 to 35; column 29 is the last one that a width of
  // 30 leaves.
  EXPECT_EQ(Px(narrow, 29, 2), kLit);
  // Too low for the minimum strokes: placed by formula, clipped, no harm.
  const QImage low = RenderSegments("8.:-8", ComputeSegmentMetrics(2), kLitColor, 0, QSize(20, 2));
  EXPECT_EQ(low.size(), QSize(20, 2));
  EXPECT_EQ(Px(low, 2, 1), kLit) << "top of the first 8 (t = L = 1)";
  // A text far wider than the window stops at its edge.
  const QImage wide = Render(std::string(100000, '8'), 50);
  // The third 8 starts at 44, and its top stroke at 48 is still visible. The whole text would need
  // 2200000 pixels, yet the image stays 50 wide.
  EXPECT_EQ(Px(wide, 44 + 4, 2), kLit);
  EXPECT_TRUE(RenderSegments("8", k40, kLitColor, 0, QSize(0, 0)).isNull());
}

TEST(SegmentRenderTest, ImageFollowsTheDevicePixelRatio) {
  // At ratio 2, logical pixel (x, y) covers columns 2x and 2x + 1 and rows 2y and 2y + 1. Logical
  // (13, 2) therefore ends at (27, 5), and column 28 already belongs to logical 14.
  const QImage image = RenderSegments("8", k40, kLitColor, 0, QSize(30, 40), 2.0);
  EXPECT_EQ(image.size(), QSize(60, 80));
  EXPECT_EQ(image.devicePixelRatio(), 2.0);
  EXPECT_EQ(Px(image, 18, 4), kLit) << "logical (9, 2)";
  EXPECT_EQ(Px(image, 27, 5), kLit) << "logical (13, 2)";
  EXPECT_EQ(Px(image, 28, 4), kBack) << "logical (14, 2), the end point";
}

TEST(SegmentDisplayTest, StartsWithItsDefaultsAndRemembersFormats) {
  SegmentDisplay display;
  // The starting text is not made with the starting format: \"%.3d\" would give 000.
  EXPECT_EQ(display.Text(), "0");
  EXPECT_EQ(display.Format(), "%.3d");
  EXPECT_EQ(display.SegmentColor(), 0x64FF64u);
  EXPECT_EQ(display.BackgroundColor(), 0u);
  EXPECT_FALSE(display.GeometryValid());

  display.SetReal(12.34f, "%9.4f");
  EXPECT_EQ(display.Text(), "  12.3400");
  EXPECT_EQ(display.Format(), "%9.4f");
  display.SetInteger(-12, "%.8d");
  // The precision counts digits only, so the minus sign makes this nine characters long.
  EXPECT_EQ(display.Text(), "-00000012");
  EXPECT_EQ(display.Format(), "%.8d");
  display.SetText("--------");
  EXPECT_EQ(display.Text(), "--------");
  EXPECT_EQ(display.Format(), "%.8d") << "text leaves the format alone";
  display.SetColors(0x0000FF, 0x010203);
  EXPECT_EQ(display.SegmentColor(), 0x0000FFu);
  EXPECT_EQ(display.BackgroundColor(), 0x010203u);
}

TEST(SegmentDisplayTest, GeometryFollowsTheHeightWhenAskedOrAtTheFirstPaint) {
  QWidget host;
  host.resize(300, 200);
  // The host owns the display and deletes it, so there is no delete here.
  auto* display = new SegmentDisplay(&host, QRect(2, 3, 200, 40));
  // The host is never shown, so isVisible() would be false; isVisibleTo asks whether the display
  // would appear along with it.
  EXPECT_TRUE(display->isVisibleTo(&host));
  EXPECT_EQ(display->geometry(), QRect(2, 3, 200, 40));

  // The first paint computes the geometry itself.
  display->SetText("12:30");
  const QImage painted = display->grab().toImage();
  EXPECT_TRUE(display->GeometryValid());
  EXPECT_EQ(display->Metrics(), (SegmentMetrics{2, 14}));
  EXPECT_EQ(display->PenWidth(), 2);
  EXPECT_EQ(display->ClientRect(), QRect(0, 0, 200, 40));
  // QImage equality also compares the format, so the grab is converted to RGB32 before the two are
  // compared.
  EXPECT_EQ(painted.convertToFormat(QImage::Format_RGB32), Render("12:30"));

  // A resize alone keeps the old strokes; ComputeGeometry takes the new height.
  display->resize(200, 100);
  // This paint finds the geometry already valid, so it keeps the strokes for height 40 although
  // the widget is now 100 high.
  display->grab();
  EXPECT_EQ(display->Metrics(), (SegmentMetrics{2, 14}));
  EXPECT_EQ(display->ClientRect(), QRect(0, 0, 200, 100));
  display->ComputeGeometry();
  EXPECT_EQ(display->Metrics(), (SegmentMetrics{6, 35}));
  EXPECT_EQ(display->PenWidth(), 6);
  const QImage tall = display->grab().toImage().convertToFormat(QImage::Format_RGB32);
  EXPECT_EQ(tall, RenderSegments("12:30", {6, 35}, kLitColor, 0, QSize(200, 100)));
}

// Paints of one widget, counted.
class PaintCounter : public QObject {
 public:
  explicit PaintCounter(QWidget* w) { w->installEventFilter(this); }
  int count = 0;

 protected:
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint) ++count;
    // False lets the event go on to the widget, so counting does not stop the paint itself.
    return false;
  }
};

TEST(SegmentDisplayTest, RepaintsOnlyWhenSomethingChanged) {
  QWidget host;
  host.resize(300, 100);
  auto* display = new SegmentDisplay(&host, QRect(0, 0, 200, 40));
  // A neighbour whose repaint shows that a repaint pass has run.
  auto* probe = new QWidget(&host);
  // Below the display's 40 rows, so updating the probe never makes the display repaint through
  // overlap.
  probe->setGeometry(0, 50, 20, 20);
  PaintCounter displayPaints(display), probePaints(probe);
  host.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
  QTRY_VERIFY(displayPaints.count > 0 && probePaints.count > 0);

  // Clears both counts, then waits until the probe has painted. A repaint the display had already
  // asked for is handled by then, so a count still at 0 means that none was requested.
  auto settle = [&] {
    displayPaints.count = probePaints.count = 0;
    probe->update();
    QTRY_VERIFY(probePaints.count > 0);
  };
  settle();
  display->SetText("0");
  display->SetColors(0x64FF64, 0);
  settle();
  EXPECT_EQ(displayPaints.count, 0) << "same text and colours";

  // The format changes from \"%.3d\" to \"%d\", but the text is again 0, and only text and colours
  // matter for a repaint.
  display->SetInteger(0, "%d");
  settle();
  EXPECT_EQ(displayPaints.count, 0) << "the same text again";

  display->SetText("1");
  QTRY_VERIFY(displayPaints.count > 0);
  // Resets the count, so that the next wait cannot be satisfied by the paint just seen.
  settle();
  display->SetReal(2.0f, "%9.4f");
  QTRY_VERIFY(displayPaints.count > 0);
  settle();
  display->SetColors(0x0000FF, 0);
  QTRY_VERIFY(displayPaints.count > 0);
}

// Mouse presses that reach the widget.
class ClickCounter : public QWidget {
 public:
  // Presses, double clicks and releases all add to this, so one ordinary click counts as 2.
  int presses = 0;

 protected:
  void mousePressEvent(QMouseEvent*) override { ++presses; }
  void mouseDoubleClickEvent(QMouseEvent*) override { ++presses; }
  void mouseReleaseEvent(QMouseEvent*) override { ++presses; }
};

TEST(SegmentDisplayTest, DigitsKeepTheMouseFromTheirOwner) {
  ClickCounter owner;
  owner.resize(120, 40);
  // Leaves a frame of 2 columns at each side and 3 rows at top and bottom, where the owner can
  // still be clicked.
  auto* display = new SegmentDisplay(&owner, QRect(2, 3, 116, 34));
  owner.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
  // Qt passes a mouse event that a child ignores on to its parent, so the digits must accept
  // presses, releases and double clicks for the count to stay 0.
  QTest::mouseClick(display, Qt::LeftButton);
  QTest::mouseClick(display, Qt::RightButton);
  QTest::mouseDClick(display, Qt::LeftButton);
  EXPECT_EQ(owner.presses, 0);
  QTest::mouseClick(&owner, Qt::LeftButton, {}, QPoint(1, 1));
  EXPECT_EQ(owner.presses, 2) << "the frame still gets its clicks";
  EXPECT_EQ(display->contextMenuPolicy(), Qt::PreventContextMenu);
}

}  // namespace
}  // namespace quarn::widgets
