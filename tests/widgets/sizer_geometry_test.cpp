/*
 * Checks the geometry of the frame used to move and resize a widget: where its eight handles lie,
 * which one a point hits, how a drag yields a new position or rectangle, and what is painted. The
 * handle number ties these together: HitHandle returns 1 to 8 in HandleRects order, and the same
 * number selects the cursor and the edges that ResizedRect moves, while 0 stands for no handle.
 * Rectangles are left, top, right, bottom, with right and bottom exclusive. Handle and paint tests
 * use a client rectangle starting at (0, 0); placement and drag tests use positions around the
 * owner.
 */
#include "widgets/sizer_geometry.h"

#include <climits>
#include <set>
#include <utility>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace quarn::widgets {
namespace {

using ::testing::ElementsAre;

// A 120 x 40 widget at (100, 100) gets a 132 x 52 sizer at (94, 94).
constexpr SizerRect kClient{0, 0, 132, 52};
constexpr SizerRect kSizer{94, 94, 226, 146};

TEST(SizerHandlesTest, EightHandlesInTableOrder) {
  // Handles are 6 x 6, and the middle ones are centred: (132 - 6) / 2 = 63 across and (52 - 6) / 2
  // = 23 down. The array index is one less than the handle number used by the other functions.
  EXPECT_THAT(HandleRects(kClient), ElementsAre(SizerRect{0, 0, 6, 6},          // top-left
                                                SizerRect{63, 0, 69, 6},        // top-middle
                                                SizerRect{126, 0, 132, 6},      // top-right
                                                SizerRect{0, 23, 6, 29},        // middle-left
                                                SizerRect{126, 23, 132, 29},    // middle-right
                                                SizerRect{0, 46, 6, 52},        // bottom-left
                                                SizerRect{63, 46, 69, 52},      // bottom-middle
                                                SizerRect{126, 46, 132, 52}));  // bottom-right
  // Odd sizes: the middle truncates.
  EXPECT_EQ(HandleRects({0, 0, 21, 33})[1], (SizerRect{7, 0, 13, 6}));
  // (33 - 6) / 2 = 13.5 is cut to 13, just as 7.5 becomes 7 for the width of 21.
  EXPECT_EQ(HandleRects({0, 0, 21, 33})[3], (SizerRect{0, 13, 6, 19}));
}

TEST(SizerHandlesTest, HitTestCountsRightAndBottomEdgesOutside) {
  const auto handles = HandleRects(kClient);
  struct Row {
    const char* label;
    int x, y, handle;
  };
  const Row rows[] = {
      {"corner", 0, 0, 1},
      {"last pixel of top-left", 5, 5, 1},
      {"right edge of top-left", 6, 0, 0},
      {"bottom edge of top-left", 0, 6, 0},
      {"top-middle left edge", 63, 0, 2},
      {"top-middle right edge", 69, 0, 0},
      {"top-right", 126, 5, 3},
      {"middle-left", 0, 23, 4},
      {"middle-left bottom edge", 0, 29, 0},
      {"middle-right", 131, 28, 5},
      {"bottom-left", 0, 46, 6},
      {"bottom-middle", 68, 51, 7},
      {"bottom-right", 131, 51, 8},
      {"right of the sizer", 132, 51, 0},
      {"below the sizer", 131, 52, 0},
      {"ring between handles", 30, 3, 0},
      {"body", 66, 26, 0},
      {"outside, negative", -1, 0, 0},
  };
  for (const Row& row : rows) EXPECT_EQ(HitHandle(handles, row.x, row.y), row.handle) << row.label;
  // In a sizer too small for its handles they overlap; the first in order wins.
  EXPECT_EQ(HitHandle(HandleRects({0, 0, 8, 8}), 3, 3), 1);
  // The bottom-right handle covers 2 to 8 both ways here, and (7, 7) lies outside the seven
  // handles before it, so the search reaches number 8.
  EXPECT_EQ(HitHandle(HandleRects({0, 0, 8, 8}), 7, 7), 8);
}

TEST(SizerHandlesTest, CursorsOfTheHandles) {
  // Opposite handles share a cursor, and their numbers add up to 9: 1 and 8, 2 and 7, 3 and 6, 4
  // and 5. Numbers outside 1 to 8 fall back to the move cursor.
  EXPECT_EQ(HandleCursor(0), SizerCursor::Move);
  EXPECT_EQ(HandleCursor(1), SizerCursor::DiagonalNwSe);
  EXPECT_EQ(HandleCursor(2), SizerCursor::Vertical);
  EXPECT_EQ(HandleCursor(3), SizerCursor::DiagonalNeSw);
  EXPECT_EQ(HandleCursor(4), SizerCursor::Horizontal);
  EXPECT_EQ(HandleCursor(5), SizerCursor::Horizontal);
  EXPECT_EQ(HandleCursor(6), SizerCursor::DiagonalNeSw);
  EXPECT_EQ(HandleCursor(7), SizerCursor::Vertical);
  EXPECT_EQ(HandleCursor(8), SizerCursor::DiagonalNwSe);
  EXPECT_EQ(HandleCursor(9), SizerCursor::Move);
}

TEST(SizerPlacementTest, SizerIsSixPixelsLargerAndOwnerSixInside) {
  EXPECT_EQ(SizerAround(RectAt(100, 100, 120, 40)), kSizer);
  EXPECT_EQ(OwnerInside(kSizer), RectAt(100, 100, 120, 40));
  // Taking 6 off each side would leave 10 - 12 = -2, so the size stops at 0.
  EXPECT_EQ(OwnerInside({0, 0, 10, 10}), RectAt(6, 6, 0, 0)) << "no negative size";
  // Far out, edges saturate instead of overflowing.
  EXPECT_EQ(SizerAround(RectAt(INT_MAX, INT_MIN, 100, 100)),
            (SizerRect{kCoordLimit - 6, -kCoordLimit, kCoordLimit, -kCoordLimit + 6}));
  // Extents are clamped to the range 0 to kMaxExtent before they form the right and bottom edges.
  EXPECT_EQ(RectAt(0, 0, INT_MAX, -5), (SizerRect{0, 0, kMaxExtent, 0}));
}

TEST(SizerDragTest, MovePutsTheGrabPointUnderThePointer) {
  // The new corner is the pointer minus the grab offset: 200 - 30 = 170 and 150 - 10 = 140.
  EXPECT_EQ(MovedTopLeft(200, 150, {30, 10}), (SizerPoint{170, 140}));
  EXPECT_EQ(MovedTopLeft(0, 0, {30, 10}), (SizerPoint{-30, -10}));
  // INT_MIN - INT_MAX does not fit in an int, so the result has to saturate at the limit rather
  // than wrap to the other side.
  EXPECT_EQ(MovedTopLeft(INT_MIN, INT_MAX, {INT_MAX, INT_MIN}), (SizerPoint{-kCoordLimit, kCoordLimit}));
}

TEST(SizerDragTest, HandlesMoveTheirEdgesFourPixelsBeyondThePointer) {
  struct Row {
    const char* label;
    int mode, px, py;
    SizerRect expected;
  };
  // A dragged right or bottom edge lands at pointer + 4, a left or top edge at pointer - 4, and
  // the opposite edge stays. Each axis is judged alone: if its new extent is below 20 it keeps its
  // old edges instead of being clamped to 20. For top-left at (220, 50) the left edge would be
  // 216, only 10 from 226, so it stays at 94, while the top moves to 46.
  const Row rows[] = {
      {"bottom-right to (300, 200)", 8, 300, 200, {94, 94, 304, 204}},
      {"top-left", 1, 50, 60, {46, 56, 226, 146}},
      {"top-middle", 2, 500, 60, {94, 56, 226, 146}},
      {"top-right", 3, 300, 10, {94, 6, 304, 146}},
      {"middle-left", 4, 50, 0, {46, 94, 226, 146}},
      {"middle-right", 5, 400, 999, {94, 94, 404, 146}},
      {"bottom-left", 6, 50, 300, {46, 94, 226, 304}},
      {"bottom-middle", 7, 0, 300, {94, 94, 226, 304}},
      {"middle-left past the right edge keeps the width", 4, 300, 120, kSizer},
      {"top-left: only the width too small, the top still moves", 1, 220, 50, {94, 46, 226, 146}},
      {"top-left: only the height too small, the left still moves", 1, 50, 140, {46, 94, 226, 146}},
      {"exactly 20 high is allowed", 2, 0, 130, {94, 126, 226, 146}},
      {"19 high is refused", 2, 0, 131, kSizer},
      {"exactly 20 wide is allowed", 5, 110, 0, {94, 94, 114, 146}},
      {"19 wide is refused", 5, 109, 0, kSizer},
      {"both axes refused", 8, 0, 0, kSizer},
      {"mode 0 is a move, not a resize", 0, 300, 200, kSizer},
      {"unknown mode", 9, 300, 200, kSizer},
      {"far out saturates", 8, INT_MAX, INT_MAX, {94, 94, kCoordLimit, kCoordLimit}},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(ResizedRect(kSizer, row.mode, row.px, row.py), row.expected) << row.label;
  }
  // A sizer made around a tiny owner is below the minimum; growing it works.
  EXPECT_EQ(ResizedRect({0, 0, 12, 12}, 8, 6, 6), (SizerRect{0, 0, 12, 12}));
  // The first drag would give 6 + 4 = 10, below 20, so the old 12 stays; this one gives 30 + 4 =
  // 34 and is taken.
  EXPECT_EQ(ResizedRect({0, 0, 12, 12}, 8, 30, 30), (SizerRect{0, 0, 34, 34}));
}

TEST(SizerPaintTest, SixOutlinesAndEightWhiteBars) {
  const SizerPaintPlan plan = PlanSizerPaint(kClient);
  // Outline i is the client rectangle shrunk by i pixels on each side, stored as four one-pixel
  // strips: top, bottom, left, right.
  EXPECT_THAT(plan.outlines[0], ElementsAre(SizerRect{0, 0, 132, 1}, SizerRect{0, 51, 132, 52}, SizerRect{0, 0, 1, 52},
                                            SizerRect{131, 0, 132, 52}));
  EXPECT_THAT(plan.outlines[5], ElementsAre(SizerRect{5, 5, 127, 6}, SizerRect{5, 46, 127, 47}, SizerRect{5, 5, 6, 47},
                                            SizerRect{126, 5, 127, 47}));
  // The bars fill the gaps between neighbouring handles exactly: the top edge has handles at 0 to
  // 6, 63 to 69 and 126 to 132, which leaves 6 to 63 and 69 to 126.
  EXPECT_THAT(plan.whiteBars, ElementsAre(SizerRect{6, 0, 63, 6}, SizerRect{69, 0, 126, 6}, SizerRect{6, 46, 63, 52},
                                          SizerRect{69, 46, 126, 52}, SizerRect{0, 6, 6, 23}, SizerRect{0, 29, 6, 46},
                                          SizerRect{126, 6, 132, 23}, SizerRect{126, 29, 132, 46}));
  // In an 8 x 8 sizer the inner outlines collapse and draw nothing.
  const SizerPaintPlan tiny = PlanSizerPaint({0, 0, 8, 8});
  // Shrinking 8 x 8 by 3 leaves 3 to 5, two pixels wide; shrinking it by 4 leaves nothing, and the
  // strips become default rectangles.
  EXPECT_EQ(tiny.outlines[3][0], (SizerRect{3, 3, 5, 4}));
  EXPECT_EQ(tiny.outlines[4][0], SizerRect{});
  EXPECT_EQ(tiny.outlines[5][3], SizerRect{});
}

TEST(SizerPaintTest, HatchPixelsEveryFourAlongEachBar) {
  std::set<std::pair<int, int>> pixels;
  // Calls are counted apart from the set, because the set hides repeated pixels.
  int calls = 0;
  ForEachHatchPixel(SizerRect{0, 0, 20, 14}, [&](int x, int y) {
    pixels.insert({x, y});
    ++calls;
  });
  // Across: k = 6, 10, 14 (k <= 16); down: k = 6, 10 (k <= 10).
  const std::set<std::pair<int, int>> expected = {
      {6, 2},  {4, 4},  {6, 12},  {4, 10},   // k = 6 across
      {10, 2}, {8, 4},  {10, 12}, {8, 10},   // k = 10
      {14, 2}, {12, 4}, {14, 12}, {12, 10},  // k = 14
      {2, 6},  {4, 4},  {18, 6},  {16, 4},   // k = 6 down
      {2, 10}, {4, 8},  {18, 10}, {16, 8},   // k = 10
  };
  // Five values of k with four pixels each make 20 calls but only 19 distinct pixels: (4, 4) comes
  // from k = 6 both across and down.
  EXPECT_EQ(calls, 20);
  EXPECT_EQ(pixels, expected);
  int none = 0;
  // The limit is 9 - 4 = 5 in both directions, below the first k of 6, so the callback never runs.
  ForEachHatchPixel(SizerRect{0, 0, 9, 9}, [&](int, int) { ++none; });
  EXPECT_EQ(none, 0);
}

}  // namespace
}  // namespace quarn::widgets
