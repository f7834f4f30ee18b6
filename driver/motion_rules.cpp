#include "driver/motion_rules.h"

#include <algorithm>
#include <cmath>

namespace quarn::driver {

namespace eb = quarn::engine;

LeaseVerdict WatchLease(LeaseWatch& watch, uint32_t lease, int64_t nowMicros) {
  if (lease == 0) {
    watch = LeaseWatch{};
    return LeaseVerdict::None;
  }
  if (!watch.seen || lease != watch.last) {
    watch.seen = true;
    watch.last = lease;
    watch.since = nowMicros;
    return LeaseVerdict::Held;
  }
  // A clock that steps back is no evidence of life: count from the old reading.
  return nowMicros - watch.since >= kLeaseBoundMicros ? LeaseVerdict::Lapsed : LeaseVerdict::Held;
}

void MotionGuard::Watch(uint32_t lease, int64_t nowMicros) {
  lapsed_ = WatchLease(lease_, lease, nowMicros) == LeaseVerdict::Lapsed;
}

void MotionGuard::HostGone(const std::array<bool, eb::axis::kCount>& moving) {
  for (size_t a = 0; a < moving.size(); ++a) hostGone_[a] = hostGone_[a] || moving[a];
}

eb::ext::StopReason MotionGuard::Verdict(int a) const {
  if (a < 0 || a >= eb::axis::kCount) return eb::ext::kNotEarly;
  if (hostGone_[size_t(a)]) return eb::ext::kHostGone;
  if (lapsed_) return eb::ext::kLeaseLapsed;
  return eb::ext::kNotEarly;
}

void MotionGuard::Ended(int a) {
  if (a >= 0 && a < eb::axis::kCount) hostGone_[size_t(a)] = false;
}

double StepMoveSpeed(double target, double decel, double remaining, double crawl) {
  if (!(target > 0)) return 0;
  if (!(decel > 0)) return target;
  const double braking = std::sqrt(2 * decel * std::max(remaining, 0.0));
  return std::min(target, std::max(braking, std::min(crawl, target)));
}

void ReportMotionStart(const eb::EngineBlock& block, int a, eb::ext::MotionState state) {
  block.SetByte(eb::AxisExtField(a, eb::ext::kStopReason), eb::ext::kNotEarly);
  block.SetByte(eb::AxisExtField(a, eb::ext::kMotionState), state);
}

void ReportMotionEnd(const eb::EngineBlock& block, int a, eb::ext::StopReason reason) {
  block.SetByte(eb::AxisExtField(a, eb::ext::kStopReason), reason);
  block.SetByte(eb::AxisExtField(a, eb::ext::kMotionState), eb::ext::kStill);
}

}  // namespace quarn::driver
