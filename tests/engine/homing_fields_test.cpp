// The homing fields of the axis extension records that the control writes
// after each load: the conversions to steps and jog speed units, and that
// both loads (the engine's first and the configuration method's) leave them.
#include "engine/homing_fields.h"

#include <array>
#include <memory>

#include <gtest/gtest.h>

#include "engine/engine_lifecycle.h"
#include "settings/memory_settings.h"
#include "settings/motor_tuning.h"

namespace quarn::engine {
namespace {

using settings::MemorySettings;

TEST(HomingFields, UnitsToSteps) {
  const struct {
    double units, steps;
    int32_t want;
  } cases[] = {
      {20000, 1000, 20'000'000}, {-0.0004, 1000, 0},       {0.0006, 1000, 1}, {-0.0006, 1000, -1},
      {1e12, 1000, INT32_MAX},   {-1e12, 1000, INT32_MIN}, {12.5, 781, 9763}, {0, 1000, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(UnitsToSteps(c.units, c.steps), c.want) << c.units << " x " << c.steps;
}

// Starts each test with a block full of 0xA5, so a field that was written with 0 can be told from
// one that was never touched. block_ works directly on mem_, which must therefore be declared
// first and live as long.
class HomingFieldsTest : public ::testing::Test {
 protected:
  HomingFieldsTest() { mem_.fill(0xA5); }
  int32_t I32(int a, size_t field) const { return block_.I32(AxisExtField(a, field)); }
  uint8_t Byte(int a, size_t field) const { return block_.Byte(AxisExtField(a, field)); }

  alignas(8) std::array<uint8_t, kEngineBlockSize> mem_;
  EngineBlock block_{mem_.data()};
  MemorySettings settings_;
};

TEST_F(HomingFieldsTest, EveryAxisFromItsSettings) {
  settings_.WriteString("Steps[0]", "1000.");
  settings_.WriteString("Vel[0]", "8.");
  settings_.WriteString("TravelMin[0]", "-1.");
  settings_.WriteString("TravelMax[0]", "20.");
  settings_.WriteString("HomePos[0]", "-0.5");
  settings_.WriteString("HomeSearchVel[0]", "3.");
  settings_.WriteInt("HomeDir[0]", 1);
  settings_.WriteString("Steps[2]", "200.");
  settings_.WriteString("HomePos[2]", "1.25");
  WriteHomingFields(settings_, block_);

  EXPECT_EQ(I32(0, ext::kSoftMin), -1000);
  EXPECT_EQ(I32(0, ext::kSoftMax), 20000);
  EXPECT_EQ(I32(0, ext::kHomePosition), -500);
  // The expected speeds go through JogSpeed too, so these lines pin the steps and velocity handed
  // to it, not its own formula.
  EXPECT_EQ(I32(0, ext::kHomeSearchVel), settings::JogSpeed(1000, 3));
  EXPECT_EQ(I32(0, ext::kHomeLatchVel), settings::JogSpeed(1000, 0.4));  // a twentieth of 8
  EXPECT_EQ(Byte(0, ext::kHomeDir), 1);
  // Defaults: no travel, home at 0, "--", speeds from Vel's default of 2.
  EXPECT_EQ(I32(2, ext::kSoftMin), 0);
  EXPECT_EQ(I32(2, ext::kSoftMax), 0);
  EXPECT_EQ(I32(2, ext::kHomePosition), 250);
  // With Vel at 2, the search speed of 0.5 is a quarter of it and the latch speed of 0.1 a
  // twentieth.
  EXPECT_EQ(I32(2, ext::kHomeSearchVel), settings::JogSpeed(200, 0.5));
  EXPECT_EQ(I32(2, ext::kHomeLatchVel), settings::JogSpeed(200, 0.1));
  EXPECT_EQ(Byte(2, ext::kHomeDir), 0);
  // Axes without any settings must get a usable speed as well. The fill pattern is negative as an
  // int32_t, so a skipped axis fails here too.
  for (int a = 0; a < 6; ++a) EXPECT_GT(I32(a, ext::kHomeSearchVel), 0) << a;
  // The spindle's record and the engine's fields stay as they were.
  EXPECT_EQ(block_.I32(AxisExtField(6, ext::kSoftMin)), int32_t(0xA5A5A5A5));
  EXPECT_EQ(Byte(0, ext::kHomed), 0xA5);
  EXPECT_EQ(Byte(0, ext::kHomeRequest), 0xA5);
  // The active memory follows the active set, 1 by default.
  EXPECT_EQ(block_.I32(AxisField(0, axis::kActiveMemory)), 0);
}

TEST_F(HomingFieldsTest, TheConfigurationMethodsLoadWritesThem) {
  std::array<uint8_t, kTimeFillSize> fill{};
  device::Overlapped record{};
  std::unique_ptr<device::Event> event;
  int64_t clock = 1'000'000'000;
  int32_t units = 0;
  double cal[3] = {};
  EngineLink link{record, event, block_, fill.data(), clock, units, cal};
  EngineServices services{settings_, nullptr, nullptr, {}};
  settings_.WriteString("TravelMax[1]", "3.");
  ConfigEngine(link, services);
  EXPECT_EQ(I32(1, ext::kSoftMax), 2343);  // 3 x Y's default 781
  // TravelMin is not stored, so this 0 was written by the load; an untouched field would still
  // hold the fill pattern.
  EXPECT_EQ(I32(1, ext::kSoftMin), 0);
  EXPECT_EQ(I32(1, ext::kHomeSearchVel), settings::JogSpeed(781, 0.5));
}

// The bound is one and a half times the distance between the travel limits, in steps: from -1 to
// 20 is 21 units, and 21 x 1.5 x 1000 = 31500. Equal limits give no distance, so a fixed length
// chosen by Units takes its place.
TEST(HomingFields, SearchBound) {
  const struct {
    const char* label;
    const char* min;
    const char* max;
    int32_t units;
    int32_t want;
  } cases[] = {
      {"1.5 x the travel", "-1.", "20.", 0, 31500},
      {"a travel with only a maximum", "0", "10.", 0, 15000},
      {"no travel in millimetres: 1000 mm", "0", "0", 0, 1'000'000},
      {"no travel in inches: 40 in", "0", "0", 1, 40'000},
      {"a minimum above the maximum still bounds", "10.", "-10.", 0, 30000},
      {"a huge travel saturates", "-1e300", "1e300", 0, INT32_MAX},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    MemorySettings s;
    s.WriteString("Steps[0]", "1000.");
    s.WriteString("TravelMin[0]", c.min);
    s.WriteString("TravelMax[0]", c.max);
    s.WriteInt("Units", c.units);
    EXPECT_EQ(HomeSearchBound(s, 0), c.want);
  }
}

// The memory is the position less the value in steps, so that position minus memory shows the
// value: 15000 - 10 x 1000 = 5000. The difference saturates at the int32_t limits.
TEST(HomingFields, TouchOffMemory) {
  const struct {
    int32_t position;
    double value, steps;
    int32_t want;
  } cases[] = {
      {15000, 10, 1000, 5000}, {15000, 0, 1000, 15000},           {-500, -2.5, 200, 0},
      {0, 0.00049, 1000, 0},   {INT32_MIN, 1e9, 1000, INT32_MIN}, {INT32_MAX, -1e9, 1000, INT32_MAX},
  };
  for (const auto& c : cases)
    EXPECT_EQ(TouchOffMemory(c.position, c.value, c.steps), c.want) << c.position << " reads " << c.value;
}

TEST_F(HomingFieldsTest, OffsetMemoriesFromTheStoredSets) {
  settings_.WriteString("Steps[1]", "100.");
  settings_.WriteString("Offset1[1]", "2.5");
  settings_.WriteString("Offset4[1]", "-0.125");
  settings_.WriteString("Offset6[1]", "nonsense");
  settings_.WriteInt("OffsetSet", 4);
  WriteOffsetMemories(settings_, block_, 1);
  // Set n lands in memory n - 1: 2.5 x 100 = 250 for set 1, and -12.5 rounds to -13 for set 4.
  // Absent sets and unreadable text are written as 0.
  const int32_t want[6] = {250, 0, 0, -13, 0, 0};
  for (int n = 0; n < 6; ++n) EXPECT_EQ(block_.I32(AxisMemory(1, n)), want[n]) << n;
  EXPECT_EQ(block_.I32(AxisField(1, axis::kActiveMemory)), 3);
  // Other axes and numbers outside X to C touch nothing.
  EXPECT_EQ(block_.I32(AxisMemory(0, 0)), int32_t(0xA5A5A5A5));
  // Comparing the whole block also catches a write that a bad axis number would send into some
  // other record.
  const std::array<uint8_t, kEngineBlockSize> before = mem_;
  for (int a : {-1, 6, 1000}) WriteOffsetMemories(settings_, block_, a);
  EXPECT_TRUE(before == mem_);
}

}  // namespace
}  // namespace quarn::engine
