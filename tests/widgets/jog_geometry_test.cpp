// The jog pad's press areas, quadrant boxes, deflection and speeds.
#include "widgets/jog_geometry.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace quarn::widgets {
namespace {

// A 120 x 100 client area: centre (60, 50).
constexpr int32_t kW = 120, kH = 100, kCx = 60, kCy = 50;

TEST(JogPress, AreasAroundTheBorderAndTheCentre) {
  struct Row {
    int32_t x, y;
    JogPressArea area;
  } rows[] = {
      {5, 5, JogPressArea::Inner},                                       // the band is 5 pixels: 5 is inside
      {4, 50, JogPressArea::Border},    {115, 95, JogPressArea::Inner},  // width - 5 and height - 5 still inner
      {116, 50, JogPressArea::Border},  {60, 96, JogPressArea::Border},
      {63, 53, JogPressArea::DeadZone},                                 // 3 pixels off in both: nothing starts
      {57, 47, JogPressArea::DeadZone}, {64, 50, JogPressArea::Inner},  // 4 pixels off in one direction is enough
      {60, 46, JogPressArea::Inner},    {60, 80, JogPressArea::Inner},  // x on the centre line, y far from it
  };
  for (const Row& r : rows) EXPECT_EQ(ClassifyJogPress(r.x, r.y, kW, kH, kCx, kCy), r.area) << r.x << "," << r.y;
}

TEST(JogPress, QuadrantBoxesIncludeTheCentreLineOnThePlusSide) {
  struct Row {
    int32_t x, y;
    JogBox box;  // right, bottom, left, top
  } rows[] = {
      {90, 80, {kW, kH, kCx, kCy}}, {10, 10, {kCx, kCy, 0, 0}},    {90, 10, {kW, kCy, kCx, 0}},
      {10, 80, {kCx, kH, 0, kCy}},  {kCx, 80, {kW, kH, kCx, kCy}},  // x == cx: from cx to the right edge
  };
  for (const Row& r : rows) EXPECT_EQ(JogQuadrantBox(r.x, r.y, kW, kH, kCx, kCy), r.box) << r.x << "," << r.y;
}

TEST(JogDrag, ThePointerIsConfinedToItsQuadrant) {
  const JogBox lowerRight = JogQuadrantBox(90, 80, kW, kH, kCx, kCy);
  // Dragged past the far corner: full deflection, never beyond it.
  JogDeflection d = DeflectionAt(500, 400, lowerRight, kCx, kCy);
  EXPECT_EQ(d.dx, 60);
  EXPECT_EQ(d.dy, 50);
  EXPECT_DOUBLE_EQ(d.horizontal, 1.0);
  EXPECT_DOUBLE_EQ(d.vertical, 1.0);
  // Dragged across to the other side: held on the centre line, so the
  // direction chosen at the press never reverses.
  d = DeflectionAt(-50, -50, lowerRight, kCx, kCy);
  EXPECT_EQ(d.dx, 0);
  EXPECT_EQ(d.dy, 0);
  EXPECT_EQ(JogDirection(d.dx), 0);
  const JogBox upperLeft = JogQuadrantBox(10, 10, kW, kH, kCx, kCy);
  d = DeflectionAt(300, 300, upperLeft, kCx, kCy);
  EXPECT_EQ(d.dx, 0);
  EXPECT_EQ(d.dy, 0);
  d = DeflectionAt(-300, 20, upperLeft, kCx, kCy);
  EXPECT_EQ(d.dx, -60);
  EXPECT_DOUBLE_EQ(d.horizontal, 1.0);
  EXPECT_DOUBLE_EQ(d.vertical, 30.0 / 50.0);
}

TEST(JogDrag, AnOddWidthReachesSlightlyMoreThanFullDeflection) {
  // 121 x 101: cx 60, cy 50; the right and bottom edges are cx + 1 and cy + 1 away.
  const JogBox box = JogQuadrantBox(100, 90, 121, 101, 60, 50);
  const JogDeflection d = DeflectionAt(1000, 1000, box, 60, 50);
  EXPECT_EQ(d.dx, 61);
  EXPECT_DOUBLE_EQ(d.horizontal, 61.0 / 60.0);
  EXPECT_DOUBLE_EQ(d.vertical, 51.0 / 50.0);
  // The far left edge is exactly cx away.
  EXPECT_DOUBLE_EQ(DeflectionAt(-5, 0, JogQuadrantBox(10, 10, 121, 101, 60, 50), 60, 50).horizontal, 1.0);
}

TEST(JogDrag, SpeedsAreTruncatedAndSaturated) {
  struct Row {
    int32_t full;
    double fraction;
    int32_t speed;
  } rows[] = {
      {512000, 0.0, 0},
      {512000, 0.5, 256000},
      {512000, 1.0 / 3.0, 170666},  // truncated toward zero
      {-512000, 1.0 / 3.0, -170666},
      {512000, 61.0 / 60.0, 520533},
      {std::numeric_limits<int32_t>::max(), 2.0, std::numeric_limits<int32_t>::max()},
      {std::numeric_limits<int32_t>::min(), 2.0, std::numeric_limits<int32_t>::min()},
      {512000, std::nan(""), 0},
      {512000, std::numeric_limits<double>::infinity(), std::numeric_limits<int32_t>::max()},
  };
  for (const Row& r : rows) EXPECT_EQ(JogSpeedAt(r.full, r.fraction), r.speed) << r.full << " x " << r.fraction;
}

TEST(JogDrag, AZeroCentreGivesNoDeflection) {
  // A pad too small for an inner area: no division by zero.
  const JogDeflection d = DeflectionAt(3, 3, JogBox{0, 0, 0, 0}, 0, 0);
  EXPECT_EQ(d.horizontal, 0.0);
  EXPECT_EQ(d.vertical, 0.0);
}

TEST(JogDrawing, TheLineStopsFivePixelsShortOfTheEdges) {
  struct Row {
    int32_t dx, dy, cx, cy;
    JogLine line;
  } rows[] = {
      {60, 50, 60, 50, {55, 45}}, {-60, -50, 60, 50, {-55, -45}}, {20, -10, 60, 50, {20, -10}},
      {61, 51, 60, 50, {55, 45}}, {3, -3, 2, 2, {-3, -3}},  // narrower than 10 pixels: the upper bound wins
  };
  for (const Row& r : rows) EXPECT_EQ(LimitJogLine(r.dx, r.dy, r.cx, r.cy), r.line) << r.dx << "," << r.dy;
}

}  // namespace
}  // namespace quarn::widgets
