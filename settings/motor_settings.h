#pragma once
// The tuned motion of one axis as the settings hold it: steps per unit,
// maximum velocity and acceleration ("Steps[a]", "Vel[a]", "Acc[a]"), with
// the motor setup dialog's defaults. One reader for the dialog and for
// everyone who jogs with the tuned values.
#include "settings/settings_reader.h"

namespace quarn::settings {

struct MotorSettings {
  double steps = 0;     // steps per unit
  double velocity = 0;  // units per second
  double acceleration = 0;
};

// The values of axis 0 to 5. A stored steps per unit or acceleration that
// is not a positive number (0, negative, text that reads as 0, beyond the
// double range) gives the axis's default instead, and so does a velocity
// beyond the double range; the velocity is limited to 25000 / steps per
// unit. Any other axis gives all zeros.
MotorSettings ReadMotorSettings(const SettingsReader& settings, int axis);

// Stores the values of axis 0 to 5 ("Vel", "Acc", then "Steps", with 4, 8
// and 10 significant digits); another axis stores nothing.
void WriteMotorSettings(SettingsWriter& settings, int axis, const MotorSettings& values);

}  // namespace quarn::settings
