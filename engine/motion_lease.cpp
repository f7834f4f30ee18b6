#include "engine/motion_lease.h"

#include "platform/device/futex_word.h"

namespace quarn::engine {

void MotionLease::Hold(const EngineBlock& block) {
  held_ = true;
  Renew(block);
}

void MotionLease::Renew(const EngineBlock& block) {
  if (!held_) return;
  value_ = NextLease(value_);
  block.SetU32(ext::kLease, value_);
}

void MotionLease::Release(const EngineBlock& block) {
  held_ = false;
  block.SetU32(ext::kLease, 0);
}

void RingDoorbell(const EngineBlock& block) {
  // The word is aligned inside the mapping; the engine sleeps on the same pages.
  device::RingFutexWord(reinterpret_cast<uint32_t*>(block.data() + ext::kDoorbell));
}

}  // namespace quarn::engine
