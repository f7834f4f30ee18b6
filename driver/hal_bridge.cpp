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

bool Acquired(const uint8_t* block, size_t offset) {
  return std::atomic_ref<uint8_t>(*const_cast<uint8_t*>(block + offset)).load(std::memory_order_acquire) != 0;
}

// A step move brakes at this share of its acceleration and crawls its last
// fraction of a step at this speed (steps/s), so that stepgen, which follows
// the command a servo period late, comes to rest on the last step.
constexpr double kStepMoveBraking = 0.8;
constexpr double kStepMoveCrawl = 10.0;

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
  ApplyInputLevels(b, active, direction, inputRules_);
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
    // Acquire pairs with the front end's release: its parameters are visible below.
    const bool jogByte = Acquired(block_, eb::AxisField(a, eb::axis::kJogActive));
    const bool moveByte = Acquired(block_, eb::AxisExtField(a, eb::ext::kStepRequest));
    // One motion per axis, as in quarn-engine: the other kind's start is refused.
    if (moveByte && (ax.running ? !ax.move : jogByte))
      eb::Store<uint8_t>(block_, eb::AxisExtField(a, eb::ext::kStepRequest), 0, std::memory_order_release);
    if (jogByte && ax.running && ax.move)
      eb::Store<uint8_t>(block_, eb::AxisField(a, eb::axis::kJogActive), 0, std::memory_order_release);
    const bool move = ax.running ? ax.move : !jogByte && moveByte;
    double velocity = 0.0;
    bool jump = false;  // the ramp goes to 0 at once: a limit switch has been reached
    const int32_t target = b.I32(eb::AxisField(a, eb::axis::kJogTarget));
    const eb::ext::StopReason limit =
        a < 6 ? LimitStop(inputRules_.limits[size_t(a)], direction[size_t(a)]) : eb::ext::kNotEarly;
    if (!(move ? moveByte : jogByte)) {
      ax.running = false;
      ax.move = false;
      guard_.Ended(a);
    } else if (limit != eb::ext::kNotEarly) {
      // Toward a tripped limit: ended at once, running or just asked.
      ax.move = move;
      EndMotion(a, limit);
      jump = true;
    } else if (emergency || !on) {
      // Dropped, not held: releasing the emergency never starts motion by itself.
      ax.move = move;
      EndMotion(a, emergency ? eb::ext::kEstop : eb::ext::kNotEarly);
    } else if (!ax.running && move && (b.I32(eb::AxisExtField(a, eb::ext::kStepDistance)) <= 0 || target <= 0)) {
      // A move of no steps, or one that could never move, is done at once.
      ax.move = true;
      EndMotion(a, eb::ext::kNotEarly);
    } else {
      if (!ax.running) {
        ax.running = true;
        ax.move = move;
        ax.positive = b.I32(eb::AxisField(a, eb::axis::kJogDir)) != 0;
        ax.from = ax.counts;
        ax.distance = move ? b.I32(eb::AxisExtField(a, eb::ext::kStepDistance)) : 0;
        ReportMotionStart(b, a, move ? eb::ext::kStepMove : eb::ext::kJog);
      }
      // A lapsed lease or a vanished host ends the motion as its own stop would.
      const eb::ext::StopReason early = guard_.Verdict(a);
      const bool stop = b.Byte(eb::AxisField(a, eb::axis::kJogStop)) != 0 || early != eb::ext::kNotEarly;
      const int32_t command = b.I32(eb::AxisField(a, eb::axis::kJogSpeed));
      double speed = stop ? 0 : JogSpeedStepsPerSecond(std::clamp<int32_t>(command, 0, std::max<int32_t>(target, 0)));
      bool arrived = false;
      if (ax.move && !stop) {
        const int64_t made = ax.positive ? Delta(ax.counts, ax.from) : Delta(ax.from, ax.counts);
        const double left = double(ax.distance) - double(made);
        arrived = left <= 0;
        // Braked a little short of the ramp stepgen follows, so its lag never carries it past the end.
        const int32_t accel = b.I32(eb::AxisField(a, eb::axis::kJogAccel));
        speed = arrived ? 0
                        : StepMoveSpeed(JogSpeedStepsPerSecond(target),
                                        accel > 0 ? kStepMoveBraking * JogAccelStepsPerSecond2(accel) : 0, left,
                                        kStepMoveCrawl);
      }
      velocity = ax.positive ? speed : -speed;
      // Carried out once the ramp that stepgen follows has come down to 0.
      if ((stop || arrived) && **pin.velocityFb == 0.0) EndMotion(a, stop ? early : eb::ext::kNotEarly);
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
  const bool move = ax.move;
  ax.running = false;
  ax.move = false;
  guard_.Ended(a);
  ReportMotionEnd(eb::EngineBlock(block_), a, reason);
  const size_t startByte = move ? eb::AxisExtField(a, eb::ext::kStepRequest) : eb::AxisField(a, eb::axis::kJogActive);
  eb::Store<uint8_t>(block_, startByte, 0, std::memory_order_release);
}

int HalBridge::Direction(int a) const {
  const Axis& ax = axes_[size_t(a)];
  if (ax.running) return ax.positive ? 1 : -1;
  // A motion asked and not yet taken up goes the way its direction field says.
  if (!StartByteSet(a)) return 0;
  return eb::EngineBlock(block_).I32(eb::AxisField(a, eb::axis::kJogDir)) != 0 ? 1 : -1;
}

bool HalBridge::StartByteSet(int a) const {
  const eb::EngineBlock b(block_);
  return b.Byte(eb::AxisField(a, eb::axis::kJogActive)) != 0 || b.Byte(eb::AxisExtField(a, eb::ext::kStepRequest)) != 0;
}

void HalBridge::Halt() {
  for (int a = 0; a < eb::axis::kCount; ++a) {
    if (!axes_[size_t(a)].running && !StartByteSet(a)) continue;
    EndMotion(a, eb::ext::kNotEarly);
    // Whichever was asked and not yet taken up: nothing resumes later.
    eb::Store<uint8_t>(block_, eb::AxisField(a, eb::axis::kJogActive), 0, std::memory_order_release);
    eb::Store<uint8_t>(block_, eb::AxisExtField(a, eb::ext::kStepRequest), 0, std::memory_order_release);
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
