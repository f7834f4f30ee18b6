// Twips to pixels at a screen's logical resolution.
#include <gtest/gtest.h>

#include "hosts/formbench/twips.h"

namespace quarn::formbench {
namespace {

// Pixels are twips * dpi / 1440, taken separately across and down.
TEST(Twips, ConvertAtTheScreensResolution) {
  struct Row {
    const char* what;
    QRect twips;
    double dpiX, dpiY;
    QRect pixels;
  };
  // The edges are rounded and the size is their difference. At 144 dpi, 120 + 1095 = 1215 twips is
  // 121.5, rounded to 122; less the left edge at 12, that gives a width of 110.
  const Row rows[] = {
      {"15 twips a pixel at 96 dpi", {4560, 0, 1215, 375}, 96, 96, {304, 0, 81, 25}},
      {"the form's outer size", {0, 0, 7935, 5715}, 96, 96, {0, 0, 529, 381}},
      {"a bottom button", {1320, 5280, 1335, 375}, 96, 96, {88, 352, 89, 25}},
      {"12 twips a pixel at 120 dpi", {1080, 0, 1335, 375}, 120, 120, {90, 0, 111, 31}},
      {"10 twips a pixel at 144 dpi", {120, 5280, 1095, 375}, 144, 144, {12, 528, 110, 38}},
      {"an unknown resolution is taken as 96", {0, 0, 1095, 375}, 0, 0, {0, 0, 73, 25}},
      {"down at the vertical resolution", {1320, 5280, 1335, 375}, 96, 144, {88, 528, 89, 38}},
      {"across at the horizontal one", {1320, 5280, 1335, 375}, 144, 96, {132, 352, 134, 25}},
  };
  for (const Row& r : rows) EXPECT_EQ(TwipsToPixels(r.twips, r.dpiX, r.dpiY), r.pixels) << r.what;
}

TEST(Twips, NeighboursThatTouchInTwipsTouchInPixels) {
  // AddDRO ends where AddEmergency starts; at 120 dpi their sizes round apart.
  const QRect left = TwipsToPixels(QRect(0, 0, 1095, 375), 120, 120);
  // The edges lie at 91.25 and 202.5 pixels and round to 91 and 203, a width of 112, though 1335
  // twips alone would round to 111.
  const QRect right = TwipsToPixels(QRect(1095, 0, 1335, 375), 120, 120);
  // x + width is the edge itself; QRect::right() would be one pixel less.
  EXPECT_EQ(left.x() + left.width(), right.x());
}

TEST(Twips, AButtonGrowsFromItsTopLeftToFitItsCaption) {
  const QRect placed(88, 352, 89, 25);
  const struct {
    QSize needed;
    QRect grown;
  } rows[] = {
      {{60, 20}, placed},
      {{112, 20}, {88, 352, 112, 25}},
      {{60, 31}, {88, 352, 89, 31}},
      {{112, 31}, {88, 352, 112, 31}},
  };
  // Width and height grow independently and do not shrink: a need of 112 by 20 widens 89 to 112
  // and leaves the height at 25.
  for (const auto& r : rows)
    EXPECT_EQ(GrownToFit(placed, r.needed), r.grown) << r.needed.width() << "x" << r.needed.height();
}

}  // namespace
}  // namespace quarn::formbench
