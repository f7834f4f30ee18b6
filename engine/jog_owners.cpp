#include "engine/jog_owners.h"

#include <utility>

namespace quarn::engine {

bool StartJogIfIdle(const EngineBlock& b, int32_t axis, const JogStart& s) {
  if (!IsJogAxis(axis)) return false;
  if (b.Byte(AxisField(axis, axis::kJogActive)) != 0) return false;
  b.StartJog(axis, s.speed, s.target, s.acceleration, s.direction);
  return true;
}

void RequestJogStop(const EngineBlock& b, int32_t axis) {
  if (IsJogAxis(axis)) b.SetByte(AxisField(axis, axis::kJogStop), 1);
}

JogOwners::JogOwners(uint8_t* block, std::function<void()> leaseHeld)
    : block_(block), leaseHeld_(std::move(leaseHeld)) {}

namespace {
// A jog, a step move or homing of ours or of anyone still runs on the axis.
// The block is the truth: what Tick has not yet forgotten has ended there
// already, and a host that saw it end may start the next motion at once.
bool AxisBusy(const EngineBlock& b, int32_t a) {
  return b.Byte(AxisField(a, axis::kJogActive)) != 0 || b.Byte(AxisExtField(a, ext::kStepRequest)) != 0 ||
         b.Byte(AxisExtField(a, ext::kHomeRequest)) != 0;
}
}  // namespace

bool JogOwners::StartJog(JogOwner& owner, int32_t axis, const JogStart& start) {
  if (!IsJogAxis(axis) || AxisBusy(block_, axis)) return false;
  // The lease is live before the engine can see the start byte.
  lease_.Hold(block_);
  StartJogIfIdle(block_, axis, start);
  axes_[size_t(axis)] = {true, &owner};
  RingDoorbell(block_);
  if (leaseHeld_) leaseHeld_();
  return true;
}

bool JogOwners::StartStep(JogOwner& owner, int32_t axis, const JogStart& start, int32_t steps) {
  if (!IsJogAxis(axis) || steps <= 0 || AxisBusy(block_, axis)) return false;
  lease_.Hold(block_);
  block_.SetI32(AxisField(axis, axis::kJogSpeed), start.speed);
  block_.SetI32(AxisField(axis, axis::kJogTarget), start.target);
  block_.SetI32(AxisField(axis, axis::kJogAccel), start.acceleration);
  block_.SetI32(AxisField(axis, axis::kJogDir), start.direction);
  block_.SetByte(AxisField(axis, axis::kJogStop), 0);
  block_.SetI32(AxisExtField(axis, ext::kStepDistance), steps);
  Store<uint8_t>(block_.data(), AxisExtField(axis, ext::kStepRequest), 1, std::memory_order_release);
  axes_[size_t(axis)] = {true, &owner};
  RingDoorbell(block_);
  if (leaseHeld_) leaseHeld_();
  return true;
}

bool JogOwners::StartHoming(int32_t axis, int32_t searchBound, int32_t acceleration) {
  if (!IsJogAxis(axis) || AxisBusy(block_, axis) || block_.Byte(AxisExtField(axis, ext::kMotionState)) != ext::kStill)
    return false;
  lease_.Hold(block_);
  block_.SetI32(AxisExtField(axis, ext::kStepDistance), searchBound);
  block_.SetI32(AxisField(axis, axis::kJogAccel), acceleration);
  block_.SetByte(AxisField(axis, axis::kJogStop), 0);
  Store<uint8_t>(block_.data(), AxisExtField(axis, ext::kHomeRequest), 1, std::memory_order_release);
  axes_[size_t(axis)] = {true, nullptr, true};
  RingDoorbell(block_);
  if (leaseHeld_) leaseHeld_();
  return true;
}

void JogOwners::StopJog(int32_t axis) {
  if (!IsJogAxis(axis)) return;
  RequestJogStop(block_, axis);
  RingDoorbell(block_);
}

void JogOwners::EndJogsOf(const JogOwner& owner) {
  bool any = false;
  for (int32_t a = 0; a < kJogAxes; ++a) {
    Axis& axis = axes_[size_t(a)];
    if (axis.owner != &owner) continue;
    RequestJogStop(block_, a);
    // Still ours until the engine ends it: the lease holds through the ramp.
    axis.owner = nullptr;
    any = true;
  }
  if (any) RingDoorbell(block_);
}

void JogOwners::EndAll() {
  std::array<JogOwner*, kJogAxes> told{};
  size_t tell = 0;
  bool any = false;
  for (int32_t a = 0; a < kJogAxes; ++a) {
    Axis& axis = axes_[size_t(a)];
    if (!axis.running) continue;
    RequestJogStop(block_, a);
    any = true;
    if (axis.owner != nullptr) {
      bool seen = false;
      for (size_t i = 0; i < tell; ++i) seen = seen || told[i] == axis.owner;
      if (!seen) told[tell++] = axis.owner;
      axis.owner = nullptr;
    }
  }
  if (any) RingDoorbell(block_);
  // Last: an owner may start nothing from here, but it may look at us.
  for (size_t i = 0; i < tell; ++i) told[i]->JogsEnded();
}

bool JogOwners::Tick() {
  for (int32_t a = 0; a < kJogAxes; ++a) {
    Axis& axis = axes_[size_t(a)];
    if (axis.running && !AxisBusy(block_, a)) axis = Axis{};
  }
  if (Running()) {
    lease_.Renew(block_);
    return true;
  }
  if (lease_.Held()) lease_.Release(block_);
  return false;
}

bool JogOwners::Running() const {
  for (const Axis& axis : axes_)
    if (axis.running) return true;
  return false;
}

const JogOwner* JogOwners::OwnerOf(int32_t axis) const {
  return IsJogAxis(axis) && axes_[size_t(axis)].running ? axes_[size_t(axis)].owner : nullptr;
}

}  // namespace quarn::engine
