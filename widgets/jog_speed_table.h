#pragma once
// The jog pad's speeds in the units of the axis records' jog fields, from
// the motor settings of each axis ("Steps[a]", "Vel[a]", "Acc[a]", with the
// motor tuning dialog's defaults), computed as that dialog computes its
// test jog: the velocity limited to 25000 / steps, then
//   speed        = steps x velocity x 256
//   acceleration = steps x acceleration x 256 / 25000
// truncated toward zero and saturated to 32 bits. No Qt.
#include <array>
#include <cstdint>

#include "widgets/jog_geometry.h"

namespace quarn::settings {
class SettingsReader;
}

namespace quarn::widgets {

struct JogAxisSpeed {
  int32_t speed = 0;
  int32_t acceleration = 0;
  friend bool operator==(const JogAxisSpeed&, const JogAxisSpeed&) = default;
};

JogAxisSpeed JogAxisSpeedFor(double stepsPerUnit, double velocity, double acceleration);

using JogSpeedTable = std::array<JogAxisSpeed, kJogAxisCount>;

// Every axis, read from the settings now.
JogSpeedTable ReadJogSpeedTable(const settings::SettingsReader& settings);

}  // namespace quarn::widgets
