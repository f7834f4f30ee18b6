/*
 * Moves one axis's tuning between the store and a MotorSettings; unusable values are replaced on
 * reading only, while writing stores what it is given.
 */
#include "settings/motor_settings.h"

#include <cmath>

#include "settings/motor_tuning.h"
#include "settings/real_text.h"
#include "settings/settings_keys.h"

namespace quarn::settings {

namespace {

bool IsTunedAxis(int axis) { return axis >= 0 && axis < kAxisCount; }

double ValidOr(double value, const char* fallbackText) {
  return IsValidTuning(value) ? value : ParseReal(fallbackText);
}

}  // namespace

MotorSettings ReadMotorSettings(const SettingsReader& settings, int axis) {
  // Must come before the axis indexes the table of defaults.
  if (!IsTunedAxis(axis)) return {};
  const char* stepsDefault = kTuningStepsDefaults[static_cast<size_t>(axis)];
  MotorSettings m;
  // Settled before the velocity, whose limit depends on it: 1000 steps per unit allow at most
  // 25000 / 1000 = 25 units per second.
  m.steps = ValidOr(settings.GetReal(StepsKey(axis), stepsDefault), stepsDefault);
  double velocity = settings.GetReal(VelKey(axis), kTuningVelDefault);
  // Zero or a negative velocity is not replaced here but goes on to LimitVelocity.
  if (!std::isfinite(velocity)) velocity = ParseReal(kTuningVelDefault);
  m.velocity = LimitVelocity(velocity, m.steps);
  m.acceleration = ValidOr(settings.GetReal(AccKey(axis), kTuningAccDefault), kTuningAccDefault);
  return m;
}

void WriteMotorSettings(SettingsWriter& settings, int axis, const MotorSettings& values) {
  if (!IsTunedAxis(axis)) return;
  SettingsBatch batch(settings);
  settings.WriteReal(VelKey(axis), values.velocity, kVelDigits);
  settings.WriteReal(AccKey(axis), values.acceleration, kAccDigits);
  settings.WriteReal(StepsKey(axis), values.steps, kStepsDigits);
}

}  // namespace quarn::settings
