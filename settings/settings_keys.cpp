/*
 * Builds per-axis key names by printing the axis index into a pattern: "Steps[%d]" with axis 2
 * gives "Steps[2]".
 */
#include "settings/settings_keys.h"

#include <cstdio>

namespace quarn::settings {

namespace {
std::string AxisKey(const char* pattern, int axis) {
  // The longest key, "HomeSearchVel[5]", takes 16 characters; snprintf would cut off anything past
  // 31.
  char text[32];
  std::snprintf(text, sizeof text, pattern, axis);
  return text;
}
}  // namespace

std::string AxisKeyOf(const char* pattern, int axis) { return AxisKey(pattern, axis); }
std::string StepsKey(int axis) { return AxisKey(kStepsPattern, axis); }
std::string VelKey(int axis) { return AxisKey(kVelPattern, axis); }
std::string AccKey(int axis) { return AxisKey(kAccPattern, axis); }

}  // namespace quarn::settings
