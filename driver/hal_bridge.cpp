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

  for (int n = 0; n < eb::input::kCount; ++n) {
    const bool level = **pins_.in[size_t(n)] && b.Byte(eb::InputField(n, eb::input::kActive)) != 0;
    b.SetByte(eb::InputField(n, eb::input::kDriver8), level ? 1 : 0);
  }
  // The emergency input latches; only the operator releases.
  if (**pins_.in[eb::input::kEmergencyEntry]) b.SetEmergency(true);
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
    // Acquire pairs with the front end's release: its jog parameters are visible below.
    const bool active =
        std::atomic_ref<uint8_t>(block_[eb::AxisField(a, eb::axis::kJogActive)]).load(std::memory_order_acquire) != 0;
    double velocity = 0.0;
    if (!active) {
      ax.running = false;
      guard_.Ended(a);
    } else if (emergency || !on) {
      // Dropped, not held: releasing the emergency never starts motion by itself.
      EndJog(a, emergency ? eb::ext::kEstop : eb::ext::kNotEarly);
    } else {
      if (!ax.running) {
        ax.running = true;
        ax.positive = b.I32(eb::AxisField(a, eb::axis::kJogDir)) != 0;
        ReportMotionStart(b, a, eb::ext::kJog);
      }
      // A lapsed lease or a vanished host ends the jog as its own stop would.
      const eb::ext::StopReason early = guard_.Verdict(a);
      const bool stop = b.Byte(eb::AxisField(a, eb::axis::kJogStop)) != 0 || early != eb::ext::kNotEarly;
      const int32_t command = b.I32(eb::AxisField(a, eb::axis::kJogSpeed));
      const int32_t target = b.I32(eb::AxisField(a, eb::axis::kJogTarget));
      const int32_t speed = stop ? 0 : std::clamp<int32_t>(command, 0, std::max<int32_t>(target, 0));
      velocity = JogSpeedStepsPerSecond(ax.positive ? speed : -speed);
      // Carried out once the ramp that stepgen follows has come down to 0.
      if (stop && **pin.velocityFb == 0.0) EndJog(a, early);
    }
    const int32_t accel = b.I32(eb::AxisField(a, eb::axis::kJogAccel));
    **pin.velocityCmd = velocity;
    **pin.maxAccel = accel > 0 ? JogAccelStepsPerSecond2(accel) : kNoAccelLimit;
    **pin.enable = on && !emergency;
  }
}

void HalBridge::Idle() {
  **pins_.watchdog = !**pins_.watchdog;
  SafeOutputs(pins_);
  Follow(false);
  alive_ = **pins_.alive;
}

void HalBridge::EndJog(int a, eb::ext::StopReason reason) {
  axes_[size_t(a)].running = false;
  guard_.Ended(a);
  ReportMotionEnd(eb::EngineBlock(block_), a, reason);
  eb::Store<uint8_t>(block_, eb::AxisField(a, eb::axis::kJogActive), 0, std::memory_order_release);
}

void HalBridge::Halt() {
  const eb::EngineBlock b(block_);
  for (int a = 0; a < eb::axis::kCount; ++a) {
    if (axes_[size_t(a)].running || b.Byte(eb::AxisField(a, eb::axis::kJogActive)) != 0) EndJog(a, eb::ext::kNotEarly);
  }
  SafeOutputs(pins_);
}

void HalBridge::HostGone() {
  const eb::EngineBlock b(block_);
  std::array<bool, eb::axis::kCount> moving{};
  for (int a = 0; a < eb::axis::kCount; ++a)
    moving[size_t(a)] = axes_[size_t(a)].running || b.Byte(eb::AxisField(a, eb::axis::kJogActive)) != 0;
  guard_.HostGone(moving);
}

bool HalBridge::Moving() const {
  for (size_t a = 0; a < axes_.size(); ++a) {
    if (axes_[a].running || **pins_.axes[a].velocityFb != 0.0) return true;
  }
  return false;
}

}  // namespace quarn::driver
