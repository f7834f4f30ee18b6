// Twips to pixels at a screen's logical resolution.
#include <gtest/gtest.h>

#include "hosts/formbench/twips.h"

namespace quarn::formbench {
namespace {

// Each row gives a rectangle in twips, a resolution and the pixels expected. A twip is 1/1440
// inch, so a pixel spans 1440 / dpi twips: at 96 dpi that is 15, and 4560 becomes 304. The second
// test checks that rounding opens no gap between neighbours.
TEST(Twips, ConvertAtTheScreensResolution) {
  struct Row {
    const char* what;
    QRect twips;
    double dpi;
    QRect pixels;
  };
  const Row rows[] = {
      {"15 twips a pixel at 96 dpi", {4560, 0, 1215, 375}, 96, {304, 0, 81, 25}},
      {"the form's outer size", {0, 0, 7935, 5715}, 96, {0, 0, 529, 381}},
      {"a bottom button", {1320, 5280, 1335, 375}, 96, {88, 352, 89, 25}},
      {"12 twips a pixel at 120 dpi", {1080, 0, 1335, 375}, 120, {90, 0, 111, 31}},
      {"10 twips a pixel at 144 dpi", {120, 5280, 1095, 375}, 144, {12, 528, 110, 38}},
      {"an unknown resolution is taken as 96", {0, 0, 1095, 375}, 0, {0, 0, 73, 25}},
  };
  for (const Row& r : rows) EXPECT_EQ(TwipsToPixels(r.twips, r.dpi), r.pixels) << r.what;
}

TEST(Twips, NeighboursThatTouchInTwipsTouchInPixels) {
  // AddDRO ends where AddEmergency starts; at 120 dpi their sizes round apart.
  const QRect left = TwipsToPixels(QRect(0, 0, 1095, 375), 120);
  // The shared edge, 1095 / 12 = 91.25, must come out as 91 from both sides.
  const QRect right = TwipsToPixels(QRect(1095, 0, 1335, 375), 120);
  EXPECT_EQ(left.x() + left.width(), right.x());
}

}  // namespace
}  // namespace quarn::formbench
