// quarn-hal's bridge between the engine block and the quarn component's
// pins, on plain memory standing in for HAL's.
#include "driver/hal_bridge.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

#include "engine/config_loader.h"
#include "engine/engine_block.h"
#include "hal_settings_fixture.h"

namespace quarn::driver {
namespace {

namespace eb = quarn::engine;

// A pin as HAL keeps it: a value and the pointer to it that the component follows.
template <class T>
struct Pin {
  volatile T value{};
  volatile T* at = &value;
  Pin& operator=(T v) {
    value = v;
    return *this;
  }
  operator T() const { return value; }
  HalPin<T> pin() { return &at; }
};

// The storage HAL would give the pins.
struct PinValues {
  struct Axis {
    Pin<double> velocityCmd, maxAccel, velocityFb;
    Pin<bool> enable;
    Pin<int32_t> counts;
  };
  Axis axes[7];
  Pin<bool> in[26];
  Pin<bool> out[10];
  Pin<int32_t> encoder[3];
  Pin<bool> estop;
  Pin<double> alive;
  Pin<bool> watchdog;

  PinValues() {
    for (auto& a : axes) {
      a.velocityCmd = -1;
      a.maxAccel = -1;
      a.enable = true;
    }
  }
  PinValues(const PinValues&) = delete;

  BridgePins Pins() {
    BridgePins p;
    for (size_t a = 0; a < 7; ++a)
      p.axes[a] = {axes[a].velocityCmd.pin(), axes[a].maxAccel.pin(), axes[a].enable.pin(), axes[a].counts.pin(),
                   axes[a].velocityFb.pin()};
    for (size_t n = 0; n < 26; ++n) p.in[n] = in[n].pin();
    for (size_t n = 0; n < 10; ++n) p.out[n] = out[n].pin();
    for (size_t e = 0; e < 3; ++e) p.encoderCounts[e] = encoder[e].pin();
    p.estop = estop.pin();
    p.alive = alive.pin();
    p.watchdog = watchdog.pin();
    return p;
  }
};

constexpr int X = 0, Y = 1, Z = 2;
constexpr int32_t k2000StepsPerSecond = 512000;

class HalBridgeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The default machine: X, Y, Z on, enable line 1 and the three external outputs used.
    eb::ConfigLoader(test::Conf("default.conf"), block_, /*clockHz=*/1'000'000'000);
    block_.SetEmergency(false);
  }
  // One servo period with the real-time clock advanced.
  void Tick() {
    pins_.alive = pins_.alive.value + 0.001;
    bridge_.Step(1000);
  }
  uint8_t JogActive(int a) const { return block_.Byte(eb::AxisField(a, eb::axis::kJogActive)); }

