#pragma once
// Names of the quarn component's HAL pins, indexed like the engine block's
// tables: axis records 0-6, input entries 0-25, output entries 0-9.
#include <array>

namespace quarn::driver {

inline constexpr char kHalComponent[] = "quarn";

// quarn.<axis>.velocity-cmd and the rest; "s" is the spindle record.
inline constexpr std::array<const char*, 7> kHalAxes = {"x", "y", "z", "a", "b", "c", "s"};

// quarn.in.<signal>
inline constexpr std::array<const char*, 26> kHalInputs = {
    "x-limit-plus",    "x-limit-minus", "x-home",     "y-limit-plus", "y-limit-minus", "y-home",
    "z-limit-plus",    "z-limit-minus", "z-home",     "a-limit-plus", "a-limit-minus", "a-home",
    "b-limit-plus",    "b-limit-minus", "b-home",     "c-limit-plus", "c-limit-minus", "c-home",
    "activate-1",      "activate-2",    "activate-3", "activate-4",   "digitize",      "index",
    "limits-override", "emergency",
};

// quarn.out.<signal>
inline constexpr std::array<const char*, 10> kHalOutputs = {
    "digitize-trigger", "enable-1", "enable-2", "enable-3", "enable-4",
    "enable-5",         "enable-6", "extern-1", "extern-2", "extern-3",
};

// quarn.encoder.<n>.counts takes the settings' numbers 1 to 3 (record n - 1).
inline constexpr int kHalEncoders = 3;

}  // namespace quarn::driver
