// The axis test's plain logic: the distances and speeds it takes, what 3322
// says, and a move followed on a block of our own as an engine would write it.
#include "settings/dialogs/axis_test.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>

namespace quarn::settings {
namespace {

namespace eb = engine;

// TestDistanceRange takes the steps in one unit of travel. TestSpeedFits is held to a range that
// is open at 0 and closed at the limit.
TEST(AxisTest, DistanceFromOneStepToTheFieldsLargestAndSpeedUpToTheLimit) {
  // At 1000 steps a unit, one step is 1 / 1000 = 0.001, and the top is the greatest int32_t,
  // 2147483647 / 1000 = 2147483.647, so a distance in range still fits a 32-bit step count.
  const DistanceRange mm = TestDistanceRange(1000);
  EXPECT_DOUBLE_EQ(mm.min, 0.001);
  EXPECT_DOUBLE_EQ(mm.max, 2147483.647);
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    const char* label;
    double speed, limit;
    bool fits;
  } rows[] = {
      {"a quarter of the limit", 0.5, 2, true},
      {"the limit itself", 2, 2, true},
      {"just above the limit", 2.0000001, 2, false},
      {"0", 0, 2, false},
      {"negative", -1, 2, false},
      {"NaN", std::nan(""), 2, false},
      {"infinite", inf, 2, false},
      {"no limit leaves nothing", 0.1, 0, false},
  };
  // NaN compares false with everything, so a test for "too fast" alone would let it through. A
  // limit of 0 refuses 0.1, as no speed is both above 0 and at most 0.
  for (const auto& row : rows) EXPECT_EQ(TestSpeedFits(row.speed, row.limit), row.fits) << row.label;
}

TEST(AxisTest, StepsMovedSaysWhatEndedTheMoveEarly) {
  const struct {
    const char* label;
    int64_t moved;
    int32_t asked;
    int axis;
    uint8_t reason;
    bool ended;
    const char* text;
  } rows[] = {
      {"running", 400, 1000, 0, eb::ext::kNotEarly, false, "Moved 400 of 1000 steps"},
      {"ran out", 1000, 1000, 0, eb::ext::kNotEarly, true, "Moved 1000 of 1000 steps"},
      {"Y's ++ limit", 250, 1000, 1, eb::ext::kPlusLimit, true, "Moved 250 of 1000 steps: ended by Limit Y ++"},
      {"C's -- limit", 3, 8, 5, eb::ext::kMinusLimit, true, "Moved 3 of 8 steps: ended by Limit C --"},
      {"a limit of no axis of ours", 3, 8, 6, eb::ext::kPlusLimit, true, "Moved 3 of 8 steps: ended by a ++ limit"},
      {"the e-stop", 0, 8, 2, eb::ext::kEstop, true, "Moved 0 of 8 steps: ended by the e-stop"},
      {"the travel", 5, 8, 2, eb::ext::kSoftLimit, true, "Moved 5 of 8 steps: ended by the end of travel"},
      {"the lease", 5, 8, 2, eb::ext::kLeaseLapsed, true, "Moved 5 of 8 steps: ended by the lease lapsing"},
      {"a reason no engine writes", 5, 8, 2, 200, true, "Moved 5 of 8 steps: ended by stop reason 200"},
  };
  // Axes count from 0, so 1 is Y and 5 is C; 6 is past the last letter and the text then names
  // only the direction. An unknown reason is printed as its number.
  for (const auto& row : rows)
    EXPECT_EQ(StepsMovedText(row.moved, row.asked, row.axis, row.reason, row.ended), row.text) << row.label;
}

TEST(AxisTest, AMoveEndsWhenTheEngineClearsItsRequest) {
  // The array alone promises only byte alignment, so alignas makes the start fit for the wider
  // fields. All bytes begin at 0, so no request is pending.
  alignas(8) std::array<uint8_t, eb::kEngineBlockSize> bytes{};
  const eb::EngineBlock b(bytes.data());
  AxisTestMove move;
  EXPECT_EQ(move.Text(), "") << "nothing before the first move";

  // Z from 100 minus: the moved count is the distance either way.
  b.SetI32(eb::AxisField(2, eb::axis::kPosition), 100);
  // This stale reason must not show while the request byte is 1: the running text below has no
  // "ended by".
  b.SetByte(eb::AxisExtField(2, eb::ext::kStopReason), eb::ext::kMinusLimit);  // the last motion's
  b.SetByte(eb::AxisExtField(2, eb::ext::kStepRequest), 1);
  // Axis 2 is asked for 500 steps from position 100, so at -150 the count is |-150 - 100| = 250.
  move.Start(2, 500, 100);
  b.SetI32(eb::AxisField(2, eb::axis::kPosition), -150);
  move.Update(b);
  EXPECT_TRUE(move.Running());
  EXPECT_EQ(move.Text(), "Moved 250 of 500 steps");

  // Reason and final position go in before the request is cleared, because the cleared request is
  // what makes Update take the move as finished. The count is then |-400 - 100| = 500.
  b.SetByte(eb::AxisExtField(2, eb::ext::kStopReason), eb::ext::kNotEarly);
  b.SetI32(eb::AxisField(2, eb::axis::kPosition), -400);
  b.SetByte(eb::AxisExtField(2, eb::ext::kStepRequest), 0);
  move.Update(b);
  EXPECT_FALSE(move.Running());
  EXPECT_EQ(move.Moved(), 500);
  EXPECT_EQ(move.Text(), "Moved 500 of 500 steps");
  // Ended: what the engine writes later is another motion's.
  b.SetI32(eb::AxisField(2, eb::axis::kPosition), 0);
  // Were the position still followed, this would give |0 - 100| = 100.
  move.Update(b);
  EXPECT_EQ(move.Text(), "Moved 500 of 500 steps");

  // Positions at both ends of 32 bits: no overflow in the count.
  b.SetI32(eb::AxisField(0, eb::axis::kPosition), std::numeric_limits<int32_t>::min());
  b.SetByte(eb::AxisExtField(0, eb::ext::kStepRequest), 1);
  // The same object starts again after an ended move. From 2147483647 to -2147483648 is 4294967295
  // steps, which int32_t cannot hold, so the subtraction must be done in 64 bits.
  move.Start(0, std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::max());
  move.Update(b);
  EXPECT_EQ(move.Moved(), (int64_t(1) << 32) - 1) << "|min - max|";
}

}  // namespace
}  // namespace quarn::settings
