#pragma once
// The simulated machine behind quarn-engine: works on a shared engine block
// and nothing else, so it is tested without sockets or processes.
//
// Units (the motor tuning dialog computes its jog values in these):
//   time          one engine period is 40 us (25 kHz); at most one step per
//                 axis per period, so no axis runs faster than 25000 steps/s
//   speed         1/256 step per second (512000 = 2000 steps/s)
//   acceleration  speed units per period: 1 = 25000/256 steps/s^2
// One step per period needs kPhasePerStep = 256 * 25000 speed-periods.
//
// Called from one thread only (the engine's loop); the front end writes the
// same block from another process at the same time.
#include <array>
#include <cstddef>
#include <cstdint>

#include "driver/engine_core.h"
#include "driver/engine_options.h"
#include "driver/motion_rules.h"
#include "driver/sim_inputs.h"

namespace quarn::driver {

inline constexpr int64_t kPeriodMicros = 40;
inline constexpr int64_t kPeriodsPerSecond = 1000000 / kPeriodMicros;
inline constexpr int64_t kPhasePerStep = 256 * kPeriodsPerSecond;
// Work bounded per Step: a stalled loop catches up at most this much.
inline constexpr int64_t kMaxPeriodsPerStep = kPeriodsPerSecond;
// Where the simulated port pins are published inside the engine work area.
inline constexpr size_t kPortPinsOffset = 0;  // u32 per port, bit n = pin n

// The jog fields in HAL's units, for quarn-hal.
constexpr double JogSpeedStepsPerSecond(int32_t speed) { return speed / 256.0; }
constexpr double JogAccelStepsPerSecond2(int32_t accel) { return accel * double(kPeriodsPerSecond) / 256.0; }

struct MachineOptions {
  bool heartbeat = true;
  int64_t clockHz = 1500000000;       // converts the pulse timing ticks to time
  SimSwitches switches{};             // limit and home switches of the simulated machine
  const SimInputs* inputs = nullptr;  // signals and pins set from outside; null: none
};

class Machine final : public EngineCore {
 public:
  explicit Machine(uint8_t* block, MachineOptions options = {});

  // Advances the machine by `micros` of real time.
  void Step(int64_t micros, int64_t nowMicros) override;
  // The same on a clock of its own that `micros` advances (tests, benchmarks).
  void Step(int64_t micros) { Step(micros, ownClock_ += micros); }
  // The engine stopped: drops every jog so that nothing resumes on its own.
  void Halt() override;
  void HostGone() override;
  // A jog or step move ran in the last Step (one started since is seen by the next).
  bool Moving() const override;

  // Pin levels of port 1 or 2 as last published (bit n is connector pin n).
  uint32_t PortPins(int port) const;
  // Periods a step takes (its pulse high, then as long low) and periods the
  // direction must be set before the first step, from the block's ticks.
  int64_t PeriodsPerStep() const;
  int64_t DirSetupPeriods() const;

 private:
  struct Axis {
    bool running = false;   // a jog or step move we have seen start and not yet ended
    bool move = false;      // a step move, not a jog
    int32_t remaining = 0;  // a step move's steps still to make
    bool positive = true;   // direction latched when the jog started
    int32_t speed = 0;      // current speed, speed units
    int64_t phase = 0;      // progress toward the next step, at most one step's worth
    int64_t holdoff = 0;    // periods before the next step may be made
  };

  int32_t RunAxis(int a, int64_t periods, bool emergency, int64_t periodsPerStep, int64_t dirPeriods);
  // The simulated switches and the inputs set from outside to every input
  // entry's level (+8); then what the levels rule: the e-stop input, the
  // limits (motion toward a tripped one ends at once), the engine flags.
  void ReadInputs();
  // Steps axis a may still make in its motion's direction before a
  // simulated limit switch is reached (a large number when none is).
  int64_t StepsToSwitch(int a) const;
  int Direction(int a) const;
  // The motion ends: its start byte (jog active, or the step-move request) cleared.
  void EndMotion(int a, engine::ext::StopReason reason);
  bool StartByteSet(int a) const;
  void PublishPorts();

  uint8_t* block_;
  MachineOptions options_;
  int64_t carryMicros_ = 0;
  uint32_t beat_ = 0;
  std::array<Axis, 7> axes_{};
  MotionGuard guard_;
  int64_t ownClock_ = 0;
  // The simulation's own machine coordinate, which neither a configuration
  // load nor homing moves: the switches stay where they are.
  std::array<int64_t, 7> machine_{};
  InputRules inputRules_;
};

// quarn-engine's core: a Machine on each block handed over.
CoreFactory MachineFactory(MachineOptions options);

}  // namespace quarn::driver
