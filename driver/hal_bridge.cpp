#include "driver/hal_bridge.h"

#include <algorithm>
#include <atomic>

#include "driver/machine.h"
#include "engine/engine_block.h"

namespace quarn::driver {

namespace eb = quarn::engine;

namespace {

// Positions and counts are also written by the front end (a load clears
// them, the encoder methods preset them): an atomic add never loses its write.
void AddI32(uint8_t* base, size_t offset, int32_t delta) {
  std::atomic_ref<int32_t>(*reinterpret_cast<int32_t*>(base + offset)).fetch_add(delta, std::memory_order_relaxed);
}

// A step move brakes at this share of its acceleration and crawls its last
// fraction of a step at this speed (steps/s), so that stepgen, which follows
// the command a servo period late, comes to rest on the last step.
constexpr double kStepMoveBraking = 0.8;
constexpr double kStepMoveCrawl = 10.0;
// What stepgen still makes after a pass that sees its count: the count is a
// pass old, the command reaches the pulses a servo period later, and on a
// loaded machine the next pass itself comes late (3 ms gave a one-step move
// a second step in one run of seven). Close to an end the command never
// covers more than what is left in that time, so neither a steep ramp nor a
// late pass carries a short move past its last step.
constexpr double kServoLagSeconds = 0.010;
double LagCap(double left) { return std::max(left / kServoLagSeconds, kStepMoveCrawl); }

// The change of a wrapping 32-bit counter.
int32_t Delta(int32_t now, int32_t before) { return int32_t(uint32_t(now) - uint32_t(before)); }

}  // namespace

void SafeOutputs(const BridgePins& pins) {
  for (const auto& a : pins.axes) {
    **a.velocityCmd = 0.0;
    **a.enable = false;
  }
  for (auto out : pins.out) **out = false;
  **pins.estop = true;
}

HalBridge::HalBridge(uint8_t* block, const BridgePins& pins, uint32_t kind) : block_(block), pins_(pins), kind_(kind) {
  // A load zeroes the extension area; every pass writes the kind back.
  eb::EngineBlock(block_).SetU32(eb::ext::kEngineKind, kind_);
  // Counts and the clock from here on; what HAL counted before is not ours.
  for (size_t a = 0; a < axes_.size(); ++a) axes_[a].counts = **pins_.axes[a].counts;
  for (size_t e = 0; e < encoderCounts_.size(); ++e) encoderCounts_[e] = **pins_.encoderCounts[e];
  alive_ = **pins_.alive;
}

void HalBridge::Follow(bool addToBlock) {
  for (size_t a = 0; a < axes_.size(); ++a) {
    const int32_t counts = **pins_.axes[a].counts;
    const int32_t moved = Delta(counts, axes_[a].counts);
    axes_[a].counts = counts;
    axes_[a].moved = moved;
    if (addToBlock && moved != 0) AddI32(block_, eb::AxisField(int(a), eb::axis::kPosition), moved);
  }
  const eb::EngineBlock b(block_);
  for (size_t e = 0; e < encoderCounts_.size(); ++e) {
    const int32_t counts = **pins_.encoderCounts[e];
    const int32_t moved = Delta(counts, encoderCounts_[e]);
    encoderCounts_[e] = counts;
    if (!addToBlock || moved == 0 || b.Byte(eb::EncoderField(int(e), eb::encoder::kEnabled)) == 0) continue;
    AddI32(block_, eb::EncoderField(int(e), eb::encoder::kAbs), moved);
    AddI32(block_, eb::EncoderField(int(e), eb::encoder::kInc), moved);
  }
}

void HalBridge::Step(int64_t, int64_t nowMicros) {
  const eb::EngineBlock b(block_);
  b.SetU32(eb::ext::kEngineKind, kind_);
  guard_.Watch(b.U32(eb::ext::kLease), nowMicros);
  **pins_.watchdog = !**pins_.watchdog;
  // A stopped or starved real-time side leaves the heartbeat alone, so the
  // control's watchdog latches the emergency as for a dead engine.
  const double alive = **pins_.alive;
  if (alive > alive_ || alive < alive_) {
    alive_ = alive;
    if (++beat_ == 0) beat_ = 1;
    b.SetU32(eb::block::kHeartbeat, beat_);
  }

  std::array<bool, eb::input::kCount> active{};
  for (int n = 0; n < eb::input::kCount; ++n) {
    active[size_t(n)] = **pins_.in[size_t(n)] && b.Byte(eb::InputField(n, eb::input::kActive)) != 0;
    b.SetByte(eb::InputField(n, eb::input::kDriver8), active[size_t(n)] ? 1 : 0);
  }
  // The emergency input and the limits, as quarn-engine applies them; only
  // the operator releases the latch. The HAL file gates the velocity by the
  // limits on the servo thread as well, for when this pass is late.
  std::array<int, 6> direction{};
  for (int a = 0; a < 6; ++a) direction[size_t(a)] = Direction(a);
  // A homing search onto a switch its limit shares is no trip of that limit.
  std::array<bool, eb::input::kCount> ruled = active;
  bool homing = false;
  for (size_t a = 0; a < 6; ++a) {
    homing = homing || (axes_[a].running && axes_[a].kind == MotionKind::Home);
    if (!LimitIsHomeSwitch(int(a))) continue;
    ruled[3 * a] = ruled[3 * a] && !active[3 * a + 2];
    ruled[3 * a + 1] = ruled[3 * a + 1] && !active[3 * a + 2];
  }
  ApplyInputLevels(b, ruled, direction, inputRules_);
  const uint32_t flags = b.U32(eb::ext::kEngineFlags);
  b.SetU32(eb::ext::kEngineFlags, homing ? flags | eb::ext::kFlagHoming : flags & ~eb::ext::kFlagHoming);
  const bool emergency = b.Emergency();
  **pins_.estop = emergency;

  for (int n = 0; n < eb::output::kCount; ++n) {
    **pins_.out[size_t(n)] =
        b.Byte(eb::OutputField(n, eb::output::kActive)) != 0 && b.Byte(eb::OutputField(n, eb::output::kState)) != 0;
  }

  Follow(true);
  for (int a = 0; a < eb::axis::kCount; ++a) {
    const BridgePins::Axis& pin = pins_.axes[size_t(a)];
    Axis& ax = axes_[size_t(a)];
    const bool on = b.Byte(eb::AxisField(a, eb::axis::kOn)) != 0;
    // One motion per axis, as in quarn-engine; a jog goes before a move before homing.
    const auto [kind, own] = ClaimMotion(block_, a, ax.running ? ax.kind : MotionKind::None);
    double velocity = 0.0;
    bool jump = false;  // the ramp goes to 0 at once: a switch or the travel's end has been reached
    const eb::ext::StopReason limit = a < 6 && !LimitIsHomeSwitch(a)
                                          ? LimitStop(inputRules_.limits[size_t(a)], direction[size_t(a)])
                                          : eb::ext::kNotEarly;
    if (!own) {
      ax.running = false;
      ax.kind = MotionKind::None;
      guard_.Ended(a);
    } else if (limit != eb::ext::kNotEarly) {
      // Toward a tripped limit: ended at once, running or just asked.
      ax.kind = kind;
      EndMotion(a, limit);
      jump = true;
    } else if (emergency || !on) {
      // Dropped, not held: releasing the emergency never starts motion by itself.
      ax.kind = kind;
      EndMotion(a, emergency ? eb::ext::kEstop : eb::ext::kNotEarly);
    } else if (ax.running || StartMotion(a, kind)) {
      velocity = Velocity(a, &jump);
    }
    const int32_t accel = b.I32(eb::AxisField(a, eb::axis::kJogAccel));
    **pin.velocityCmd = velocity;
    **pin.maxAccel = accel > 0 && !jump ? JogAccelStepsPerSecond2(accel) : kNoAccelLimit;
    **pin.enable = on && !emergency;
  }
}

void HalBridge::Idle() {
  **pins_.watchdog = !**pins_.watchdog;
  SafeOutputs(pins_);
  Follow(false);
  alive_ = **pins_.alive;
}

void HalBridge::EndMotion(int a, eb::ext::StopReason reason) {
  Axis& ax = axes_[size_t(a)];
  const MotionKind kind = ax.kind == MotionKind::None ? MotionKind::Jog : ax.kind;
  ax.running = false;
  ax.kind = MotionKind::None;
  guard_.Ended(a);
  ReportMotionEnd(eb::EngineBlock(block_), a, reason);
  eb::Store<uint8_t>(block_, MotionStartByte(a, kind), 0, std::memory_order_release);
}

bool HalBridge::StartMotion(int a, MotionKind kind) {
  const eb::EngineBlock b(block_);
  Axis& ax = axes_[size_t(a)];
  ax.running = true;
  ax.kind = kind;
  ax.positive = b.I32(eb::AxisField(a, eb::axis::kJogDir)) != 0;
  ax.from = ax.counts;
  ax.distance = kind == MotionKind::Move ? b.I32(eb::AxisExtField(a, eb::ext::kStepDistance)) : 0;
  if (kind == MotionKind::Home) {
    // A home request homes the axis anew: not homed until it completes.
    b.SetByte(eb::AxisExtField(a, eb::ext::kHomed), 0);
    ax.positive = b.Byte(eb::AxisExtField(a, eb::ext::kHomeDir)) != 0;
    ReportMotionStart(b, a, eb::ext::kHomingSearch);
    if (a >= 6 || b.Byte(eb::InputField(3 * a + 2, eb::input::kActive)) == 0) {
      // No home switch: the axis is homed where it stands.
      FinishHoming(a);
      return false;
    }
    ax.homing.Start(ax.positive ? 1 : -1, b.I32(eb::AxisExtField(a, eb::ext::kStepDistance)));
    return true;
  }
  ReportMotionStart(b, a, kind == MotionKind::Move ? eb::ext::kStepMove : eb::ext::kJog);
  // A move of no steps, or one that could never move, is done at once; one
  // that would pass the end of the travel is refused before it starts.
  if (kind == MotionKind::Move && (ax.distance <= 0 || b.I32(eb::AxisField(a, eb::axis::kJogTarget)) <= 0)) {
    EndMotion(a, eb::ext::kNotEarly);
    return false;
  }
  if (kind == MotionKind::Move && int64_t(ax.distance) > StepsToTravelEnd(b, a, ax.positive)) {
    EndMotion(a, eb::ext::kSoftLimit);
    return false;
  }
  return true;
}

double HalBridge::Velocity(int a, bool* jump) {
  const eb::EngineBlock b(block_);
  Axis& ax = axes_[size_t(a)];
  const BridgePins::Axis& pin = pins_.axes[size_t(a)];
  const int32_t target = b.I32(eb::AxisField(a, eb::axis::kJogTarget));
  const int32_t accel = b.I32(eb::AxisField(a, eb::axis::kJogAccel));
  // Braked a little short of the ramp stepgen follows, so its lag never carries it past an end.
  const double braking = accel > 0 ? kStepMoveBraking * JogAccelStepsPerSecond2(accel) : 0;
  // A lapsed lease or a vanished host ends the motion as its own stop would.
  const eb::ext::StopReason early = guard_.Verdict(a);
  const bool stopByte = b.Byte(eb::AxisField(a, eb::axis::kJogStop)) != 0;

  if (ax.kind == MotionKind::Home) {
    // The sequence once a pass; it ends at once whichever way, at its slow speeds.
    HomeFaults faults;
    faults.stopRequest = stopByte;
    faults.early = early;
    const bool home = b.Byte(eb::InputField(3 * a + 2, eb::input::kDriver8)) != 0;
    switch (ax.homing.Advance(home, ax.moved, faults)) {
      case HomePhase::Done:
        FinishHoming(a);
        *jump = true;
        return 0;
      case HomePhase::Failed:
        EndMotion(a, ax.homing.Reason());
        *jump = true;
        return 0;
      default: break;
    }
    b.SetByte(eb::AxisExtField(a, eb::ext::kMotionState),
              ax.homing.Latching() ? eb::ext::kHomingLatch : eb::ext::kHomingSearch);
    ax.positive = ax.homing.Direction() > 0;
    const double v = JogSpeedStepsPerSecond(std::max<int32_t>(
        0, b.I32(eb::AxisExtField(a, ax.homing.Latching() ? eb::ext::kHomeLatchVel : eb::ext::kHomeSearchVel))));
    return ax.positive ? v : -v;
  }

  const bool stop = stopByte || early != eb::ext::kNotEarly;
  const int32_t command = b.I32(eb::AxisField(a, eb::axis::kJogSpeed));
  double speed = stop ? 0 : JogSpeedStepsPerSecond(std::clamp<int32_t>(command, 0, std::max<int32_t>(target, 0)));
  bool arrived = false;
  if (ax.kind == MotionKind::Move && !stop) {
    const int64_t made = ax.positive ? Delta(ax.counts, ax.from) : Delta(ax.from, ax.counts);
    const double left = double(ax.distance) - double(made);
    arrived = left <= 0;
    speed = arrived
                ? 0
                : std::min(StepMoveSpeed(JogSpeedStepsPerSecond(target), braking, left, kStepMoveCrawl), LagCap(left));
  }
  // The end of the travel, once homed: braked to it, stopped on it.
  const int64_t toEnd = StepsToTravelEnd(b, a, ax.positive);
  if (!stop && toEnd <= 0) {
    EndMotion(a, eb::ext::kSoftLimit);
    *jump = true;
    return 0;
  }
  if (!stop && toEnd < (int64_t(1) << 40))
    speed = std::min({speed, StepMoveSpeed(speed, braking, double(toEnd), kStepMoveCrawl), LagCap(double(toEnd))});
  // Carried out once the ramp that stepgen follows has come down to 0.
  if ((stop || arrived) && **pin.velocityFb == 0.0) EndMotion(a, stop ? early : eb::ext::kNotEarly);
  return ax.positive ? speed : -speed;
}

void HalBridge::FinishHoming(int a) {
  const eb::EngineBlock b(block_);
  b.SetI32(eb::AxisField(a, eb::axis::kPosition), b.I32(eb::AxisExtField(a, eb::ext::kHomePosition)));
  b.SetByte(eb::AxisExtField(a, eb::ext::kHomed), 1);
  EndMotion(a, eb::ext::kNotEarly);
}

bool HalBridge::LimitIsHomeSwitch(int a) const {
  const Axis& ax = axes_[size_t(a)];
  return a < 6 && ax.running && ax.kind == MotionKind::Home && ax.homing.Phase() == HomePhase::Search &&
         HomeSharesLimitPin(eb::EngineBlock(block_), a);
}

int HalBridge::Direction(int a) const {
  const Axis& ax = axes_[size_t(a)];
  if (ax.running) return ax.kind == MotionKind::Home ? ax.homing.Direction() : ax.positive ? 1 : -1;
  // A motion asked and not yet taken up goes the way its direction field says.
  if (!StartByteSet(a)) return 0;
  return eb::EngineBlock(block_).I32(eb::AxisField(a, eb::axis::kJogDir)) != 0 ? 1 : -1;
}

bool HalBridge::StartByteSet(int a) const {
  const eb::EngineBlock b(block_);
  return b.Byte(eb::AxisField(a, eb::axis::kJogActive)) != 0 ||
         b.Byte(eb::AxisExtField(a, eb::ext::kStepRequest)) != 0 ||
         b.Byte(eb::AxisExtField(a, eb::ext::kHomeRequest)) != 0;
}

void HalBridge::Halt() {
  for (int a = 0; a < eb::axis::kCount; ++a) {
    if (!axes_[size_t(a)].running && !StartByteSet(a)) continue;
    EndMotion(a, eb::ext::kNotEarly);
    // Whichever was asked and not yet taken up: nothing resumes later.
    for (const MotionKind k : kMotionKinds)
      eb::Store<uint8_t>(block_, MotionStartByte(a, k), 0, std::memory_order_release);
  }
  SafeOutputs(pins_);
}

void HalBridge::HostGone() {
  std::array<bool, eb::axis::kCount> moving{};
  for (int a = 0; a < eb::axis::kCount; ++a) moving[size_t(a)] = axes_[size_t(a)].running || StartByteSet(a);
  guard_.HostGone(moving);
}

bool HalBridge::Moving() const {
  for (size_t a = 0; a < axes_.size(); ++a) {
    if (axes_[a].running || **pins_.axes[a].velocityFb != 0.0) return true;
  }
  return false;
}

}  // namespace quarn::driver
