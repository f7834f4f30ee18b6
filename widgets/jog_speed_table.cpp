#include "widgets/jog_speed_table.h"

#include "settings/motor_settings.h"
#include "settings/motor_tuning.h"
#include "settings/settings_reader.h"

namespace quarn::widgets {

JogAxisSpeed JogAxisSpeedFor(double steps, double velocity, double acceleration) {
  // The tuning dialog's own arithmetic, so both give the same numbers.
  velocity = settings::LimitVelocity(velocity, steps);
  return {settings::JogSpeed(steps, velocity), settings::JogAcceleration(steps, acceleration)};
}

JogSpeedTable ReadJogSpeedTable(const settings::SettingsReader& settings) {
  JogSpeedTable table{};
  for (int a = 0; a < kJogAxisCount; ++a) {
    // One reader of the motor settings, with the dialog's defaults and its
    // refusal of steps and accelerations that are not positive.
    const settings::MotorSettings m = settings::ReadMotorSettings(settings, a);
    table[size_t(a)] = JogAxisSpeedFor(m.steps, m.velocity, m.acceleration);
  }
  return table;
}

}  // namespace quarn::widgets
