// The simulated machine on a block in plain memory: heartbeat, jogs, the
// emergency hold, encoders and the output pins.
#include "driver/machine.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/engine_block.h"

namespace quarn::driver {
namespace {

namespace eb = quarn::engine;

constexpr int kX = 0, kY = 1, kZ = 2;
constexpr int32_t kStepsPerSecond = 256;  // one step per second in speed units

class MachineTest : public ::testing::Test {
 protected:
  MachineTest() : words_(eb::kEngineBlockSize / 8, 0), block_(reinterpret_cast<uint8_t*>(words_.data())) {}

  void AxisOn(int a, bool on = true) { block_.SetByte(eb::AxisField(a, eb::axis::kOn), on ? 1 : 0); }
  int32_t Position(int a) const { return block_.AxisPosition(a); }
  int32_t Speed(int a) const { return block_.I32(eb::AxisField(a, eb::axis::kDriver12)); }
  bool JogActive(int a) const { return block_.Byte(eb::AxisField(a, eb::axis::kJogActive)) != 0; }
  void Stop(int a) { block_.SetByte(eb::AxisField(a, eb::axis::kJogStop), 1); }
  // Runs `ms` milliseconds in steps of `stepMicros`.
  void Run(Machine& m, int ms, int stepMicros = 1000) {
    for (int64_t t = 0; t < int64_t(ms) * 1000; t += stepMicros) m.Step(stepMicros);
  }