  std::vector<uint8_t> bytes_ = std::vector<uint8_t>(eb::kEngineBlockSize + 8);
  eb::EngineBlock block_{bytes_.data()};
  PinValues pins_;
  HalBridge bridge_{bytes_.data(), pins_.Pins()};
};

TEST_F(HalBridgeTest, TheEngineKindIsWrittenAtOnceAndBackAfterEveryLoad) {
  // SetUp's load zeroed the extension area; the next pass writes the kind again.
  EXPECT_EQ(block_.U32(eb::ext::kEngineKind), 0u);
  Tick();
  EXPECT_EQ(block_.U32(eb::ext::kEngineKind), eb::ext::kKindHalReal);
  PinValues simPins;
  std::vector<uint8_t> simBytes(eb::kEngineBlockSize + 8);
  HalBridge sim(simBytes.data(), simPins.Pins(), eb::ext::kKindHalSim);
  EXPECT_EQ(eb::EngineBlock(simBytes.data()).U32(eb::ext::kEngineKind), eb::ext::kKindHalSim);
}

TEST_F(HalBridgeTest, JogFieldsBecomeStepsPerSecond) {
  struct Case {
    const char* what;
    int32_t speed, target, accel, dir;
    double velocity, maxAccel;
  } cases[] = {
      {"2000 steps/s, 40 units = 3906.25 steps/s^2", k2000StepsPerSecond, k2000StepsPerSecond, 40, 1, 2000, 3906.25},
      {"the -- direction", k2000StepsPerSecond, k2000StepsPerSecond, 40, 0, -2000, 3906.25},
      {"any non-zero direction is ++", 256, 256, 1, 7, 1, 25000.0 / 256},
      {"never above the target speed", 2 * k2000StepsPerSecond, k2000StepsPerSecond, 40, 1, 2000, 3906.25},
      {"never below 0", -k2000StepsPerSecond, k2000StepsPerSecond, 40, 1, 0, 3906.25},
      {"a negative target holds still", k2000StepsPerSecond, -5, 40, 1, 0, 3906.25},
      {"no acceleration: no ramp", k2000StepsPerSecond, k2000StepsPerSecond, 0, 1, 2000, kNoAccelLimit},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    block_.SetByte(eb::AxisField(Y, eb::axis::kJogActive), 0);
    Tick();  // the previous jog has ended
    block_.StartJog(Y, c.speed, c.target, c.accel, c.dir);
    Tick();
    EXPECT_DOUBLE_EQ(pins_.axes[Y].velocityCmd, c.velocity);
    EXPECT_DOUBLE_EQ(pins_.axes[Y].maxAccel, c.maxAccel);
    EXPECT_TRUE(pins_.axes[Y].enable);
  }
  // Axes that are on but not jogging hold still, enabled; axes that are off are not enabled.
  EXPECT_EQ(pins_.axes[X].velocityCmd, 0.0);
  EXPECT_TRUE(pins_.axes[X].enable);
  EXPECT_FALSE(pins_.axes[3].enable);
  EXPECT_FALSE(pins_.axes[6].enable) << "the spindle is off in this machine";
}

TEST_F(HalBridgeTest, DirectionIsLatchedAtTheStartOfAJog) {
  block_.StartJog(X, k2000StepsPerSecond, k2000StepsPerSecond, 40, 1);
  Tick();
  block_.SetI32(eb::AxisField(X, eb::axis::kJogDir), 0);
  Tick();
  EXPECT_DOUBLE_EQ(pins_.axes[X].velocityCmd, 2000);
}

TEST_F(HalBridgeTest, CountsMoveThePositionByTheirChange) {
  pins_.axes[X].counts = 1000;  // counted before the block was ours
  HalBridge bridge(bytes_.data(), pins_.Pins());
  bridge.Step(1000);
  EXPECT_EQ(block_.AxisPosition(X), 0);
  pins_.axes[X].counts = 1100;
  bridge.Step(1000);
  EXPECT_EQ(block_.AxisPosition(X), 100);
  // A load clears the position while HAL counts on: the change is kept, not the total.
  block_.SetI32(eb::AxisField(X, eb::axis::kPosition), 0);
  pins_.axes[X].counts = 1095;
  bridge.Step(1000);
  EXPECT_EQ(block_.AxisPosition(X), -5);
  // stepgen's counts wrap.
  pins_.axes[Z].counts = INT32_MAX;
  bridge.Step(1000);
  block_.SetI32(eb::AxisField(Z, eb::axis::kPosition), 0);
  pins_.axes[Z].counts = INT32_MIN;
  bridge.Step(1000);
  EXPECT_EQ(block_.AxisPosition(Z), 1);
}

TEST_F(HalBridgeTest, AStopIsCarriedOutOnceTheRampReachesZero) {
  block_.StartJog(X, k2000StepsPerSecond, k2000StepsPerSecond, 40, 1);
  Tick();
  pins_.axes[X].velocityFb = 2000;
  block_.SetByte(eb::AxisField(X, eb::axis::kJogStop), 1);
  Tick();
  EXPECT_EQ(pins_.axes[X].velocityCmd, 0.0) << "a stop commands 0 at once";
  EXPECT_EQ(JogActive(X), 1) << "still decelerating";
  pins_.axes[X].velocityFb = 3.5;
  Tick();
  EXPECT_EQ(JogActive(X), 1);
  pins_.axes[X].velocityFb = 0;
  Tick();
  EXPECT_EQ(JogActive(X), 0) << "at rest: jog active cleared";
  EXPECT_TRUE(pins_.axes[X].enable);
}

TEST_F(HalBridgeTest, EmergencyStopsEveryAxisAndDropsTheJogs) {
  for (int a : {X, Y, Z}) block_.StartJog(a, k2000StepsPerSecond, k2000StepsPerSecond, 40, 1);
  Tick();
  EXPECT_FALSE(pins_.estop);
  block_.SetEmergency(true);
  Tick();
  for (int a = 0; a < eb::axis::kCount; ++a) {
    EXPECT_EQ(pins_.axes[a].velocityCmd, 0.0) << a;
    EXPECT_FALSE(pins_.axes[a].enable) << a;
    EXPECT_EQ(JogActive(a), 0) << a;
  }
  EXPECT_TRUE(pins_.estop);
  // Releasing it does not start anything by itself.
  block_.SetEmergency(false);
  Tick();
  EXPECT_EQ(pins_.axes[X].velocityCmd, 0.0);
  EXPECT_TRUE(pins_.axes[X].enable);
}

TEST_F(HalBridgeTest, AxisSwitchedOffDropsItsJog) {
  block_.StartJog(X, k2000StepsPerSecond, k2000StepsPerSecond, 40, 1);
  block_.SetByte(eb::AxisField(X, eb::axis::kOn), 0);
  Tick();
  EXPECT_EQ(pins_.axes[X].velocityCmd, 0.0);
  EXPECT_FALSE(pins_.axes[X].enable);
  EXPECT_EQ(JogActive(X), 0);
}

TEST_F(HalBridgeTest, InputsOutputsAndTheEmergencyInput) {
  // Limit X minus (entry 1) is used, limit X plus (0) is not.
  pins_.in[0] = true;
  pins_.in[1] = true;
  Tick();
  EXPECT_EQ(block_.Byte(eb::InputField(0, eb::input::kDriver8)), 0) << "an unused input reads inactive";
  EXPECT_EQ(block_.Byte(eb::InputField(1, eb::input::kDriver8)), 1);
  EXPECT_FALSE(block_.Emergency());
  pins_.in[1] = false;
  Tick();
  EXPECT_EQ(block_.Byte(eb::InputField(1, eb::input::kDriver8)), 0);

  // Outputs follow their state when they are used; enable line 2 is not.
  for (int n = 0; n < eb::output::kCount; ++n) block_.SetOutputState(n, true);
  block_.SetOutputState(7, false);
  Tick();
  const bool expected[10] = {false, true, false, false, false, false, false, false, true, true};
  for (int n = 0; n < eb::output::kCount; ++n) EXPECT_EQ(pins_.out[n], expected[n]) << n;

  // The emergency input latches the flag; it stays when the input goes.
  pins_.in[25] = true;
  Tick();
  EXPECT_TRUE(block_.Emergency());
  EXPECT_TRUE(pins_.estop);
  pins_.in[25] = false;
  Tick();
  EXPECT_TRUE(block_.Emergency());
}

// halcmd's net moves a pin's pointer to the signal's value while we run.
TEST_F(HalBridgeTest, PinsNettedLaterAreFollowed) {
  Tick();
  volatile double signal = 0;
  volatile bool estopSignal = false;
  pins_.axes[X].velocityCmd.at = &signal;
  pins_.estop.at = &estopSignal;
  block_.StartJog(X, k2000StepsPerSecond, k2000StepsPerSecond, 40, 1);
  block_.SetEmergency(true);
  Tick();
  EXPECT_EQ(signal, 0.0);
  EXPECT_TRUE(estopSignal);
  block_.SetEmergency(false);
  block_.StartJog(X, k2000StepsPerSecond, k2000StepsPerSecond, 40, 1);
  Tick();
  EXPECT_EQ(signal, 2000.0);
  EXPECT_FALSE(estopSignal);
}

TEST_F(HalBridgeTest, WatchdogTogglesAtEveryTickRunningOrNot) {
  std::vector<bool> seen;
  for (int i = 0; i < 3; ++i) {
    Tick();
    seen.push_back(pins_.watchdog);
  }
  bridge_.Idle();
  seen.push_back(pins_.watchdog);
  EXPECT_EQ(seen, (std::vector<bool>{true, false, true, false}));
}

TEST_F(HalBridgeTest, HeartbeatOnlyWhileTheRealTimeClockAdvances) {
  block_.SetU32(eb::block::kHeartbeat, 0);
  bridge_.Step(1000);  // the clock did not move
  EXPECT_EQ(block_.Heartbeat(), 0u);
  Tick();
  EXPECT_NE(block_.Heartbeat(), 0u);
  block_.SetU32(eb::block::kHeartbeat, 0);
  for (int i = 0; i < 50; ++i) bridge_.Step(1000);  // threads stopped
  EXPECT_EQ(block_.Heartbeat(), 0u);
}

TEST_F(HalBridgeTest, EncodersCountIntoEnabledRecords) {
  block_.SetByte(eb::EncoderField(0, eb::encoder::kEnabled), 1);
  block_.SetI32(eb::EncoderField(0, eb::encoder::kAbs), 500);  // a preset
  pins_.encoder[0] = 40;
  pins_.encoder[1] = 40;  // encoder 2 is not enabled
  Tick();
  EXPECT_EQ(block_.EncoderAbs(0), 540);
  EXPECT_EQ(block_.EncoderInc(0), 40);
  EXPECT_EQ(block_.EncoderAbs(1), 0);
}

TEST_F(HalBridgeTest, IdleAndHaltLeaveEverythingAtRest) {
  block_.StartJog(X, k2000StepsPerSecond, k2000StepsPerSecond, 40, 1);
  Tick();
  block_.SetOutputState(1, true);
  Tick();
  bridge_.Halt();
  EXPECT_EQ(JogActive(X), 0);
  EXPECT_EQ(pins_.axes[X].velocityCmd, 0.0);
  EXPECT_FALSE(pins_.axes[X].enable);
  EXPECT_FALSE(pins_.out[1]);
  EXPECT_TRUE(pins_.estop);
  // Counts that change while the engine is stopped never reach the block.
  pins_.axes[X].counts = 77;
  bridge_.Idle();
  Tick();
  EXPECT_EQ(block_.AxisPosition(X), 0);
}

// A frozen or vanished host ends the jog as a stop request does: velocity
// command 0 at once, and jog active cleared once stepgen has ramped down.
TEST_F(HalBridgeTest, LapsedLeaseAndVanishedHostEndTheJog) {
  struct Case {
    const char* what;
    bool hostGone;
    uint8_t reason;
  } cases[] = {{"lease lapsed", false, eb::ext::kLeaseLapsed}, {"host gone", true, eb::ext::kHostGone}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    block_.SetU32(eb::ext::kLease, c.hostGone ? 0 : 41);
    block_.StartJog(X, k2000StepsPerSecond, k2000StepsPerSecond, 40, 1);
    pins_.axes[X].velocityFb = 2000;
    for (int ms = 0; ms < 200; ++ms) Tick();
    ASSERT_DOUBLE_EQ(pins_.axes[X].velocityCmd, 2000) << "within the bound the jog runs";
    EXPECT_TRUE(bridge_.Moving());
    if (c.hostGone) bridge_.HostGone();
    for (int ms = 0; ms < 60; ++ms) Tick();
    EXPECT_EQ(pins_.axes[X].velocityCmd, 0.0);
    EXPECT_EQ(JogActive(X), 1) << "stepgen still ramps down";
    pins_.axes[X].velocityFb = 0;
    Tick();
    EXPECT_EQ(JogActive(X), 0);
    EXPECT_EQ(block_.Byte(eb::AxisExtField(X, eb::ext::kStopReason)), c.reason);
    EXPECT_FALSE(bridge_.Moving());
    EXPECT_FALSE(block_.Emergency()) << "the operator's e-stop stays theirs";
    block_.SetU32(eb::ext::kLease, 0);
    Tick();
  }
}

// A step move on HAL: the velocity command brakes toward the end, reaches 0
// when stepgen's counts have made the asked steps, and the request is
// cleared once stepgen is at rest. Stepgen here is the test: it makes the
// commanded velocity's steps each tick.
TEST_F(HalBridgeTest, AStepMoveBrakesToItsLastStepAndEndsAtRest) {
  block_.SetI32(eb::AxisField(X, eb::axis::kJogSpeed), k2000StepsPerSecond);
  block_.SetI32(eb::AxisField(X, eb::axis::kJogTarget), k2000StepsPerSecond);
  block_.SetI32(eb::AxisField(X, eb::axis::kJogAccel), 40);
  block_.SetI32(eb::AxisField(X, eb::axis::kJogDir), 0);
  block_.SetI32(eb::AxisExtField(X, eb::ext::kStepDistance), 5000);
  eb::Store<uint8_t>(bytes_.data(), eb::AxisExtField(X, eb::ext::kStepRequest), 1, std::memory_order_release);
  double exact = 0, peak = 0;
  for (int ms = 0; ms < 6000 && block_.Byte(eb::AxisExtField(X, eb::ext::kStepRequest)) != 0; ++ms) {
    Tick();
    const double v = pins_.axes[X].velocityCmd;
    peak = std::max(peak, -v);
    exact += v / 1000;  // a stepgen that follows the command exactly
    pins_.axes[X].counts = int32_t(std::lround(exact));
    pins_.axes[X].velocityFb = v;
    if (ms == 5) {
      EXPECT_EQ(block_.Byte(eb::AxisExtField(X, eb::ext::kMotionState)), eb::ext::kStepMove);
    }
  }
  EXPECT_EQ(block_.Byte(eb::AxisExtField(X, eb::ext::kStepRequest)), 0) << "done";
  EXPECT_EQ(block_.AxisPosition(X), -5000);
  EXPECT_DOUBLE_EQ(peak, 2000) << "cruised at the target speed";
  EXPECT_EQ(JogActive(X), 0) << "a step move is not a jog";
  EXPECT_EQ(block_.Byte(eb::AxisExtField(X, eb::ext::kStopReason)), eb::ext::kNotEarly);
}

// The default machine wires Z's plus limit: raised while Z jogs "++", the
// jog ends at once (the ramp jumps to 0) and the e-stop latches; once it is
// released, "++" is refused and "--" backs off.
TEST_F(HalBridgeTest, ALimitStopsTheAxisAtOnceAndLetsItBackOff) {
  block_.StartJog(Z, k2000StepsPerSecond, k2000StepsPerSecond, 40, 1);
  pins_.axes[Z].velocityFb = 2000;
  Tick();
  ASSERT_DOUBLE_EQ(pins_.axes[Z].velocityCmd, 2000);
  pins_.in[6] = true;  // quarn.in.z-limit-plus
  Tick();
  EXPECT_EQ(pins_.axes[Z].velocityCmd, 0.0);
  EXPECT_EQ(pins_.axes[Z].maxAccel, kNoAccelLimit) << "no ramp: the switch is there";
  EXPECT_EQ(JogActive(Z), 0) << "ended at once, whatever stepgen still does";
  EXPECT_EQ(block_.Byte(eb::AxisExtField(Z, eb::ext::kStopReason)), eb::ext::kPlusLimit);
  EXPECT_TRUE(block_.Emergency());
  EXPECT_NE(block_.U32(eb::ext::kEngineFlags) & eb::ext::kFlagLimitActive, 0u);
  EXPECT_EQ(block_.Byte(eb::InputField(6, eb::input::kDriver8)), 1);

  pins_.axes[Z].velocityFb = 0;
  block_.SetEmergency(false);
  block_.StartJog(Z, k2000StepsPerSecond, k2000StepsPerSecond, 40, 1);
  Tick();
  EXPECT_EQ(JogActive(Z), 0);
  EXPECT_FALSE(block_.Emergency()) << "already on the switch: no new latch";
  block_.StartJog(Z, k2000StepsPerSecond, k2000StepsPerSecond, 40, 0);
  Tick();
  EXPECT_EQ(JogActive(Z), 1);
  EXPECT_DOUBLE_EQ(pins_.axes[Z].velocityCmd, -2000);

  // The mushroom: held latched while pressed.
  pins_.in[25] = true;
  Tick();
  EXPECT_TRUE(block_.Emergency());
  block_.SetEmergency(false);
  Tick();
  EXPECT_TRUE(block_.Emergency()) << "a release while it is pressed is undone";
}

// Homing and the soft limits on HAL, with a stepgen that follows the command
// exactly and X's home switch (input entry 2) active at or below -500 counts.
TEST_F(HalBridgeTest, HomingOnTheSwitchThenTheSoftLimitsHold) {
  block_.SetByte(eb::InputField(2, eb::input::kActive), 1);  // X home wired
  block_.SetByte(eb::InputField(2, eb::input::kPort), 1);
  block_.SetByte(eb::InputField(2, eb::input::kPin), 15);
  block_.SetI32(eb::AxisField(X, eb::axis::kJogAccel), 40);
  block_.SetI32(eb::AxisExtField(X, eb::ext::kHomeSearchVel), k2000StepsPerSecond);
  block_.SetI32(eb::AxisExtField(X, eb::ext::kHomeLatchVel), k2000StepsPerSecond / 20);
  block_.SetI32(eb::AxisExtField(X, eb::ext::kHomePosition), 100);
  block_.SetI32(eb::AxisExtField(X, eb::ext::kStepDistance), 100000);
  block_.SetI32(eb::AxisExtField(X, eb::ext::kSoftMin), 0);
  block_.SetI32(eb::AxisExtField(X, eb::ext::kSoftMax), 1100);
  eb::Store<uint8_t>(bytes_.data(), eb::AxisExtField(X, eb::ext::kHomeRequest), 1, std::memory_order_release);
  double exact = 0;
  const auto follow = [&] {
    const double v = pins_.axes[X].velocityCmd;
    exact += v / 1000;
    pins_.axes[X].counts = int32_t(std::lround(exact));
    pins_.axes[X].velocityFb = v;
    pins_.in[2] = exact <= -500;
    Tick();
  };
  bool latched = false;
  for (int ms = 0; ms < 5000 && block_.Byte(eb::AxisExtField(X, eb::ext::kHomeRequest)) != 0; ++ms) {
    follow();
    latched = latched || block_.Byte(eb::AxisExtField(X, eb::ext::kMotionState)) == eb::ext::kHomingLatch;
  }
  EXPECT_TRUE(latched);
  EXPECT_EQ(block_.Byte(eb::AxisExtField(X, eb::ext::kHomed)), 1);
  EXPECT_NEAR(block_.AxisPosition(X), 100, 1) << "the home position where the switch let go";
  EXPECT_NEAR(exact, -500, 2);

  // A jog toward the travel's end brakes to it and stops there.
  block_.StartJog(X, k2000StepsPerSecond, k2000StepsPerSecond, 40, 1);
  for (int ms = 0; ms < 3000 && JogActive(X) != 0; ++ms) follow();
  EXPECT_EQ(JogActive(X), 0);
  EXPECT_EQ(block_.Byte(eb::AxisExtField(X, eb::ext::kStopReason)), eb::ext::kSoftLimit);
  EXPECT_NEAR(block_.AxisPosition(X), 1100, 2);
}

}  // namespace
}  // namespace quarn::driver
