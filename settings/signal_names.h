#pragma once
// What the operator calls each signal, for every line that names one to
// him (the pin-plan check, the status line, the I/O dialog): the captions
// of the signal selection pages, "Emergency Stop" for their mandatory row;
// the step and direction outputs, which no selection page lists, by the
// output pins page's captions, and an encoder's two channels by the encoder
// pins page's. Indexed like the key tables of settings_keys.h.
#include <array>
#include <string>

namespace quarn::settings {

inline constexpr std::array<const char*, 26> kInputNames = {
    "Limit X ++",   "Limit X --", "Home X",      "Limit Y ++",      "Limit Y --",     "Home Y",       "Limit Z ++",
    "Limit Z --",   "Home Z",     "Limit A ++",  "Limit A --",      "Home A",         "Limit B ++",   "Limit B --",
    "Home B",       "Limit C ++", "Limit C --",  "Home C",          "Activation 1",   "Activation 2", "Activation 3",
    "Activation 4", "Digitize",   "Index Pulse", "Limits OverRide", "Emergency Stop",
};

inline constexpr std::array<const char*, 10> kOutputNames = {
    "Digitise Trigger Pulse",
    "Enable line 1",
    "Enable line 2",
    "Enable line 3",
    "Enable line 4",
    "Enable line 5",
    "Enable line 6",
    "External Activation Pulse 1",
    "External Activation Pulse 2",
    "External Activation Pulse 3",
};

// By axis row, X to C and the spindle.
inline constexpr std::array<const char*, 7> kStepNames = {"X Axis Step", "Y Axis Step", "Z Axis Step", "A Axis Step",
                                                          "B Axis Step", "C Axis Step", "Spindle Step"};
inline constexpr std::array<const char*, 7> kDirNames = {"X Axis Direction", "Y Axis Direction", "Z Axis Direction",
                                                         "A Axis Direction", "B Axis Direction", "C Axis Direction",
                                                         "Spindle Dir"};

// By encoder record 0 to 2 (the operator's encoders 1 to 3).
inline constexpr std::array<const char*, 3> kEncoderNames = {"Encoder #1", "Encoder #2", "Encoder #3"};

// "Encoder #1 Quadrature #1": channel 1 is A, channel 2 is B.
inline std::string EncoderChannelName(int encoder, int channel) {
  return std::string(kEncoderNames[static_cast<size_t>(encoder)]) + " Quadrature #" + std::to_string(channel);
}

}  // namespace quarn::settings
