#pragma once
// The trapezoid speed profile of the motor setup dialog as numbers: where
// its corners lie for a velocity and acceleration, and the limits its
// painting keeps them in. Plain functions, no Qt.
#include <array>
#include <cstdint>

namespace quarn::settings {

// The graph's four values, in the order the graph keeps them.
struct ProfileShape {
  int32_t height = 0;
  int32_t ramp = 0;  // length of each ramp in pixels
  int32_t top = 0;   // y of the plateau
  int32_t width = 0;

  bool operator==(const ProfileShape&) const = default;
};

// The shape for a graph of `height` x `width` pixels: the full height
// stands for the velocity limit 25000 / steps per unit, the full width for
// a ratio velocity / acceleration of 10. Saturated into 32 bits.
ProfileShape ProfileFor(int32_t height, int32_t width, double steps, double velocity, double acceleration);

// The limits painting applies and keeps: the plateau no lower than 5 pixels
// above the bottom, a ramp no longer than half the width.
ProfileShape ClampProfile(ProfileShape shape);

struct ProfilePoint {
  int32_t x = 0;
  int32_t y = 0;
  bool operator==(const ProfilePoint&) const = default;
};

// The polyline of a (clamped) shape: bottom left, up the ramp, along the
// plateau, down to bottom right. Saturated into 32 bits.
std::array<ProfilePoint, 4> ProfilePolyline(const ProfileShape& shape);

}  // namespace quarn::settings
