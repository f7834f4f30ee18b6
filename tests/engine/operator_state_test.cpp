// The state word, axis readings, step-move lengths and jog fields an
// operator program reads and moves with, on a block of our own filled with what an engine would report.
#include "engine/operator_state.h"

#include <array>
#include <cmath>
#include <functional>
#include <limits>

#include <gtest/gtest.h>

namespace quarn::engine {
namespace {

// A plain struct and not a gtest fixture, so a test can make a new block inside its row loop.
// EachBitFromItsSource does that for each row, while AxisReading keeps one block for its whole
// table.
struct BlockFixture {
  // EngineBlock works on the bytes in place, so each call gives another view of the same memory:
  // what one view writes, the next one reads.
  EngineBlock Block() { return EngineBlock(bytes.data()); }
  // The braces zero the block, and rows that write nothing depend on it: with the configured facts
  // an untouched block must give state 0.
  alignas(8) std::array<uint8_t, kEngineBlockSize> bytes{};
};

// The whole word is compared, so a bit set without cause fails a row just as a missing one does.
// The rows also fix which bits depend on each other: the same silent heartbeat gives 0 before the
// start and kStateStarted | kStateLost after it.
TEST(EngineState, EachBitFromItsSource) {
  // In order: started, heartbeat silent, configured. These facts are passed beside the block, and
  // the default of all false yields kStateUnconfigured.
  const EngineStateFacts configured{false, false, true};
  const struct {
    const char* label;
    // Plays the engine's part by writing into the row's block before the state is read from it.
    std::function<void(const EngineBlock&)> engine;
    EngineStateFacts facts;
    int32_t expected;
  } rows[] = {
      {"nothing known, never configured", [](const EngineBlock&) {}, {}, kStateUnconfigured},
      {"configured and idle", [](const EngineBlock&) {}, configured, 0},
      {"started", [](const EngineBlock&) {}, {true, false, true}, kStateStarted},
      {"a silent heartbeat is lost only once started", [](const EngineBlock&) {}, {false, true, true}, 0},
      {"started and silent", [](const EngineBlock&) {}, {true, true, true}, kStateStarted | kStateLost},
      {"the emergency flag", [](const EngineBlock& b) { b.SetEmergency(true); }, configured, kStateEstopLatched},
      {"a jog on C", [](const EngineBlock& b) { b.SetByte(AxisField(5, axis::kJogActive), 1); }, configured,
       kStateMotion},
      {"a step move requested on Z", [](const EngineBlock& b) { b.SetByte(AxisExtField(2, ext::kStepRequest), 1); },
       configured, kStateMotion},
      {"the engine reports homing motion on Y",
       [](const EngineBlock& b) { b.SetByte(AxisExtField(1, ext::kMotionState), ext::kHomingSearch); }, configured,
       kStateMotion},
      {"the spindle's jog byte is no axis motion",
       [](const EngineBlock& b) { b.SetByte(AxisField(axis::kSpindle, axis::kJogActive), 1); }, configured, 0},
      {"a limit", [](const EngineBlock& b) { b.SetU32(ext::kEngineFlags, ext::kFlagLimitActive); }, configured,
       kStateLimit},
      {"the e-stop input", [](const EngineBlock& b) { b.SetU32(ext::kEngineFlags, ext::kFlagEstopInput); }, configured,
       kStateEstopInput},
      {"homing", [](const EngineBlock& b) { b.SetU32(ext::kEngineFlags, ext::kFlagHoming); }, configured, kStateHoming},
      {"quarn-engine", [](const EngineBlock& b) { b.SetU32(ext::kEngineKind, ext::kKindSimulation); }, configured,
       kStateSimulation},
      {"quarn-hal on sim_parport", [](const EngineBlock& b) { b.SetU32(ext::kEngineKind, ext::kKindHalSim); },
       configured, kStateSimulation},
      {"quarn-hal on a real port", [](const EngineBlock& b) { b.SetU32(ext::kEngineKind, ext::kKindHalReal); },
       configured, 0},
      {"an unknown kind", [](const EngineBlock& b) { b.SetU32(ext::kEngineKind, 99); }, configured, 0},
      {"a homing that found no switch",
       [](const EngineBlock& b) { b.SetByte(AxisExtField(3, ext::kStopReason), ext::kHomeNotFound); }, configured,
       kStateHomeNotFound},
      {"another early end is no homing fault",
       [](const EngineBlock& b) { b.SetByte(AxisExtField(3, ext::kStopReason), ext::kPlusLimit); }, configured, 0},
  };
  // A new block per row keeps one row's flags out of the next row's word.
  for (const auto& row : rows) {
    BlockFixture f;
    row.engine(f.Block());
    EXPECT_EQ(EngineStateOf(f.Block(), row.facts), row.expected) << row.label;
  }
}

// The reading is position less active memory, divided by steps per unit: (2500 - 500) / 1000 =
// 2.0. A memory number out of range drops only the subtraction and gives 2.5, while a bad axis or
// unusable steps give 0 altogether.
TEST(AxisReading, PositionLessTheActiveMemoryInUnits) {
  BlockFixture f;
  const EngineBlock b = f.Block();
  // Only axis 1 gets a position, and only its memory 2 gets a value, so memory 0 subtracts the
  // zero the block started with.
  b.SetI32(AxisField(1, axis::kPosition), 2500);
  b.SetI32(AxisMemory(1, 2), 500);
  const struct {
    const char* label;
    int32_t active;
    int32_t axis;
    double steps;
    double expected;
  } rows[] = {
      {"memory 0 holds 0", 0, 1, 1000, 2.5},
      {"memory 2 subtracted", 2, 1, 1000, 2.0},
      {"an inch axis of 2000 steps", 2, 1, 2000, 1.0},
      {"a memory number past the record subtracts nothing", 6, 1, 1000, 2.5},
      {"a negative memory number subtracts nothing", -1, 1, 1000, 2.5},
      {"no steps per unit", 0, 1, 0, 0},
      {"NaN steps per unit", 0, 1, std::nan(""), 0},
      {"the spindle is no axis", 0, 6, 1000, 0},
      {"below X", 0, -1, 1000, 0},
  };
  for (const auto& row : rows) {
    // Written to axis 1 even in the rows that read axis 6 or -1. The block is shared by the table,
    // so each row has to replace the number the row before it left.
    b.SetI32(AxisField(1, axis::kActiveMemory), row.active);
    // A NaN result would fail here, so the NaN row really demands a 0.
    EXPECT_DOUBLE_EQ(AxisReading(b, row.axis, row.steps), row.expected) << row.label;
  }
}

// Distance times steps is rounded to the nearest whole step and must land between 1 and
// 2147483647. The last row gives 2147483.648 x 1000 = 2147483648, one more than an int32_t holds.
TEST(StepMoveSteps, RoundedToWholeStepsAndRefusedOutsideTheField) {
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    const char* label;
    double distance, steps;
    // An empty optional means refused and differs from a 0: 0.0001 x 2000 = 0.2 rounds to no step
    // at all and is refused.
    std::optional<int32_t> expected;
  } rows[] = {
      {"0.1 mm of 1000 steps", 0.1, 1000, 100},
      {"0.001 mm of 1000 steps", 0.001, 1000, 1},
      {"0.0001 in of 2000 steps rounds 0.2 to nothing", 0.0001, 2000, std::nullopt},
      {"0.0003 in of 2000 steps rounds 0.6 up", 0.0003, 2000, 1},
      {"0.1 mm of 833.333 steps: 83.3333 rounds down", 0.1, 833.333, 83},
      {"half a step rounds away from zero", 0.0005, 1000, 1},
      {"zero distance", 0, 1000, std::nullopt},
      {"negative distance: the direction says which way", -0.1, 1000, std::nullopt},
      {"NaN distance", std::nan(""), 1000, std::nullopt},
      {"infinite distance", inf, 1000, std::nullopt},
      {"the largest distance field", 2147483.647, 1000, 2147483647},
      {"one step past the field", 2147483.648, 1000, std::nullopt},
  };
  for (const auto& row : rows) EXPECT_EQ(StepMoveSteps(row.distance, row.steps), row.expected) << row.label;
}

TEST(JogFieldsAt, TheTuningDialogsFullSpeedTimesTheFraction) {
  // X's defaults: 1000 steps, 2 units/s, 4 units/s2. Full speed
  // 1000 x 2 x 256 = 512000, acceleration 1000 x 4 x 256 / 25000 = 40.96 -> 40.
  const settings::MotorSettings x{1000, 2, 4};
  // Speed is rounded but acceleration is cut off: 781 x 4 x 256 / 25000 = 31.99 gives 31, while
  // 119961.6 gives 119962.
  const struct {
    const char* label;
    settings::MotorSettings motor;
    int32_t direction;
    // Held to 0 to 1, with NaN taken as 0. It scales the speed only, so the quarter row keeps the
    // acceleration of 40.
    double fraction;
    // Direction, speed, acceleration, target; the target equals the speed in each row.
    JogStart expected;
  } rows[] = {
      {"full speed plus", x, 1, 1.0, {1, 512000, 40, 512000}},
      {"a quarter minus", x, 0, 0.25, {0, 128000, 40, 128000}},
      {"781 steps x 2 x 256 = 399872, x 0.3 = 119961.6 rounds up", {781, 2, 4}, 1, 0.3, {1, 119962, 31, 119962}},
      {"100 units/s on 1000 steps is limited to 25", {1000, 100, 4}, 1, 1.0, {1, 6400000, 40, 6400000}},
      {"a fraction above 1 is full speed", x, 1, 1.5, {1, 512000, 40, 512000}},
      {"a negative fraction is no speed", x, 1, -0.5, {1, 0, 40, 0}},
      {"NaN is no speed", x, 1, std::nan(""), {1, 0, 40, 0}},
  };
  for (const auto& row : rows) {
    // Compared field by field, so a failure names the field that differs.
    const JogStart got = JogFieldsAt(row.motor, row.direction, row.fraction);
    EXPECT_EQ(got.direction, row.expected.direction) << row.label;
    EXPECT_EQ(got.speed, row.expected.speed) << row.label;
    EXPECT_EQ(got.acceleration, row.expected.acceleration) << row.label;
    EXPECT_EQ(got.target, row.expected.target) << row.label;
  }
}

}  // namespace
}  // namespace quarn::engine
