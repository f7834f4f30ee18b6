#include "driver/motion_rules.h"

#include <algorithm>
#include <atomic>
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

LimitVerdict WatchLimits(LimitWatch& watch, const LimitLevels& levels, int direction) {
  const bool first = !watch.seen;
  const bool plusRose = !first && levels.plus && !watch.plus;
  const bool minusRose = !first && levels.minus && !watch.minus;
  watch.seen = true;
  watch.plus = levels.plus;
  watch.minus = levels.minus;
  LimitVerdict v;
  if (levels.onePin) {
    // One pin reads as both: it refuses the way the axis went when it opened.
    const bool active = levels.plus || levels.minus;
    if (!active)
      watch.trippedToward = 0;
    else if (plusRose || minusRose)
      watch.trippedToward = int8_t(direction > 0 ? 1 : direction < 0 ? -1 : 0);
    v.refusePlus = active && watch.trippedToward > 0;
    v.refuseMinus = active && watch.trippedToward < 0;
    v.latchEstop = (plusRose || minusRose) && direction != 0 && !levels.override;
    return v;
  }
  v.refusePlus = levels.plus;
  v.refuseMinus = levels.minus;
  v.latchEstop = ((plusRose && direction > 0) || (minusRose && direction < 0)) && !levels.override;
  return v;
}

engine::ext::StopReason LimitStop(const LimitVerdict& verdict, int direction) {
  if (direction > 0 && verdict.refusePlus) return engine::ext::kPlusLimit;
  if (direction < 0 && verdict.refuseMinus) return engine::ext::kMinusLimit;
  return engine::ext::kNotEarly;
}

void HomingSequence::Start(int direction, int64_t bound) {
  phase_ = HomePhase::Search;
  direction_ = direction >= 0 ? 1 : -1;
  bound_ = std::max<int64_t>(bound, 1);
  travelled_ = 0;
  reason_ = engine::ext::kNotEarly;
}

HomePhase HomingSequence::Advance(bool homeActive, int64_t moved, const HomeFaults& faults) {
  if (phase_ != HomePhase::Search && phase_ != HomePhase::Latch) return phase_;
  if (faults.early != engine::ext::kNotEarly || faults.stopRequest) {
    reason_ = faults.early;
    phase_ = HomePhase::Failed;
    return phase_;
  }
  if (phase_ == HomePhase::Search) {
    if (homeActive) {
      phase_ = HomePhase::Latch;
      return phase_;
    }
    travelled_ += moved < 0 ? -moved : moved;
    if (travelled_ >= bound_) {
      reason_ = engine::ext::kHomeNotFound;
      phase_ = HomePhase::Failed;
    }
    return phase_;
  }
  if (!homeActive) phase_ = HomePhase::Done;
  return phase_;
}

int HomingSequence::Direction() const {
  if (phase_ == HomePhase::Search) return direction_;
  if (phase_ == HomePhase::Latch) return -direction_;
  return 0;
}

void ApplyInputLevels(const eb::EngineBlock& block, const std::array<bool, eb::input::kCount>& active,
                      const std::array<int, 6>& direction, InputRules& rules) {
  constexpr int kOverride = 24;
  bool anyLimit = false, latch = false;
  for (size_t a = 0; a < rules.limits.size(); ++a) {
    const int plus = int(3 * a), minus = plus + 1;
    const auto samePin = [&] {
      const auto field = [&](int n, size_t f) { return block.Byte(eb::InputField(n, f)); };
      return field(plus, eb::input::kActive) != 0 && field(minus, eb::input::kActive) != 0 &&
             field(plus, eb::input::kPort) == field(minus, eb::input::kPort) &&
             field(plus, eb::input::kPin) == field(minus, eb::input::kPin);
    };
    const LimitLevels levels{active[size_t(plus)], active[size_t(minus)], samePin(), active[kOverride]};
    rules.limits[a] = WatchLimits(rules.watch[a], levels, direction[a]);
    anyLimit = anyLimit || levels.plus || levels.minus;
    latch = latch || rules.limits[a].latchEstop;
  }
  const bool estopInput = active[eb::input::kEmergencyEntry];
  if (latch || estopInput) block.SetEmergency(true);
  const uint32_t others = block.U32(eb::ext::kEngineFlags) & ~(eb::ext::kFlagLimitActive | eb::ext::kFlagEstopInput);
  block.SetU32(eb::ext::kEngineFlags,
               others | (anyLimit ? eb::ext::kFlagLimitActive : 0) | (estopInput ? eb::ext::kFlagEstopInput : 0));
}

MotionClaim ClaimMotion(uint8_t* block, int a, MotionKind running) {
  MotionClaim c{running, false};
  for (const MotionKind k : kMotionKinds) {
    const size_t at = MotionStartByte(a, k);
    if (std::atomic_ref<uint8_t>(block[at]).load(std::memory_order_acquire) == 0) continue;
    if (c.kind == MotionKind::None) c.kind = k;
    if (k == c.kind)
      c.own = true;
    else
      eb::Store<uint8_t>(block, at, 0, std::memory_order_release);
  }
  return c;
}

bool HomeSharesLimitPin(const eb::EngineBlock& block, int a) {
  if (a < 0 || a >= 6) return false;
  const int home = 3 * a + 2;
  const auto samePin = [&](int n) {
    return block.Byte(eb::InputField(n, eb::input::kActive)) != 0 &&
           block.Byte(eb::InputField(n, eb::input::kPort)) == block.Byte(eb::InputField(home, eb::input::kPort)) &&
           block.Byte(eb::InputField(n, eb::input::kPin)) == block.Byte(eb::InputField(home, eb::input::kPin));
  };
  return samePin(3 * a) || samePin(3 * a + 1);
}

int64_t StepsToTravelEnd(const eb::EngineBlock& block, int a, bool positive) {
  constexpr int64_t kFar = int64_t(1) << 40;
  if (a < 0 || a >= 6 || block.Byte(eb::AxisExtField(a, eb::ext::kHomed)) == 0) return kFar;
  const int32_t min = block.I32(eb::AxisExtField(a, eb::ext::kSoftMin));
  const int32_t max = block.I32(eb::AxisExtField(a, eb::ext::kSoftMax));
  if (min == 0 && max == 0) return kFar;
  const int64_t at = block.AxisPosition(a);
  return positive ? int64_t(max) - at : at - int64_t(min);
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
