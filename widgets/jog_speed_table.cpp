#include "widgets/jog_speed_table.h"

#include <cmath>
#include <limits>

#include "settings/settings_keys.h"
#include "settings/settings_reader.h"

namespace quarn::widgets {

namespace {

constexpr double kVelocityLimit = 25000.0;  // velocity x steps per unit, at most

int32_t Saturate(double v) {
  v = std::trunc(v);
  if (std::isnan(v)) return 0;
  if (v >= double(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
  if (v <= double(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
  return int32_t(v);
}

}  // namespace

JogAxisSpeed JogAxisSpeedFor(double steps, double velocity, double acceleration) {
  if (velocity * steps > kVelocityLimit) velocity = kVelocityLimit / steps;
  // The same products as the tuning dialog's, so both give the same numbers.
  const double s = steps * 0.00004;
  return {Saturate(s * velocity * 6400000.0), Saturate(s * acceleration * 256.0)};
}

JogSpeedTable ReadJogSpeedTable(const settings::SettingsReader& settings) {
  JogSpeedTable table{};
  for (int a = 0; a < kJogAxisCount; ++a) {
    const double steps = settings.GetReal(settings::StepsKey(a), settings::kTuningStepsDefaults[size_t(a)]);
    const double vel = settings.GetReal(settings::VelKey(a), settings::kTuningVelDefault);
    const double acc = settings.GetReal(settings::AccKey(a), settings::kTuningAccDefault);
    table[size_t(a)] = JogAxisSpeedFor(steps, vel, acc);
  }
  return table;
}

}  // namespace quarn::widgets
