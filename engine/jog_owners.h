#pragma once
// Which owner (a jog pad, the motor dialog) started the jog that runs on
// each axis of one control's block, and the lease that keeps those jogs
// alive. A start holds the lease first and writes the start handshake; a
// stop writes the stop request; both ring the doorbell. An axis stays the
// control's until the engine clears its jog active (the ramp has ended):
// the timer polls that, renews the lease meanwhile, and writes 0 after the
// last. No Qt: the control drives Tick from its own timer.
#include <array>
#include <cstdint>
#include <functional>

#include "engine/engine_block.h"
#include "engine/jog_gate.h"
#include "engine/motion_lease.h"

namespace quarn::engine {

// The axes a front end jogs: X to C. The spindle and anything else is no axis.
inline constexpr int32_t kJogAxes = 6;
constexpr bool IsJogAxis(int32_t axis) { return axis >= 0 && axis < kJogAxes; }

// The start handshake: parameters and the cleared stop request first, jog
// active = 1 last with release order, only while jog active reads 0 (the
// driver clears it when the axis has stopped). False when nothing was
// written (axis busy or no axis).
bool StartJogIfIdle(const EngineBlock& block, int32_t axis, const JogStart& start);
// Jog stop request = 1 on an axis of X to C.
void RequestJogStop(const EngineBlock& block, int32_t axis);

class JogOwners final : public JogGate {
 public:
  // `leaseHeld` runs after every start, so the caller's timer runs Tick.
  JogOwners(uint8_t* block, std::function<void()> leaseHeld);

  bool StartJog(JogOwner& owner, int32_t axis, const JogStart& start) override;
  // A step move of `steps` (> 0) on an idle axis: the lease held, the jog
  // fields as for a jog (jog active untouched), the distance, then the
  // step request = 1 last with release order; the doorbell. The engine
  // clears the request when the move has ended at rest; a stop request
  // ends it early like a jog. False when nothing was written.
  bool StartStep(JogOwner& owner, int32_t axis, const JogStart& start, int32_t steps) override;
  void StopJog(int32_t axis) override;
  void EndJogsOf(const JogOwner& owner) override;

  // Every jog the control started gets its stop request; their owners are
  // told (JogOwner::JogsEnded) after the stops are written.
  void EndAll();

  // A home request on axis 0 to 5, refused (false, nothing written) while
  // any motion of ours or the engine's runs there: the search bound in
  // steps, the acceleration into the jog field, then the request byte with
  // release order, under the lease like a jog. EndAll stops it too.
  bool StartHoming(int32_t axis, int32_t searchBound, int32_t acceleration);
  bool Homing(int32_t axis) const { return IsJogAxis(axis) && axes_[size_t(axis)].homing; }
  // The timer: forgets the axes whose jog the engine has ended, renews the
  // lease while any runs, and releases it after the last. False once none
  // runs (the timer may stop).
  bool Tick();

  bool Running() const;
  // The owner of the jog on `axis`; null when none runs or its owner let go.
  const JogOwner* OwnerOf(int32_t axis) const;
  const MotionLease& Lease() const { return lease_; }

 private:
  struct Axis {
    bool running = false;       // started by us, jog active or step request not yet seen clear
    JogOwner* owner = nullptr;  // null once its owner's jogs were ended
    bool homing = false;        // a home request of ours, not yet seen cleared
  };

  EngineBlock block_;
  std::function<void()> leaseHeld_;
  MotionLease lease_;
  std::array<Axis, kJogAxes> axes_{};
};

}  // namespace quarn::engine
