/*
 * Reads, writes and checks the homing values of one axis, building each key from a pattern and the
 * axis number. Reading repairs bad values, using the velocity limit from the motor settings,
 * whereas CheckHoming changes nothing and reports the first problem. Writing stores values as
 * given, so a caller wanting them checked must call CheckHoming first.
 */
#include "settings/homing_settings.h"

#include <cmath>

#include "settings/motor_settings.h"

namespace quarn::settings {

namespace {

bool IsAxis(int axis) { return axis >= 0 && axis < kAxisCount; }

double FiniteOr0(double v) { return std::isfinite(v) ? v : 0.0; }

double ReadReal(const SettingsReader& s, const AxisRealKey& key, int axis) {
  return FiniteOr0(s.GetReal(AxisKeyOf(key.pattern, axis), key.fallback));
}

// An absent key reads as 0 and so takes the default share, as does an infinite value. With a limit
// of 10, a stored 12 gives 10, 4 stays 4, and -1 gives 10 * ofVelocity.
double ReadSpeed(const SettingsReader& s, const AxisSpeedKey& key, int axis, double limit) {
  const double v = s.GetReal(AxisKeyOf(key.pattern, axis), "0");
  if (!std::isfinite(v) || v <= 0) return limit * key.ofVelocity;
  return v > limit ? limit : v;
}

}  // namespace

HomingSettings ReadHomingSettings(const SettingsReader& settings, int axis) {
  if (!IsAxis(axis)) return {};
  // Taken from the reader, not the raw key, so the home speeds follow the velocity after its own
  // limiting.
  const double limit = ReadMotorSettings(settings, axis).velocity;
  HomingSettings h;
  h.dir = settings.GetInt(AxisKeyOf(kHomeDir.pattern, axis), kHomeDir.fallback) == 1 ? 1 : 0;
  h.searchVel = ReadSpeed(settings, kHomeSearchVel, axis, limit);
  h.latchVel = ReadSpeed(settings, kHomeLatchVel, axis, limit);
  h.homePos = ReadReal(settings, kHomePos, axis);
  h.travelMin = ReadReal(settings, kTravelMin, axis);
  h.travelMax = ReadReal(settings, kTravelMax, axis);
  for (size_t n = 0; n < kOffsets.size(); ++n) h.offsets[n] = ReadReal(settings, kOffsets[n], axis);
  return h;
}

void WriteHomingSettings(SettingsWriter& settings, int axis, const HomingSettings& values) {
  if (!IsAxis(axis)) return;
  SettingsBatch batch(settings);
  settings.WriteInt(AxisKeyOf(kHomeDir.pattern, axis), values.dir);
  settings.WriteReal(AxisKeyOf(kHomeSearchVel.pattern, axis), values.searchVel, kHomeSearchVel.digits);
  settings.WriteReal(AxisKeyOf(kHomeLatchVel.pattern, axis), values.latchVel, kHomeLatchVel.digits);
  settings.WriteReal(AxisKeyOf(kHomePos.pattern, axis), values.homePos, kHomePos.digits);
  settings.WriteReal(AxisKeyOf(kTravelMin.pattern, axis), values.travelMin, kTravelMin.digits);
  settings.WriteReal(AxisKeyOf(kTravelMax.pattern, axis), values.travelMax, kTravelMax.digits);
}

void WriteOffset(SettingsWriter& settings, int axis, int set, double value) {
  if (!IsAxis(axis) || !IsOffsetSet(set)) return;
  // Sets count from 1 and the array from 0: set 6 uses kOffsets[5].
  const AxisRealKey& key = kOffsets[static_cast<size_t>(set - 1)];
  settings.WriteReal(AxisKeyOf(key.pattern, axis), value, key.digits);
}

int32_t ReadOffsetSet(const SettingsReader& settings) {
  const int32_t set = settings.GetInt(kOffsetSet.name, kOffsetSet.fallback);
  return IsOffsetSet(set) ? set : kOffsetSet.fallback;
}

HomingProblem CheckHoming(const HomingSettings& v, double velocityLimit) {
  // A speed equal to the limit passes; with a limit of 0 none does.
  const auto speedOk = [&](double s) { return std::isfinite(s) && s > 0 && s <= velocityLimit; };
  if (!speedOk(v.searchVel)) return HomingProblem::kSearchVel;
  if (!speedOk(v.latchVel)) return HomingProblem::kLatchVel;
  const bool noTravel = v.travelMin == 0 && v.travelMax == 0;
  // Written as a negated less-than so that a NaN bound is refused too. Equal bounds fail unless
  // both are 0. For travel -5 to 5, a home position of 5 passes and 6 gives kHomePos.
  if (!noTravel && !(v.travelMin < v.travelMax)) return HomingProblem::kTravel;
  if (!noTravel && (v.homePos < v.travelMin || v.homePos > v.travelMax)) return HomingProblem::kHomePos;
  return HomingProblem::kNone;
}

}  // namespace quarn::settings
