#pragma once
// How many printer port pins the signal pages report as still free, from the
// stored ports and axes. Each port carries five input pins (10 to 13, 15)
// and twelve output pins (1 to 9, 14, 16, 17); every axis and the spindle
// in use takes a step and a direction pin. Qt-free.
#include <cstdint>

namespace quarn::settings {

class SettingsReader;

inline constexpr int32_t kInputPinsPerPort = 5;
inline constexpr int32_t kOutputPinsPerPort = 12;
inline constexpr int32_t kPinsPerAxis = 2;

// Five for each port whose key holds exactly 1.
int32_t FreeInputPins(const SettingsReader& settings);
// Twelve for each port in use, less two for each axis and the spindle in
// use; negative when more axes are chosen than the ports can carry.
int32_t FreeOutputPins(const SettingsReader& settings);

}  // namespace quarn::settings
