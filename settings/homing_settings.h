#pragma once
// Homing, travel and the work offsets of one axis as the settings hold them
// ("HomeDir[a]", "HomeSearchVel[a]", "HomeLatchVel[a]", "HomePos[a]",
// "TravelMin[a]", "TravelMax[a]", "Offset1[a]" to "Offset6[a]") and the
// active offset set ("OffsetSet"). One reader for the dialog, the loader and
// the control's offsets.
#include <array>
#include <cstdint>

#include "settings/settings_keys.h"
#include "settings/settings_reader.h"

namespace quarn::settings {

struct HomingSettings {
  int32_t dir = 0;       // 0 searches "--", 1 "++"
  double searchVel = 0;  // units per second
  double latchVel = 0;   // units per second
  double homePos = 0;    // units, what the home switch reads
  double travelMin = 0;  // units; both 0: no soft limits
  double travelMax = 0;
  std::array<double, kOffsetSets> offsets{};  // units, machine frame; set n at n - 1
};

// The values of axis 0 to 5; any other axis gives all zeros. A home speed
// that is not a positive number gives its default share of the axis's
// velocity limit, one above the limit gives the limit. Positions that are
// not finite numbers read 0, a direction other than 1 reads 0.
HomingSettings ReadHomingSettings(const SettingsReader& settings, int axis);

// Stores everything but the offsets of axis 0 to 5; another axis stores nothing.
void WriteHomingSettings(SettingsWriter& settings, int axis, const HomingSettings& values);

// Stores the offset of set 1 to 6 of axis 0 to 5; anything else stores nothing.
void WriteOffset(SettingsWriter& settings, int axis, int set, double value);

// The active offset set, 1 to 6; anything else stored reads 1.
int32_t ReadOffsetSet(const SettingsReader& settings);
constexpr bool IsOffsetSet(int32_t set) { return set >= 1 && set <= kOffsetSets; }

// What the dialog refuses, the first field in its order that is wrong.
enum class HomingProblem { kNone, kSearchVel, kLatchVel, kTravel, kHomePos };
// `velocityLimit` is the axis's Vel[a] as the motor settings read it.
HomingProblem CheckHoming(const HomingSettings& values, double velocityLimit);

}  // namespace quarn::settings
