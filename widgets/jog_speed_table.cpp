#include "widgets/jog_speed_table.h"

#include "engine/operator_state.h"
#include "settings/motor_settings.h"
#include "settings/settings_reader.h"

namespace quarn::widgets {

JogAxisSpeed JogAxisSpeedFor(double steps, double velocity, double acceleration) {
  // The tuning dialog's own arithmetic at full speed, as a host's jog and
  // the I/O dialog's test move take it.
  const engine::JogStart full = engine::JogFieldsAt({steps, velocity, acceleration}, 1, 1.0);
  return {full.speed, full.acceleration};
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
