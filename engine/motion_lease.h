#pragma once
// The front end's side of the engines' fail-safe: the lease that keeps a
// motion the control started alive, and the doorbell that wakes the engine
// when motion changes. While any such motion runs the control advances the
// lease (never to 0) before the motion's start byte and then at least every
// kLeaseRenewMs; an engine ends the motion when the lease stops changing,
// as it does when the host freezes or dies. 0 means no lease: a host that
// writes jog fields itself is left alone. No Qt; the control's timer calls
// Renew.
#include <cstdint>

#include "engine/engine_block.h"

namespace quarn::engine {

// The renewal period of the control's timer: inside the engines' 50 ms
// bound with room for a coarse timer's slack.
inline constexpr int kLeaseRenewMs = 40;

// The value after `lease`, skipping 0 (no lease) when the counter wraps.
constexpr uint32_t NextLease(uint32_t lease) { return lease + 1 == 0 ? 1 : lease + 1; }

class MotionLease {
 public:
  // Before a motion's start byte: the lease advanced and written.
  void Hold(const EngineBlock& block);
  // The timer, while held: advanced and written again.
  void Renew(const EngineBlock& block);
  // After the last motion ended: 0 written.
  void Release(const EngineBlock& block);

  bool Held() const { return held_; }
  uint32_t Value() const { return held_ ? value_ : 0; }

 private:
  // Kept across releases, so a new hold never writes the value the engine
  // saw last and could take for stale.
  uint32_t value_ = 0;
  bool held_ = false;
};

// +1 on the doorbell word and a wake of the engine sleeping on it; after a
// jog's start or stop and after an emergency click.
void RingDoorbell(const EngineBlock& block);

}  // namespace quarn::engine
