#pragma once
// quarn-hal's core: between run and stop it carries the engine block to the
// quarn component's HAL pins and back, once per engine tick. It knows the
// pins only as memory (HAL's shared memory in the program, plain variables
// in tests), so it is tested and measured without HAL. As in every HAL
// component, a pin is the address of a pointer that HAL moves to the
// signal's value when the pin is netted: it is followed on every access.
//
// Out to HAL: per axis record (x to c, s) velocity-cmd in steps/s from the
// jog fields, max-accel in steps/s^2, enable; every output's state; estop.
// In from HAL: per axis counts (stepgen's) and velocity-fb (the ramped
// command stepgen gets); the inputs; the encoders' counts; alive, the
// real-time side's clock, which must advance for the heartbeat to be beaten.
// Both ways a sign of life: quarn-hal toggles watchdog at every tick.
#include <array>
#include <cstdint>

#include "driver/engine_core.h"
#include "driver/motion_rules.h"

namespace quarn::driver {

template <class T>
using HalPin = volatile T**;

struct BridgePins {
  struct Axis {
    HalPin<double> velocityCmd = nullptr;  // out
    HalPin<double> maxAccel = nullptr;     // out
    HalPin<bool> enable = nullptr;         // out
    HalPin<int32_t> counts = nullptr;      // in
    HalPin<double> velocityFb = nullptr;   // in
  };
  std::array<Axis, 7> axes{};
  std::array<HalPin<bool>, 26> in{};               // in, true while the signal is active
  std::array<HalPin<bool>, 10> out{};              // out, true while the output is on
  std::array<HalPin<int32_t>, 3> encoderCounts{};  // in
  HalPin<bool> estop = nullptr;                    // out
  HalPin<double> alive = nullptr;                  // in
  // out, toggled at every tick while a block is held: the real-time side
  // stops the axes when it stops toggling (quarn-hal killed or stuck).
  HalPin<bool> watchdog = nullptr;
};

// Max-accel for a jog acceleration of 0 or less: no ramp, as in quarn-engine.
inline constexpr double kNoAccelLimit = 1e20;

// Every motion output off and the emergency shown: the state without a
// running engine.
void SafeOutputs(const BridgePins& pins);

class HalBridge final : public EngineCore {
 public:
  // `kind`: the engine kind it writes into the block, at once and every
  // pass (2 on sim_parport, 3 on a real port).
  HalBridge(uint8_t* block, const BridgePins& pins, uint32_t kind = engine::ext::kKindHalReal);

  void Step(int64_t micros, int64_t nowMicros) override;
  // The same on a clock of its own that `micros` advances (tests, benchmarks).
  void Step(int64_t micros) {
    // A clock that saturates: tests hand in any length of time.
    if (__builtin_add_overflow(ownClock_, micros, &ownClock_)) ownClock_ = micros > 0 ? INT64_MAX : INT64_MIN;
    Step(micros, ownClock_);
  }
  // Not running: outputs safe, counts taken as they are so nothing jumps later.
  void Idle() override;
  void Halt() override;
  void HostGone() override;
  // A jog runs, or stepgen still ramps down from one.
  bool Moving() const override;

 private:
  struct Axis {
    bool running = false;  // a motion seen to start and not yet ended
    MotionKind kind = MotionKind::None;
    bool positive = true;  // its direction, latched at its start (homing's: as it goes)
    int32_t counts = 0;    // stepgen's counts at the last tick
    int32_t moved = 0;     // and the steps they changed by in the last pass
    int32_t from = 0;      // a step move's counts at its start
    int32_t distance = 0;  // and its steps
    HomingSequence homing;
  };

  void Follow(bool addToBlock);
  // The motion ends: its start byte (jog active, the step-move or the home request) cleared.
  void EndMotion(int a, engine::ext::StopReason reason);
  // A motion's start: false when it is over at once (refused, or homed where it stands).
  bool StartMotion(int a, MotionKind kind);
  // The velocity axis a's running motion asks for now, in steps/s; ends the
  // motion (and says whether the ramp must jump to 0) when it is over.
  double Velocity(int a, bool* jump);
  void FinishHoming(int a);
  bool LimitIsHomeSwitch(int a) const;
  bool StartByteSet(int a) const;
  int Direction(int a) const;

  uint8_t* block_;
  BridgePins pins_;
  std::array<Axis, 7> axes_{};
  std::array<int32_t, 3> encoderCounts_{};
  double alive_ = 0;
  uint32_t beat_ = 0;
  MotionGuard guard_;
  InputRules inputRules_;
  int64_t ownClock_ = 0;
  uint32_t kind_;
};

}  // namespace quarn::driver
