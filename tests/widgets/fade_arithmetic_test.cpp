/*
 * Pins down the fade's timing as plain arithmetic, with no window or timer involved.
 */
#include "widgets/fade_window.h"

#include <optional>

#include <gtest/gtest.h>

namespace quarn::widgets {
namespace {

// The period is the duration divided by the whole steps of 5, with at least one step: 255 gives
// 500 / 51 = 9, and 4 gives 500 / 1. The tick count is one more than the steps, 51 + 1 = 52.
TEST(FadeArithmeticTest, PeriodAndTickCount) {
  struct Row {
    const char* label;
    int duration, start;
    int period, ticks;
  } rows[] = {
      {"the dialog's fade: 500 / 51", 500, 255, 9, 52},
      {"one step", 500, 5, 500, 2},
      {"below one step: no division by zero", 500, 4, 500, 1},
      {"from nothing", 500, 0, 500, 1},
      {"ten steps", 100, 50, 10, 11},
      {"start beyond a byte is 255", 500, 300, 9, 52},
      {"negative start is 0", 500, -20, 500, 1},
      {"negative duration ticks at once", -5, 255, 0, 52},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(FadePeriodMs(r.duration, r.start), r.period) << r.label;
    EXPECT_EQ(FadeTickCount(r.start), r.ticks) << r.label;
  }
}

// nullopt means the fade is over, not an opacity. 5 still goes to 0 and only the following tick
// ends it, which is the extra tick counted above.
TEST(FadeArithmeticTest, EachTickLowersByFiveUntilBelowFive) {
  struct Row {
    int opacity;
    std::optional<int> next;
  } rows[] = {{255, 250}, {10, 5}, {5, 0}, {4, std::nullopt}, {0, std::nullopt}};
  for (const Row& r : rows) EXPECT_EQ(FadeStep(r.opacity), r.next) << r.opacity;
}

TEST(FadeArithmeticTest, OnlyPlatformsWithWindowOpacityFade) {
  EXPECT_TRUE(FadeSupportedOn("xcb"));
  EXPECT_TRUE(FadeSupportedOn("windows"));
  EXPECT_FALSE(FadeSupportedOn("offscreen"));
  EXPECT_FALSE(FadeSupportedOn("minimal"));
  EXPECT_FALSE(FadeSupportedOn("wayland"));
  EXPECT_FALSE(FadeSupportedOn(""));
}

}  // namespace
}  // namespace quarn::widgets
