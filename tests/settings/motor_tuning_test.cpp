// The tuning arithmetic: slider steps, the velocity limit, the engine's jog
// units, slider positions that survive a show and a read, saturation into
// 32 bits, and the pulse timing in clock ticks.
#include "settings/motor_tuning.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace quarn::settings {
namespace {

constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Fractions drop toward zero, so 1.99 gives 1 and -1.99 gives -1. 2147483646.9 still truncates to
// one below kMax, while values from 2147483647.0 up, infinity included, stop at kMax. NaN compares
// with neither bound and has to come out as 0.
TEST(MotorTuning, SaturateInt32TruncatesAndStaysInRange) {
  const struct {
    double in;
    int32_t out;
  } cases[] = {
      {0.0, 0},
      {1.99, 1},
      {-1.99, -1},
      {2147483646.9, 2147483646},
      {2147483647.0, kMax},
      {2147483648.0, kMax},
      {1e300, kMax},
      {-2147483648.0, kMin},
      {-2147483649.5, kMin},
      {-1e300, kMin},
      {kInf, kMax},
      {-kInf, kMin},
      {std::nan(""), 0},
  };
  for (const auto& c : cases) EXPECT_EQ(SaturateInt32(c.in), c.out) << c.in;
}

// Three inputs, then the expected results. With 1000 steps, velocity 2 and acceleration 4, the
// slider steps are 25 / 1000 = 0.025 and 125 / 1000 = 0.125. The jog speed is 1000 * 2 * 256 =
// 512000 and the jog acceleration 1000 * 4 / 100 = 40. The positions are 4 / 0.125 = 32 and 2 /
// 0.025 = 80.
struct RecalcCase {
  const char* label;
  double steps, velocity, acceleration;
  double velocityStep, accelerationStep, limitedVelocity;
  int32_t jogSpeed, jogAcceleration, accelerationPosition, velocityPosition;
};

TEST(MotorTuning, Recalculate) {
  const RecalcCase cases[] = {
      {"X with no stored settings", 1000, 2, 4, 0.025, 0.125, 2, 512000, 40, 32, 80},
      {"Y with no stored settings", 781, 2, 4, 25.0 / 781, 125.0 / 781, 2, 399872, 31, 24, 62},
      {"velocity above 25000 / steps is lowered; its slider at 1000", 1000, 30, 4, 0.025, 0.125, 25, 6400000, 40, 32,
       1000},
      {"the limit itself stands at 1000 where the division rounds low", 781, 100, 4, 25.0 / 781, 125.0 / 781,
       25000.0 / 781, 6400000, 31, 24, 1000},
      {"a whole multiple of the step keeps its position", 1000, 43 * 0.025, 4, 0.025, 0.125, 43 * 0.025, 275200, 40, 32,
       43},
      {"between multiples the position truncates", 1000, 0.049, 0.2, 0.025, 0.125, 0.049, 12544, 2, 1, 1},
      {"negative velocity passes through", 1000, -1, 4, 0.025, 0.125, -1, -256000, 40, 32, -40},
      {"acceleration beyond 32 bits saturates", 1000, 2, 1e300, 0.025, 0.125, 2, 512000, kMax, kMax, 80},
      {"steps beyond 32 bits saturate the acceleration", 1e12, 1e-8, 1e3, 2.5e-11, 1.25e-10, 1e-8, 2560000, kMax, kMax,
       400},
  };
  for (const RecalcCase& c : cases) {
    SCOPED_TRACE(c.label);
    const Recalculation r = Recalculate(c.steps, c.velocity, c.acceleration);
    // The doubles may differ by a few units in the last place, since the table works them out its
    // own way. The integers below must match exactly, which exposes a truncation that falls on the
    // wrong side.
    EXPECT_DOUBLE_EQ(r.velocityStep, c.velocityStep);
    EXPECT_DOUBLE_EQ(r.accelerationStep, c.accelerationStep);
    EXPECT_DOUBLE_EQ(r.velocity, c.limitedVelocity);
    EXPECT_EQ(r.jogSpeed, c.jogSpeed);
    EXPECT_EQ(r.jogAcceleration, c.jogAcceleration);
    EXPECT_EQ(r.accelerationPosition, c.accelerationPosition);
    EXPECT_EQ(r.velocityPosition, c.velocityPosition);
    // Multiplying the lowered velocity back by the steps can round to just above the limit, so the
    // bound has a tiny relative slack.
    EXPECT_LE(r.velocity * c.steps, kMaxStepRate * (1 + 1e-15));
  }
}

// A redraw sets the value from the slider's position and the next
// recalculation the position from the value: for every position and the
// default steps of all six axes, that must come back to the same position.
TEST(MotorTuning, EveryPositionSurvivesTheRoundTrip) {
  for (double steps : {1000.0, 781.0, 1782.4, 282.0, 442.0, 682.0, 1234.5678}) {
    // The ones are fillers: the two slider steps depend on the steps value alone.
    const Recalculation base = Recalculate(steps, 1, 1);
    for (int32_t p = kSliderMin; p <= kSliderMax; ++p) {
      // The product p * step is rounded, so dividing it back can land just under p, where bare
      // truncation would return p - 1. ASSERT stops at the first failing position instead of
      // reporting a long run of them.
      ASSERT_EQ(SliderPosition(p * base.velocityStep, base.velocityStep), p) << steps;
      ASSERT_EQ(SliderPosition(p * base.accelerationStep, base.accelerationStep), p) << steps;
    }
  }
}

TEST(MotorTuning, ValidTuningValues) {
  for (double v : {1e-300, 0.5, 1000.0}) EXPECT_TRUE(IsValidTuning(v)) << v;
  // Zero of either sign, negatives, infinities and NaN are refused; above, 1e-300 passes, so being
  // positive and finite is enough.
  for (double v : {0.0, -0.0, -1.0, kInf, -kInf, std::nan("")}) EXPECT_FALSE(IsValidTuning(v)) << v;
}

TEST(MotorTuning, PulseTimingInTicksAndMicroseconds) {
  // At this clock one microsecond is 1500 ticks, so 1499 ticks truncate to 0 and 22500 give 15.
  constexpr int64_t kClock = 1500000000;
  const struct {
    int32_t ticks;
    int64_t clock;
    int32_t micros;
  } toMicros[] = {
      {1000, kClock, 0},
      {500, kClock, 0},
      {1499, kClock, 0},
      {1500, kClock, 1},
      {21000, kClock, 14},
      {22500, kClock, 15},
      {-3000, kClock, -2},
      {kMax, kClock, 1431655},
      // No clock read yet: no division fault, no undefined conversion.
      {1000, 0, kMax},
      {-1000, 0, kMin},
      {0, 0, 0},
  };
  for (const auto& c : toMicros) EXPECT_EQ(MicrosFromTicks(c.ticks, c.clock), c.micros) << c.ticks << " @ " << c.clock;

  // The way back is micros * clock / 1000000: 14 microseconds at 3000000000 give 42000 ticks. The
  // last row would need 4000 ticks for each of kMax microseconds and therefore saturates.
  const struct {
    int32_t micros;
    int64_t clock;
    int32_t ticks;
  } toTicks[] = {
      {14, kClock, 21000},      {5, kClock, 7500},       {1, kClock, 1500},
      {0, kClock, 0},           {14, 3000000000, 42000},  // a clock beyond 32 bits
      {1, 999999, 0},                                     // truncated
      {kMax, 4000000000, kMax},
  };
  for (const auto& c : toTicks) EXPECT_EQ(TicksFromMicros(c.micros, c.clock), c.ticks) << c.micros << " @ " << c.clock;

  // The pulse is held within 1 to 14 and the direction time within 0 to 5, so 9 stays 9 as a pulse
  // but becomes 5 as a direction time.
  const struct {
    int32_t in, pulse, dir;
  } limits[] = {{-5, 1, 0}, {0, 1, 0}, {1, 1, 1}, {3, 3, 3}, {5, 5, 5}, {9, 9, 5}, {14, 14, 5}, {20, 14, 5}};
  for (const auto& c : limits) {
    EXPECT_EQ(LimitPulseMicros(c.in), c.pulse) << c.in;
    EXPECT_EQ(LimitDirMicros(c.in), c.dir) << c.in;
  }
}

}  // namespace
}  // namespace quarn::settings
