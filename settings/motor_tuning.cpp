/*
 * Turns steps per unit, velocity and acceleration into slider steps, slider positions and jog
 * units, and converts pulse widths between microseconds and clock ticks. Recalculate runs the
 * whole chain, and each double that becomes an integer goes through SaturateInt32. No function
 * keeps state, so the calls need no order between them.
 */
#include "settings/motor_tuning.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quarn::settings {

namespace {

// How close a quotient must come to a whole number to count as it: far
// above the error of a division and of a value shown with 15 digits, far
// below any difference an operator can type.
constexpr double kWholeTolerance = 1e-9;

}  // namespace

int32_t SaturateInt32(double v) {
  if (std::isnan(v)) return 0;
  const double t = std::trunc(v);
  // Both limits are exact as doubles, and infinities end here too, so the cast below sees in-range
  // values only.
  if (t <= double(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
  if (t >= double(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(t);
}

bool IsValidTuning(double v) { return std::isfinite(v) && v > 0.0; }

double LimitVelocity(double velocity, double steps) {
  if (velocity * steps > kMaxStepRate) return kMaxStepRate / steps;
  return velocity;
}

int32_t JogSpeed(double steps, double velocity) {
  // The two factors multiply to 256: 1000 steps per unit at velocity 2 come to 512000 before
  // truncation.
  const double s = steps * 0.00004;
  return SaturateInt32(s * velocity * 6400000.0);
}

int32_t JogAcceleration(double steps, double acceleration) {
  const double s = steps * 0.00004;
  return SaturateInt32(s * acceleration * 256.0);
}

int32_t SliderPosition(double value, double step) {
  const double ratio = value / step;
  // A zero step ends here: the quotient is infinite and saturates, or is NaN (0 / 0) and gives 0.
  if (!std::isfinite(ratio)) return SaturateInt32(ratio);
  const double nearest = std::round(ratio);
  // 2 / 0.025 may come out a hair under 80, which truncation alone would turn into 79. The
  // tolerance grows with the quotient, as the rounding error does.
  if (std::fabs(ratio - nearest) <= kWholeTolerance * std::max(1.0, std::fabs(nearest))) return SaturateInt32(nearest);
  return SaturateInt32(ratio);
}

Recalculation Recalculate(double steps, double velocity, double acceleration) {
  Recalculation r;
  r.velocityStep = kMaxStepRate / steps * 0.001;
  r.accelerationStep = 125000.0 / steps * 0.001;
  // Must come before the jog speed and the velocity position, which are both taken from the
  // limited value.
  r.velocity = LimitVelocity(velocity, steps);
  r.jogSpeed = JogSpeed(steps, r.velocity);
  r.jogAcceleration = JogAcceleration(steps, acceleration);
  r.accelerationPosition = SliderPosition(acceleration, r.accelerationStep);
  r.velocityPosition = SliderPosition(r.velocity, r.velocityStep);
  return r;
}

int32_t MicrosFromTicks(int32_t ticks, int64_t clockHz) {
  const double microsPerTick = 1.0 / (double(clockHz) * 0.000001);
  return SaturateInt32(double(ticks) * microsPerTick);
}

int32_t TicksFromMicros(int32_t micros, int64_t clockHz) {
  return SaturateInt32(double(clockHz) * double(micros) / 1000000.0);
}

int32_t LimitPulseMicros(int32_t micros) { return std::clamp(micros, kMinPulseMicros, kMaxPulseMicros); }

int32_t LimitPulseTicks(int32_t ticks, int64_t clockHz) {
  // Below 1 MHz a microsecond truncates to 0 ticks, so the floor of 1 takes over. There is no
  // upper limit here.
  return std::max({ticks, TicksFromMicros(kMinPulseMicros, clockHz), int32_t(1)});
}

int32_t LimitDirMicros(int32_t micros) { return std::clamp(micros, kMinDirMicros, kMaxDirMicros); }

}  // namespace quarn::settings