  std::vector<uint64_t> words_;  // 8-byte aligned, like the shared region
  eb::EngineBlock block_;
};

TEST_F(MachineTest, HeartbeatIsNonZeroAfterEveryStepUnlessSwitchedOff) {
  Machine m(block_.data());
  for (int i = 0; i < 5; ++i) {
    block_.SetU32(eb::block::kHeartbeat, 0);  // what every emergency button does
    m.Step(0);
    EXPECT_NE(block_.Heartbeat(), 0u) << "step " << i;
  }
  block_.SetEmergency(true);  // a latched emergency does not stop the beat
  block_.SetU32(eb::block::kHeartbeat, 0);
  m.Step(2000);
  EXPECT_NE(block_.Heartbeat(), 0u);

  Machine silent(block_.data(), MachineOptions{.heartbeat = false});
  block_.SetU32(eb::block::kHeartbeat, 0);
  Run(silent, 50);
  EXPECT_EQ(block_.Heartbeat(), 0u);
}

struct JogCase {
  const char* name;
  int32_t speed, target, accel, dir;
  int32_t pulseWidthTicks, dirTicks;  // at the default 1500 MHz clock
  int ms;
  int32_t position, currentSpeed;
};

void PrintTo(const JogCase& c, std::ostream* os) { *os << c.name; }

class JogTable : public MachineTest, public ::testing::WithParamInterface<JogCase> {};

TEST_P(JogTable, PositionAndSpeedAfterRunning) {
  const JogCase& c = GetParam();
  block_.SetI32(eb::block::kPulseWidth, c.pulseWidthTicks);
  block_.SetI32(eb::block::kDirPulse, c.dirTicks);
  AxisOn(kY);
  Machine m(block_.data());
  block_.StartJog(kY, c.speed, c.target, c.accel, c.dir);
  Run(m, c.ms);
  EXPECT_EQ(Position(kY), c.position);
  EXPECT_EQ(Speed(kY), c.currentSpeed);
  EXPECT_TRUE(JogActive(kY));  // only a stop or an emergency ends a jog
  EXPECT_EQ(Position(kX), 0);
}

constexpr int32_t k1000 = 1000 * kStepsPerSecond;
constexpr int32_t kFast = 10000000;   // beyond one step per 40 us period
constexpr int32_t k40us = 1500 * 40;  // ticks of 40 us at 1500 MHz
constexpr int32_t k400us = 1500 * 400;

INSTANTIATE_TEST_SUITE_P(Machine, JogTable,
                         ::testing::Values(
                             // No acceleration: full speed at once; 1000 steps/s for 100 ms.
                             JogCase{"NoRampPlus", k1000, k1000, 0, 1, 0, 0, 100, 100, k1000},
                             JogCase{"NoRampMinus", k1000, k1000, 0, 0, 0, 0, 100, -100, k1000},
                             JogCase{"AnyNonZeroDirectionIsPlus", k1000, k1000, 0, 7, 0, 0, 100, 100, k1000},
                             // 256 per period: 1000 periods (40 ms) to full speed, 20 steps on the ramp, 60 after.
                             JogCase{"Ramp", k1000, k1000, 256, 1, 0, 0, 100, 80, k1000},
                             JogCase{"RampNotYetAtSpeed", k1000, k1000, 256, 1, 0, 0, 20, 5, 500 * 256},
                             // The commanded speed never passes the jog's target speed.
                             JogCase{"TargetLimitsCommand", 2 * k1000, k1000, 0, 1, 0, 0, 100, 100, k1000},
                             JogCase{"NegativeCommandStandsStill", -k1000, k1000, 0, 1, 0, 0, 100, 0, 0},
                             JogCase{"ZeroTargetStandsStill", k1000, 0, 0, 1, 0, 0, 100, 0, 0},
                             // One step per period at most: 25000 steps/s.
                             JogCase{"PeriodLimitsRate", kFast, kFast, 0, 1, 0, 0, 100, 2500, kFast},
                             // A 40 us pulse needs 80 us per step (high, then as long low).
                             JogCase{"PulseWidthLimitsRate", kFast, kFast, 0, 1, k40us, 0, 100, 1250, kFast},
                             JogCase{"ShortPulseNoLimit", kFast, kFast, 0, 1, 1000, 0, 100, 2500, kFast},
                             JogCase{"NegativePulseWidthNoLimit", kFast, kFast, 0, 1, -5, 0, 100, 2500, kFast},
                             // The direction is set 400 us (10 periods) before the first step.
                             JogCase{"DirectionSetupDelaysFirstStep", kFast, kFast, 0, 0, 0, k400us, 100, -2490, kFast},
                             JogCase{"LargestAccelerationNoOverflow", INT_MAX, INT_MAX, INT_MAX, 1, 0, 0, 10, 250,
                                     INT_MAX}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MachineTest, SmallStepsCarryTheirRemainder) {
  AxisOn(kX);
  Machine m(block_.data());
  block_.StartJog(kX, k1000, k1000, 0, 1);
  Run(m, 100, 7);  // 7 us is less than a period
  EXPECT_EQ(Position(kX), 100);
}

TEST_F(MachineTest, StopDeceleratesThenClearsJogActive) {
  AxisOn(kX);
  Machine m(block_.data());
  block_.StartJog(kX, k1000, k1000, 256, 1);
  Run(m, 100);
  ASSERT_EQ(Position(kX), 80);
  Stop(kX);
  Run(m, 20);  // half way down: still active, still moving
  EXPECT_TRUE(JogActive(kX));
  EXPECT_EQ(Speed(kX), 500 * 256);
  Run(m, 30);
  EXPECT_FALSE(JogActive(kX));
  EXPECT_EQ(Speed(kX), 0);
  const int32_t stopped = Position(kX);
  EXPECT_GE(stopped, 80 + 19);
  EXPECT_LE(stopped, 80 + 21);
  Run(m, 50);
  EXPECT_EQ(Position(kX), stopped);

  // The front end may start the next jog now: it runs from standstill.
  block_.StartJog(kX, k1000, k1000, 0, 0);
  Run(m, 100);
  EXPECT_EQ(Position(kX), stopped - 100);
}

TEST_F(MachineTest, JogsThatEndAtOnce) {
  struct Row {
    const char* name;
    bool axisOn, stopFirst;
    int32_t accel;
  };
  for (const Row& r : {Row{"AxisOff", false, false, 256}, Row{"StopBeforeFirstStep", true, true, 256},
                       Row{"StopWithoutAcceleration", true, false, 0}}) {
    SCOPED_TRACE(r.name);
    block_.SetI32(eb::AxisField(kZ, eb::axis::kPosition), 0);
    AxisOn(kZ, r.axisOn);
    Machine m(block_.data());
    block_.StartJog(kZ, k1000, k1000, r.accel, 1);
    if (r.stopFirst) Stop(kZ);
    if (!r.stopFirst && r.axisOn) {
      Run(m, 100);
      EXPECT_EQ(Position(kZ), 100);
      Stop(kZ);
    }
    const int32_t before = Position(kZ);
    m.Step(1000);
    EXPECT_FALSE(JogActive(kZ));
    EXPECT_EQ(Position(kZ), before);
  }
}

TEST_F(MachineTest, EmergencyFreezesAndDropsJogs) {
  AxisOn(kX);
  AxisOn(kY);
  Machine m(block_.data());
  block_.StartJog(kX, k1000, k1000, 0, 1);
  Run(m, 50);
  ASSERT_EQ(Position(kX), 50);

  block_.SetEmergency(true);
  m.Step(1000);
  EXPECT_FALSE(JogActive(kX));
  EXPECT_EQ(Speed(kX), 0);
  // A jog started while the emergency is latched is dropped as well.
  block_.StartJog(kY, k1000, k1000, 0, 1);
  Run(m, 50);
  EXPECT_FALSE(JogActive(kY));
  EXPECT_EQ(Position(kX), 50);
  EXPECT_EQ(Position(kY), 0);

  // Releasing the emergency starts nothing by itself.
  block_.SetEmergency(false);
  Run(m, 50);
  EXPECT_EQ(Position(kX), 50);
  EXPECT_EQ(Position(kY), 0);
  block_.StartJog(kY, k1000, k1000, 0, 1);
  Run(m, 50);
  EXPECT_EQ(Position(kY), 50);
}

TEST_F(MachineTest, HaltDropsEveryJog) {
  AxisOn(kX);
  AxisOn(kZ);
  Machine m(block_.data());
  block_.StartJog(kX, k1000, k1000, 0, 1);
  block_.StartJog(kZ, k1000, k1000, 0, 1);
  Run(m, 10);
  m.Halt();
  EXPECT_FALSE(JogActive(kX));
  EXPECT_FALSE(JogActive(kZ));
  Run(m, 10);
  EXPECT_EQ(Position(kX), 10);
  EXPECT_EQ(Position(kZ), 10);
}

TEST_F(MachineTest, ConfigurationLoadMidJogEndsItAndClearsThePosition) {
  AxisOn(kX);
  Machine m(block_.data());
  block_.StartJog(kX, k1000, k1000, 0, 1);
  Run(m, 50);
  // What a load does to the record while the engine runs.
  block_.SetI32(eb::AxisField(kX, eb::axis::kPosition), 0);
  block_.SetByte(eb::AxisField(kX, eb::axis::kJogActive), 0);
  block_.SetI32(eb::AxisField(kX, eb::axis::kDriver12), 0);
  Run(m, 50);
  EXPECT_EQ(Position(kX), 0);
  EXPECT_EQ(Speed(kX), 0);
}

TEST_F(MachineTest, EncodersFollowTheirAxes) {
  for (int a : {kX, kY, kZ}) AxisOn(a);
  block_.SetByte(eb::EncoderField(0, eb::encoder::kEnabled), 1);
  block_.SetByte(eb::EncoderField(2, eb::encoder::kEnabled), 1);  // encoder 1 stays disabled
  Machine m(block_.data());
  block_.StartJog(kX, k1000, k1000, 0, 1);
  block_.StartJog(kY, k1000, k1000, 0, 1);
  block_.StartJog(kZ, k1000, k1000, 0, 0);
  Run(m, 100);
  EXPECT_EQ(block_.EncoderAbs(0), 100);
  EXPECT_EQ(block_.EncoderInc(0), 100);
  EXPECT_EQ(block_.EncoderAbs(1), 0);
  EXPECT_EQ(block_.EncoderInc(1), 0);
  EXPECT_EQ(block_.EncoderAbs(2), -100);
  EXPECT_EQ(block_.EncoderInc(2), -100);

  // A preset or a zero from the front end is kept and counted on from.
  block_.SetI32(eb::EncoderField(0, eb::encoder::kAbs), 1000);
  block_.SetI32(eb::EncoderField(0, eb::encoder::kInc), 0);
  Run(m, 10);
  EXPECT_EQ(block_.EncoderAbs(0), 1010);
  EXPECT_EQ(block_.EncoderInc(0), 10);
}

TEST_F(MachineTest, PositionWrapsAtThirtyTwoBits) {
  AxisOn(kX);
  block_.SetI32(eb::AxisField(kX, eb::axis::kPosition), INT32_MAX - 4);
  Machine m(block_.data());
  block_.StartJog(kX, k1000, k1000, 0, 1);
  Run(m, 10);
  EXPECT_EQ(Position(kX), INT32_MIN + 5);
}

TEST_F(MachineTest, ElapsedTimeOutOfRangeIsBounded) {
  AxisOn(kX);
  Machine m(block_.data());
  block_.StartJog(kX, kFast, kFast, 0, 1);
  m.Step(-1000);
  EXPECT_EQ(Position(kX), 0);
  m.Step(INT64_MAX);  // a stalled loop catches up one second at most
  EXPECT_EQ(Position(kX), 25000);
  m.Step(INT64_MAX);
  EXPECT_EQ(Position(kX), 50000);
}

TEST(MachineTiming, TicksBecomePeriods) {
  struct Row {
    int64_t clockHz;
    int32_t pulseTicks, dirTicks;
    int64_t perStep, dirPeriods;
  };
  const Row rows[] = {
      {1500000000, 1000, 500, 1, 1},                      // the defaults: well under a period each
      {1500000000, 0, 0, 1, 0},                           // nothing set: no wait at all
      {1500000000, -1000, -500, 1, 0},                    // negative times count as none
      {1000000, 40, 40, 2, 1},                            // 1 MHz: ticks are microseconds
      {1000000, 41, 41, 3, 2},                            // a started period counts whole
      {1000000, INT32_MAX, INT32_MAX, 2500000, 2500000},  // bounded at 100 s
      {3000000000, 14 * 3000, 5 * 3000, 1, 1},            // the most the tuning dialog sets
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.clockHz << " Hz, " << r.pulseTicks << "/" << r.dirTicks);
    std::vector<uint64_t> words(eb::kEngineBlockSize / 8, 0);
    eb::EngineBlock b(reinterpret_cast<uint8_t*>(words.data()));
    b.SetI32(eb::block::kPulseWidth, r.pulseTicks);
    b.SetI32(eb::block::kDirPulse, r.dirTicks);
    Machine m(b.data(), MachineOptions{.clockHz = r.clockHz});
    EXPECT_EQ(m.PeriodsPerStep(), r.perStep);
    EXPECT_EQ(m.DirSetupPeriods(), r.dirPeriods);
  }
}

TEST(MachinePorts, OutputStatesReachTheirPins) {
  struct Output {
    int entry;
    uint8_t active, pin, port, neg, state;
  };
  struct Row {
    const char* name;
    bool port1On, port2On;
    std::vector<Output> outputs;
    uint32_t pins1, pins2;
  };
  const Row rows[] = {
      {"EnableOn", true, false, {{1, 1, 17, 1, 0, 1}}, 1u << 17, 0},
      {"EnableOff", true, false, {{1, 1, 17, 1, 0, 0}}, 0, 0},
      {"ActiveLowOff", true, false, {{1, 1, 17, 1, 1, 0}}, 1u << 17, 0},
      {"ActiveLowOn", true, false, {{1, 1, 17, 1, 1, 1}}, 0, 0},
      {"UnusedEntry", true, true, {{2, 0, 3, 1, 0, 1}}, 0, 0},
      {"PortTwo", true, true, {{7, 1, 1, 2, 0, 1}, {9, 1, 14, 2, 0, 1}}, 0, (1u << 1) | (1u << 14)},
      {"PortSwitchedOff", false, true, {{1, 1, 17, 1, 0, 1}}, 0, 0},
      // Settings are stored unchecked: pins and ports off the connector are left out.
      {"PinZero", true, true, {{1, 1, 0, 1, 0, 1}}, 0, 0},
      {"PinTooHigh", true, true, {{1, 1, 255, 1, 0, 1}, {2, 1, 26, 2, 0, 1}}, 0, 0},
      {"PortThree", true, true, {{1, 1, 5, 3, 0, 1}, {2, 1, 5, 0, 0, 1}}, 0, 0},
      {"HighestPin", true, true, {{3, 1, 25, 1, 0, 1}}, 1u << 25, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    std::vector<uint64_t> words(eb::kEngineBlockSize / 8, 0);
    eb::EngineBlock b(reinterpret_cast<uint8_t*>(words.data()));
    b.SetByte(eb::block::kPort1On, r.port1On);
    b.SetByte(eb::block::kPort2On, r.port2On);
    for (const Output& o : r.outputs) {
      b.SetByte(eb::OutputField(o.entry, eb::output::kActive), o.active);
      b.SetByte(eb::OutputField(o.entry, eb::output::kPin), o.pin);
      b.SetByte(eb::OutputField(o.entry, eb::output::kPort), o.port);
      b.SetByte(eb::OutputField(o.entry, eb::output::kNeg), o.neg);
      b.SetByte(eb::OutputField(o.entry, eb::output::kState), o.state);
    }
    Machine m(b.data());
    m.Step(1000);
    EXPECT_EQ(m.PortPins(1), r.pins1);
    EXPECT_EQ(m.PortPins(2), r.pins2);
    EXPECT_EQ(b.U32(eb::block::kWorkArea + kPortPinsOffset), r.pins1);
    EXPECT_EQ(b.U32(eb::block::kWorkArea + kPortPinsOffset + 4), r.pins2);
  }
}

TEST(MachinePorts, EmergencyClickSwitchesPinsOff) {
  std::vector<uint64_t> words(eb::kEngineBlockSize / 8, 0);
  eb::EngineBlock b(reinterpret_cast<uint8_t*>(words.data()));
  b.SetByte(eb::block::kPort1On, 1);
  for (int n = eb::output::kFirstEnable; n <= eb::output::kLastEnable; ++n) {
    b.SetByte(eb::OutputField(n, eb::output::kActive), 1);
    b.SetByte(eb::OutputField(n, eb::output::kPin), uint8_t(1 + n));  // pins 2 to 7
    b.SetByte(eb::OutputField(n, eb::output::kPort), 1);
    b.SetOutputState(n, true);  // released
  }
  Machine m(b.data());
  m.Step(1000);
  EXPECT_EQ(m.PortPins(1), 0xFCu);
  for (int n = 0; n < eb::output::kCount; ++n) b.SetOutputState(n, false);  // latched by a click
  m.Step(1000);
  EXPECT_EQ(m.PortPins(1), 0u);
  EXPECT_EQ(m.PortPins(0), 0u);
  EXPECT_EQ(m.PortPins(3), 0u);
}

// Faults that end a jog by themselves, each as a stop request would: ramped
// at the jog's acceleration (40 ms and about 20 steps from 1000 steps/s),
// jog active cleared, the reason in the axis's extension record.
struct EarlyEndCase {
  const char* name;
  bool lease;       // the host leases at all
  bool renew;       // and advances the lease every 50 ms
  bool hostGone;    // the host's connection closes at 100 ms
  bool stopAt100;   // the host's own stop request at 100 ms
  int activeUntil;  // ms: still running here
  int stoppedBy;    // ms: at rest here (0: never within the run)
  uint8_t reason;
};

void PrintTo(const EarlyEndCase& c, std::ostream* os) { *os << c.name; }

class EarlyEndTable : public MachineTest, public ::testing::WithParamInterface<EarlyEndCase> {};

TEST_P(EarlyEndTable, JogEndsWhenItShould) {
  const EarlyEndCase& c = GetParam();
  AxisOn(kX);
  Machine m(block_.data());
  uint32_t lease = c.lease ? 1 : 0;
  block_.SetU32(eb::ext::kLease, lease);
  block_.StartJog(kX, k1000, k1000, 256, 1);
  const auto reason = [&] { return block_.Byte(eb::AxisExtField(kX, eb::ext::kStopReason)); };
  int32_t atFault = 0;
  for (int ms = 1; ms <= 1000; ++ms) {
    if (c.renew && ms % 50 == 0) block_.SetU32(eb::ext::kLease, ++lease);
    if (ms == 100 && c.hostGone) m.HostGone();
    if (ms == 100 && c.stopAt100) Stop(kX);
    if (ms == 250) atFault = Position(kX);
    m.Step(1000);
    if (ms == 1) {
      EXPECT_EQ(block_.Byte(eb::AxisExtField(kX, eb::ext::kMotionState)), eb::ext::kJog);
    }
    if (ms == c.activeUntil) {
      ASSERT_TRUE(JogActive(kX)) << "at " << ms << " ms";
    }
    if (ms == c.stoppedBy) {
      ASSERT_FALSE(JogActive(kX)) << "at " << ms << " ms";
      EXPECT_EQ(reason(), c.reason);
      EXPECT_EQ(block_.Byte(eb::AxisExtField(kX, eb::ext::kMotionState)), eb::ext::kStill);
    }
  }
  if (c.stoppedBy == 0) {
    EXPECT_TRUE(JogActive(kX));
    EXPECT_EQ(reason(), eb::ext::kNotEarly);
  }
  if (std::string(c.name) == "LeaseFrozen") {
    EXPECT_LE(Position(kX) - atFault, 21) << "no longer than a release's ramp";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Machine, EarlyEndTable,
    ::testing::Values(
        // Hosts that write jog fields by hand: no lease, nothing ends the jog but its stop.
        EarlyEndCase{"NoLease", false, false, false, false, 999, 0, eb::ext::kNotEarly},
        EarlyEndCase{"LeaseRenewed", true, true, false, false, 999, 0, eb::ext::kNotEarly},
        // Unchanged from the start: lapses at 250 ms, at rest 40 ms later.
        EarlyEndCase{"LeaseFrozen", true, false, false, false, 249, 292, eb::ext::kLeaseLapsed},
        EarlyEndCase{"HostGone", true, true, true, false, 120, 142, eb::ext::kHostGone},
        EarlyEndCase{"HostGoneWithoutLease", false, false, true, false, 120, 142, eb::ext::kHostGone},
        // A lease that advances cannot hold a jog past its stop request.
        EarlyEndCase{"StopBeatsARenewedLease", true, true, false, true, 120, 142, eb::ext::kNotEarly}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MachineTest, AJogStartedOnALapsedLeaseEndsAtOnceAndAFreshOneRuns) {
  AxisOn(kY);
  Machine m(block_.data());
  block_.SetU32(eb::ext::kLease, 9);
  Run(m, 300);  // the lease stands: lapsed before anything moves
  block_.StartJog(kY, k1000, k1000, 256, 1);
  m.Step(1000);
  EXPECT_FALSE(JogActive(kY));
  EXPECT_EQ(Position(kY), 0);
  EXPECT_EQ(block_.Byte(eb::AxisExtField(kY, eb::ext::kStopReason)), eb::ext::kLeaseLapsed);

  block_.SetU32(eb::ext::kLease, 10);  // the host is back and presses again
  block_.StartJog(kY, k1000, k1000, 256, 1);
  Run(m, 100);
  EXPECT_TRUE(JogActive(kY));
  EXPECT_EQ(block_.Byte(eb::AxisExtField(kY, eb::ext::kStopReason)), eb::ext::kNotEarly) << "cleared at the start";
  EXPECT_EQ(block_.U32(eb::ext::kEngineKind), eb::ext::kKindSimulation);
}

// Step moves: exactly the asked steps, ending at rest, whatever the speeds.
struct StepMoveCase {
  const char* name;
  int32_t distance, target, accel, dir;
  int ms;  // enough to finish
  int32_t position;
};

void PrintTo(const StepMoveCase& c, std::ostream* os) { *os << c.name; }

class StepMoveTable : public MachineTest, public ::testing::WithParamInterface<StepMoveCase> {
 protected:
  void Ask(int a, int32_t distance, int32_t target, int32_t accel, int32_t dir) {
    block_.SetI32(eb::AxisField(a, eb::axis::kJogSpeed), target);
    block_.SetI32(eb::AxisField(a, eb::axis::kJogTarget), target);
    block_.SetI32(eb::AxisField(a, eb::axis::kJogAccel), accel);
    block_.SetI32(eb::AxisField(a, eb::axis::kJogDir), dir);
    block_.SetByte(eb::AxisField(a, eb::axis::kJogStop), 0);
    block_.SetI32(eb::AxisExtField(a, eb::ext::kStepDistance), distance);
    eb::Store<uint8_t>(block_.data(), eb::AxisExtField(a, eb::ext::kStepRequest), 1, std::memory_order_release);
  }
  bool Requested(int a) const { return block_.Byte(eb::AxisExtField(a, eb::ext::kStepRequest)) != 0; }
};

TEST_P(StepMoveTable, MakesExactlyTheAskedStepsAndEndsAtRest) {
  const StepMoveCase& c = GetParam();
  AxisOn(kZ);
  Machine m(block_.data());
  Ask(kZ, c.distance, c.target, c.accel, c.dir);
  m.Step(1000);
  if (c.position > 1 || c.position < -1) {
    EXPECT_EQ(block_.Byte(eb::AxisExtField(kZ, eb::ext::kMotionState)), eb::ext::kStepMove);
  }
  Run(m, c.ms);
  EXPECT_EQ(Position(kZ), c.position);
  EXPECT_FALSE(Requested(kZ)) << "the engine clears the request when the move is done";
  EXPECT_EQ(Speed(kZ), 0);
  EXPECT_FALSE(JogActive(kZ)) << "a step move is not a jog";
  EXPECT_EQ(block_.Byte(eb::AxisExtField(kZ, eb::ext::kMotionState)), eb::ext::kStill);
  Run(m, 200);
  EXPECT_EQ(Position(kZ), c.position) << "at rest";
}

INSTANTIATE_TEST_SUITE_P(
    Machine, StepMoveTable,
    ::testing::Values(StepMoveCase{"OneStep", 1, k1000, 256, 1, 100, 1},
                      // 1000 steps/s reached after 20 steps; 960 steps at speed and 20 braking: about 1.04 s.
                      StepMoveCase{"RampUpCruiseBrake", 1000, k1000, 256, 1, 1500, 1000},
                      StepMoveCase{"Minus", 1000, k1000, 256, 0, 1500, -1000},
                      // Too short to reach the target speed: up and straight down again.
                      StepMoveCase{"Triangle", 10, k1000, 256, 1, 500, 10},
                      StepMoveCase{"NoRamp", 250, k1000, 0, 1, 400, 250},
                      // A slow ramp (25 steps/s^2 per period): the crawl still brings the last step in.
                      StepMoveCase{"GentleRamp", 37, k1000, 1, 1, 4000, 37},
                      StepMoveCase{"FastestRate", 5000, kFast, kFast, 1, 400, 5000},
                      // Nothing to do: no steps, or no speed to make them at.
                      StepMoveCase{"ZeroDistance", 0, k1000, 256, 1, 100, 0},
                      StepMoveCase{"NegativeDistance", -5, k1000, 256, 1, 100, 0},
                      StepMoveCase{"ZeroTarget", 100, 0, 256, 1, 100, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(StepMoveTable, EndsEarlyOnAStopTheEstopTheLeaseAndRefusesAJogMeanwhile) {
  struct Case {
    const char* what;
    std::function<void(Machine&)> fault;
    uint8_t reason;
  } cases[] = {
      {"stop request", [&](Machine&) { Stop(kZ); }, eb::ext::kNotEarly},
      {"e-stop", [&](Machine&) { block_.SetEmergency(true); }, eb::ext::kEstop},
      {"host gone", [&](Machine& m) { m.HostGone(); }, eb::ext::kHostGone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AxisOn(kZ);
    block_.SetEmergency(false);
    block_.SetI32(eb::AxisField(kZ, eb::axis::kPosition), 0);
    Machine m(block_.data());
    Ask(kZ, 100000, k1000, 256, 1);
    Run(m, 100);
    // A jog on the moving axis is refused: its start byte cleared, the move goes on.
    block_.StartJog(kZ, k1000, k1000, 256, 0);
    m.Step(1000);
    EXPECT_FALSE(JogActive(kZ));
    EXPECT_TRUE(Requested(kZ));
    c.fault(m);
    Run(m, 100);
    EXPECT_FALSE(Requested(kZ));
    EXPECT_EQ(block_.Byte(eb::AxisExtField(kZ, eb::ext::kStopReason)), c.reason);
    EXPECT_LT(Position(kZ), 200) << "far short of the asked steps";
  }
  // A move asked while a jog runs is refused at once.
  block_.SetEmergency(false);
  Machine m(block_.data());
  block_.StartJog(kZ, k1000, k1000, 256, 1);
  m.Step(1000);
  Ask(kZ, 10, k1000, 256, 1);
  m.Step(1000);
  EXPECT_FALSE(Requested(kZ));
  EXPECT_TRUE(JogActive(kZ));
}

// The simulated machine's switches and inputs: X's limits at -1000 and
// 2000 steps, wired as the input pins page wires them (port 1, active high),
// the limits override on pin 12 and the e-stop input on pin 15.
class SwitchTest : public MachineTest {
 protected:
  SwitchTest() {
    Wire(0, 1, 10);   // X limit ++
    Wire(1, 1, 11);   // X limit --
    Wire(24, 1, 12);  // limits override
    Wire(25, 1, 15);  // emergency
    AxisOn(kX);
    options_.switches.limits[0] = SimSwitches::Limits{-1000, 2000};
    options_.inputs = &inputs_;
  }
  void Wire(int entry, int port, int pin, bool negated = false) {
    block_.SetByte(eb::InputField(entry, eb::input::kActive), 1);
    block_.SetByte(eb::InputField(entry, eb::input::kPort), uint8_t(port));
    block_.SetByte(eb::InputField(entry, eb::input::kPin), uint8_t(pin));
    block_.SetByte(eb::InputField(entry, eb::input::kNeg), negated ? 1 : 0);
  }
  uint8_t Level(int entry) const { return block_.Byte(eb::InputField(entry, eb::input::kDriver8)); }
  uint8_t Reason() const { return block_.Byte(eb::AxisExtField(kX, eb::ext::kStopReason)); }
  void Jog(int dir) { block_.StartJog(kX, kFast, kFast, 0, dir); }

  MachineOptions options_;
  SimInputs inputs_;
};

TEST_F(SwitchTest, AJogStopsOnTheSwitchLatchesAndBacksOffButGoesNoFurther) {
  Machine m(block_.data(), options_);
  m.Step(1000);
  EXPECT_EQ(Level(0), 0) << "every simulated input idles inactive";
  EXPECT_EQ(block_.U32(eb::ext::kEngineFlags) & eb::ext::kFlagLimitActive, 0u);
  Jog(1);
  Run(m, 200);  // 25000 steps/s: far enough to pass the switch, were it not there
  EXPECT_EQ(Position(kX), 2000) << "at the switch, not a period later";
  EXPECT_FALSE(JogActive(kX));
  EXPECT_EQ(Reason(), eb::ext::kPlusLimit);
  EXPECT_TRUE(block_.Emergency()) << "driven onto the switch";
  EXPECT_EQ(Level(0), 1);
  EXPECT_NE(block_.U32(eb::ext::kEngineFlags) & eb::ext::kFlagLimitActive, 0u);

  // Released on the switch: no new latch, "++" ends at once, "--" backs off.
  block_.SetEmergency(false);
  Jog(1);
  Run(m, 10);
  EXPECT_FALSE(JogActive(kX));
  EXPECT_EQ(Position(kX), 2000);
  EXPECT_FALSE(block_.Emergency());
  Jog(0);
  Run(m, 10);
  EXPECT_TRUE(JogActive(kX));
  EXPECT_LT(Position(kX), 2000);
  EXPECT_EQ(Level(0), 0) << "off the switch";
  Stop(kX);
  Run(m, 10);

  // A configuration load sets the position to 0; the switch stays where the machine has it.
  block_.SetI32(eb::AxisField(kX, eb::axis::kPosition), 0);
  const int32_t before = Position(kX);
  Jog(1);
  Run(m, 200);
  EXPECT_LE(Position(kX) - before, 300) << "stopped at the same switch";
}

TEST_F(SwitchTest, TheOverrideSilencesTheLatchOnlyAndTheEstopInputHoldsTheFlag) {
  Machine m(block_.data(), options_);
  inputs_.SetSignal(24, true);
  Jog(0);
  Run(m, 200);
  EXPECT_EQ(Position(kX), -1000);
  EXPECT_EQ(Reason(), eb::ext::kMinusLimit) << "the override lets no jog pass";
  EXPECT_FALSE(block_.Emergency()) << "but silences the latch";

  // The mushroom pressed: latched, and a release is undone at the next period.
  inputs_.SetSignal(25, true);
  m.Step(1000);
  EXPECT_TRUE(block_.Emergency());
  EXPECT_NE(block_.U32(eb::ext::kEngineFlags) & eb::ext::kFlagEstopInput, 0u);
  block_.SetEmergency(false);
  m.Step(1000);
  EXPECT_TRUE(block_.Emergency());
  inputs_.SetSignal(25, std::nullopt);
  block_.SetEmergency(false);
  m.Step(1000);
  EXPECT_FALSE(block_.Emergency());
  EXPECT_EQ(block_.U32(eb::ext::kEngineFlags) & eb::ext::kFlagEstopInput, 0u);
}

TEST_F(SwitchTest, PolarityAndRawPinsDecideTheLevels) {
  Wire(0, 1, 10, /*negated=*/true);
  Machine m(block_.data(), options_);
  m.Step(1000);
  EXPECT_EQ(Level(0), 0) << "an active-low input idles high: inactive";
  inputs_.SetPin(1, 10, false);  // the wire pulled low: active
  m.Step(1000);
  EXPECT_EQ(Level(0), 1);
  Jog(1);
  m.Step(1000);
  EXPECT_FALSE(JogActive(kX)) << "toward an active limit: ended at once";
  EXPECT_EQ(Position(kX), 0);
  inputs_.SetPin(1, 10, std::nullopt);
  // Both limits in series on one pin: tripped moving "--", only "--" is refused.
  Wire(0, 1, 11);
  Jog(0);
  Run(m, 200);
  EXPECT_EQ(Position(kX), -1000);
  EXPECT_EQ(Level(0), 1) << "the same pin reads as both";
  block_.SetEmergency(false);
  Jog(1);
  Run(m, 10);
  EXPECT_TRUE(JogActive(kX)) << "backs off the way it came";
}

}  // namespace
}  // namespace quarn::driver
