/*
 * Checks the arithmetic behind a seven-segment read-out, from the window height down to the pixels
 * of a stroke, and the printf-style formatting of the value shown. The drawing tests follow the
 * data: a height gives the stroke metrics t and L, the metrics place the cells, a character
 * becomes a code whose bits pick lines, and a line with a width becomes a pixel rectangle. The
 * tests share no state; the locale test changes the calling thread's locale and puts it back.
 */
#include "widgets/segment_geometry.h"

#include <clocale>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <locale.h>

#include "tests/support/comma_locale.h"

namespace quarn::widgets {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

TEST(SegmentMetricsTest, StrokeSizesFollowTheHeight) {
  struct Row {
    const char* label;
    int height;
    SegmentMetrics expected;
  };
  // The rows fit t = height * 0.06 and L = height * 0.35, both truncated and then raised to at
  // least 1. Height 40 gives 2.4 and 14, hence {2, 14}; height 16 gives 0.96 and 5.6, so t drops
  // to 0 and is raised to 1. Rounding to nearest would turn the 62 at height 180 into 63.
  const Row rows[] = {
      {"30 px", 30, {1, 10}},
      {"40 px", 40, {2, 14}},
      {"100 px", 100, {6, 35}},
      {"16 px: t raised to the minimum", 16, {1, 5}},
      {"2 px: both raised to the minimum", 2, {1, 1}},
      {"180 px: 180 * 0.35 lies just below 63", 180, {10, 62}},
      {"17 px: 1.02 and 5.95 truncate", 17, {1, 5}},
      {"0 px", 0, {1, 1}},
      {"negative height", -40, {1, 1}},
      {"largest window", 16777215, {1006632, 5872025}},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(ComputeSegmentMetrics(row.height), row.expected) << row.label;
  }
}

TEST(SegmentCellsTest, AdvancesAroundColons) {
  const SegmentMetrics m{2, 14};  // digit advance L + 4t = 22, colon t + L = 16, after colon L + 1 = 15
  struct Row {
    const char* text;
    // Offsets are 64-bit because they add up over the text: at the largest height above, one digit
    // advance is 5872025 + 4 * 1006632 = 9898553, so 217 such steps already pass the 32-bit range.
    std::vector<std::int64_t> lefts;
  };
  // The step depends on both neighbours: into a colon it is 16 whatever stood before, and from a
  // colon to a digit it is 15. "12:30" therefore steps by 22, 16, 15 and 22.
  const Row rows[] = {
      {"", {}},
      {"8", {0}},
      {"123", {0, 22, 44}},
      {"12:30", {0, 22, 38, 53, 75}},
      {"::", {0, 16}},  // the second colon still advances by t + L
      {":1", {0, 15}},
      {"1::2", {0, 16, 32, 47}},
      {"  12.3400", {0, 22, 44, 66, 88, 110, 132, 154, 176}},  // the point takes a full cell
  };
  for (const Row& row : rows) {
    EXPECT_THAT(CellLefts(row.text, m), ElementsAreArray(row.lefts)) << '"' << row.text << '"';
  }
}

TEST(SegmentCodesTest, EveryCharacterHasItsCode) {
  struct Row {
    char c;
    int code;
  };
  // Segment i of SegmentLines has the bit 0x80 >> i, so '1' = 0x40 + 0x20 lights segments 1 and 2.
  // Digits and the minus leave bit 0 clear, and the point and colon lie above the byte, so their
  // codes cannot collide with a set of segments. Characters without a shape give 0, the same as a
  // space.
  const Row rows[] = {
      {'0', 0xFC}, {'1', 0x60}, {'2', 0xDA}, {'3', 0xF2}, {'4', 0x66},  {'5', 0xB6},  {'6', 0xBE},
      {'7', 0xE0}, {'8', 0xFE}, {'9', 0xF6}, {'-', 0x02}, {'.', 0x100}, {':', 0x101}, {' ', 0},
      {'A', 0},    {'e', 0},    {'+', 0},    {'\0', 0},   {'\xB0', 0},
  };
  for (const Row& row : rows) EXPECT_EQ(CharacterCode(row.c), row.code) << "char " << int(row.c);
}

TEST(SegmentStrokesTest, SegmentsDecimalPointAndColonAtTheirPoints) {
  const SegmentMetrics m{2, 14};
  const std::int64_t x0 = 10;
  // The order matters, since CodeLines picks segments by index. Each line stops t = 2 short of the
  // centre line it meets: the top ends at x = 24 while the upper right runs along x = 26.
  EXPECT_THAT(SegmentLines(x0, m), ElementsAre(SegmentLine{14, 2, 24, 2},     // top
                                               SegmentLine{26, 4, 26, 18},    // upper right
                                               SegmentLine{26, 22, 26, 34},   // lower right
                                               SegmentLine{14, 36, 24, 36},   // bottom
                                               SegmentLine{12, 22, 12, 34},   // lower left
                                               SegmentLine{12, 4, 12, 18},    // upper left
                                               SegmentLine{14, 20, 24, 20}))  // middle
  ;
  // The point is the left part of the bottom segment's line.
  EXPECT_EQ(DecimalPointLine(x0, m), (SegmentLine{14, 36, 17, 36}));
  EXPECT_THAT(ColonLines(x0, m), ElementsAre(SegmentLine{18, 14, 21, 14}, SegmentLine{18, 30, 21, 30}));
}

TEST(SegmentStrokesTest, CodeLinesPickTheSegmentsOfTheirBits) {
  const SegmentMetrics m{1, 10};
  const auto all = SegmentLines(0, m);
  EXPECT_THAT(CodeLines(CharacterCode('1'), 0, m), ElementsAre(all[1], all[2]));
  EXPECT_THAT(CodeLines(CharacterCode('-'), 0, m), ElementsAre(all[6]));
  EXPECT_THAT(CodeLines(CharacterCode('4'), 0, m), ElementsAre(all[1], all[2], all[5], all[6]));
  EXPECT_THAT(CodeLines(CharacterCode('8'), 0, m), ElementsAreArray(all));
  EXPECT_THAT(CodeLines(CharacterCode('.'), 0, m), ElementsAre(DecimalPointLine(0, m)));
  EXPECT_THAT(CodeLines(CharacterCode(':'), 0, m), ElementsAreArray(ColonLines(0, m)));
  EXPECT_TRUE(CodeLines(0, 0, m).empty());
}

TEST(StrokePixelsTest, EndPointIsNotDrawnAndWidthLiesAcrossTheLine) {
  struct Row {
    const char* label;
    SegmentLine line;
    int width;
    PixelRect expected;
  };
  // Right and bottom are exclusive. Across the line the rectangle starts at the coordinate minus
  // width / 2 in integer division: width 3 at y = 5 covers 4 to 7, width 2 at x = 3 covers 2 to 4.
  // Along the line the start pixel is drawn and the end pixel is not, so going left from 5 to 2
  // covers pixels 5, 4 and 3.
  const Row rows[] = {
      {"rightward, 1 px", {2, 1, 5, 1}, 1, {2, 1, 5, 2}},
      {"leftward keeps its start, drops its end", {5, 1, 2, 1}, 1, {3, 1, 6, 2}},
      {"downward, 2 px: extra pixel to the left", {3, 4, 3, 10}, 2, {2, 4, 4, 10}},
      {"upward", {3, 10, 3, 4}, 1, {3, 5, 4, 11}},
      {"3 px centred", {0, 5, 4, 5}, 3, {0, 4, 4, 7}},
      {"6 px", {12, 6, 35, 6}, 6, {12, 3, 35, 9}},
      {"zero length draws nothing", {7, 7, 7, 7}, 3, {7, 6, 7, 9}},
      {"width below 1 counts as 1", {0, 0, 3, 0}, 0, {0, 0, 3, 1}},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(StrokePixels(row.line, row.width), row.expected) << row.label;
  }
  EXPECT_TRUE(StrokePixels({7, 7, 7, 7}, 3).Empty());
  // Height 16: t = 1, L = 5, so the point runs from 2 to L / 2 = 2 and vanishes.
  EXPECT_TRUE(StrokePixels(DecimalPointLine(0, {1, 5}), 1).Empty());
}

TEST(UnlitColorTest, EachChannelDividedByThree) {
  // 0x64 is 100, and 100 / 3 = 33 = 0x21; 0xFF / 3 = 85 = 0x55. Dividing each channel by itself
  // keeps a remainder from spilling into the channel below.
  EXPECT_EQ(UnlitColor(0x64FF64), 0x215521u);
  EXPECT_EQ(UnlitColor(0x0000FF), 0x000055u);
  EXPECT_EQ(UnlitColor(0xFF0000), 0x550000u);
  EXPECT_EQ(UnlitColor(0x020202), 0u);
  EXPECT_EQ(UnlitColor(0xFFFFFFFF), 0x555555u) << "the top byte is no colour";
}

TEST(SegmentFormatTest, PrintsTheReadOutFormats) {
  EXPECT_EQ(FormatReal(12.34f, "%9.4f"), "  12.3400");
  EXPECT_EQ(FormatReal(-1.0f, "%9.4f"), "  -1.0000");
  // The quotient passes through single precision.
  EXPECT_EQ(FormatReal(static_cast<float>(123456789.0), "%9.4f"), "123456792.0000");
  EXPECT_EQ(FormatReal(2.5, "x=%lf%%"), "x=2.500000%");
  // The precision counts digits only, so the minus sign makes this nine characters long.
  EXPECT_EQ(FormatInteger(-12, "%.8d"), "-00000012");
  EXPECT_EQ(FormatInteger(12345678, "%.8d"), "12345678");
  EXPECT_EQ(FormatInteger(7, "%.3d"), "007");
  EXPECT_EQ(FormatInteger(255, "%#x"), "0xff");
  EXPECT_EQ(FormatInteger(-2147483647 - 1, "%d"), "-2147483648");
}

TEST(SegmentFormatTest, AFormatThatDoesNotTakeOneValueOfItsKindPrintsNothing) {
  // Besides wrong kinds and missing or repeated conversions, this covers '*', which would consume
  // an extra argument, and length modifiers, which would name a type other than int.
  const char* const integerRejects[] = {"",     "abc", "%s", "%f", "%d%d",   "%n",      "%*d",   "%.*d",
                                        "%lld", "%hd", "%5", "%",  "%1000d", "%.1000d", "%-+ #0"};
  for (const char* f : integerRejects) EXPECT_EQ(FormatInteger(42, f), "") << f;
  const char* const realRejects[] = {"%d", "%s", "%Lf", "%9.4f %f", "%*f", "%p", "%c"};
  for (const char* f : realRejects) EXPECT_EQ(FormatReal(1.5, f), "") << f;
  // The explicit length 5 keeps the part after the NUL in the string; a C string function would
  // stop at "%d" and accept it.
  EXPECT_EQ(FormatInteger(42, std::string("%d\0%s", 5)), "") << "embedded NUL";
  EXPECT_EQ(FormatInteger(42, "%999d").size(), 999u) << "three digits is the widest field";
}

TEST(SegmentFormatTest, DecimalPointIgnoresTheProcessLocale) {
  const char* name = quarn::test::CommaLocaleName();
  if (!name) GTEST_SKIP() << "no locale with a decimal comma can be had";
  locale_t comma = newlocale(LC_NUMERIC_MASK, name, locale_t{});
  ASSERT_NE(comma, locale_t{});
  // uselocale affects this thread only. The text is made while the comma locale is active, and the
  // previous locale must be back before freelocale, because a locale in use must not be freed.
  const locale_t previous = uselocale(comma);
  const std::string text = FormatReal(12.34f, "%9.4f");
  uselocale(previous);
  freelocale(comma);
  EXPECT_EQ(text, "  12.3400");
}

}  // namespace
}  // namespace quarn::widgets
