/*
 * Computes the corners of a trapezoid from a velocity and an acceleration: ProfileFor gives the
 * raw shape, ClampProfile limits it, and ProfilePolyline turns it into four points.
 */
#include "settings/profile_geometry.h"

#include <algorithm>
#include <limits>

#include "settings/motor_tuning.h"

namespace quarn::settings {

namespace {

// Corner arithmetic in 64 bits, stored back into 32.
int32_t Narrow(int64_t v) {
  return int32_t(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

constexpr int32_t kMargin = 5;

}  // namespace

ProfileShape ProfileFor(int32_t height, int32_t width, double steps, double velocity, double acceleration) {
  // At height 100, steps 100 and velocity 125 the limit is 250, so the plateau is 50 pixels high
  // and top, measured downwards, is 50.
  const int32_t plateau = SaturateInt32(double(height) / (kMaxStepRate / steps) * velocity);
  const int32_t ramp = SaturateInt32(velocity / acceleration * (double(width) * 0.1));
  return {height, ramp, Narrow(int64_t(height) - plateau), width};
}

ProfileShape ClampProfile(ProfileShape s) {
  const int64_t lowest = int64_t(s.height) - kMargin;
  if (s.top > lowest) s.top = Narrow(lowest);
  // For width 200 a ramp of 150 becomes 100.
  if (s.ramp > s.width / 2) s.ramp = s.width / 2;
  return s;
}

std::array<ProfilePoint, 4> ProfilePolyline(const ProfileShape& s) {
  const int32_t bottom = Narrow(int64_t(s.height) - kMargin);
  return {{
      {kMargin, bottom},
      {s.ramp, s.top},
      {Narrow(int64_t(s.width) - s.ramp - kMargin), s.top},
      {Narrow(int64_t(s.width) - kMargin), bottom},
  }};
}

}  // namespace quarn::settings
