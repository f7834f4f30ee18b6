/*
 * Turns homing, travel and offset settings, held in machine units, into the whole steps and jog
 * speeds the engine block carries. Lengths become steps through one rounding helper, so limits,
 * home position and offsets round alike. The block writers use relaxed stores and must run after a
 * configuration load, which zeroes the extension area.
 */
#include "engine/homing_fields.h"

#include <cmath>

#include "settings/homing_settings.h"
#include "settings/motor_settings.h"
#include "settings/motor_tuning.h"
#include "settings/settings_keys.h"

namespace quarn::engine {

int32_t UnitsToSteps(double units, double steps) { return settings::SaturateInt32(std::round(units * steps)); }

void WriteHomingFields(const settings::SettingsReader& s, const EngineBlock& block) {
  for (int a = 0; a < settings::kAxisCount; ++a) {
    const settings::MotorSettings m = settings::ReadMotorSettings(s, a);
    const settings::HomingSettings h = settings::ReadHomingSettings(s, a);
    // A pair that is not a travel (the dialog refuses it, a hand-edited
    // profile may not) still goes to the engine: it refuses motion outside
    // it once homed, which stops the machine rather than free it.
    block.SetI32(AxisExtField(a, ext::kSoftMin), UnitsToSteps(h.travelMin, m.steps));
    block.SetI32(AxisExtField(a, ext::kSoftMax), UnitsToSteps(h.travelMax, m.steps));
    block.SetI32(AxisExtField(a, ext::kHomeSearchVel), settings::JogSpeed(m.steps, h.searchVel));
    block.SetI32(AxisExtField(a, ext::kHomeLatchVel), settings::JogSpeed(m.steps, h.latchVel));
    block.SetI32(AxisExtField(a, ext::kHomePosition), UnitsToSteps(h.homePos, m.steps));
    block.SetByte(AxisExtField(a, ext::kHomeDir), static_cast<uint8_t>(h.dir));
    // One setting serves every axis; sets count from 1 and memories from 0, so set 1 selects
    // memory 0.
    block.SetI32(AxisField(a, axis::kActiveMemory), settings::ReadOffsetSet(s) - 1);
  }
}

int32_t HomeSearchBound(const settings::SettingsReader& s, int a) {
  const settings::HomingSettings h = settings::ReadHomingSettings(s, a);
  const double steps = settings::ReadMotorSettings(s, a).steps;
  const bool noTravel = h.travelMin == 0 && h.travelMax == 0;
  const int32_t units = s.GetInt(settings::kUnits.name, settings::kUnits.fallback);
  // Travel -200 to 0 gives 300 units, at 400 steps per unit 120000 steps. With both ends 0 the
  // length is fixed: 40 in inches, otherwise 1000.
  const double length = noTravel ? (units == 1 ? 40.0 : 1000.0) : 1.5 * std::fabs(h.travelMax - h.travelMin);
  const int32_t bound = UnitsToSteps(length, steps);
  // The step distance field must be above 0, so a zero scale still gives 1.
  return bound < 1 ? 1 : bound;
}

// Solves position - memory = value in steps: position 5000, value 2 at 400 steps per unit gives
// 4200. Subtracting as double avoids 32-bit wrap before saturation.
int32_t TouchOffMemory(int32_t position, double value, double steps) {
  return settings::SaturateInt32(double(position) - std::round(value * steps));
}

void WriteOffsetMemories(const settings::SettingsReader& s, const EngineBlock& block, int a) {
  if (a < 0 || a >= settings::kAxisCount) return;
  const settings::HomingSettings h = settings::ReadHomingSettings(s, a);
  const double steps = settings::ReadMotorSettings(s, a).steps;
  for (int n = 0; n < settings::kOffsetSets; ++n)
    block.SetI32(AxisMemory(a, n), UnitsToSteps(h.offsets[size_t(n)], steps));
  block.SetI32(AxisField(a, axis::kActiveMemory), settings::ReadOffsetSet(s) - 1);
}

}  // namespace quarn::engine
