#pragma once
// The machine's pin plan as quarn-hal wires it: what each enabled signal uses
// on which port, read from the settings exactly as the loader reads them,
// and the check that refuses a plan HAL would load but run wrongly.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "settings/settings_reader.h"

namespace quarn::driver {

enum class PinRole { Output, Input, Encoder };

struct PlannedPin {
  std::string signal;  // as the operator's pages name it: "X step", "limit X minus", "encoder 1 A"
  PinRole role = PinRole::Output;
  int32_t port = 0;  // the settings' 1 or 2
  int32_t pin = 0;   // connector pin
  bool negated = false;
};

struct HalPlan {
  struct Port {
    bool on = false;
    int32_t address = 0;  // index into settings::kPortAddresses
  };
  struct Axis {
    bool on = false;
    PlannedPin step, dir;
  };
  struct Signal {
    bool used = false;
    PlannedPin pin;
  };
  struct Encoder {
    bool used = false;
    PlannedPin a, b;
  };
  std::array<Port, 2> ports;
  std::array<Axis, 7> axes;  // X to C, the spindle
  std::array<Signal, 26> inputs;
  std::array<Signal, 10> outputs;
  std::array<Encoder, 3> encoders;
  int32_t pulseWidth = 0;  // processor clock ticks
  int32_t dirPulse = 0;
  // One line per key whose stored text is not a number: the loader would
  // read its default instead.
  std::vector<std::string> unreadable;
};

HalPlan ReadHalPlan(const settings::SettingsReader& settings);

// One line per fault; empty when HAL may be wired from the plan. Two inputs
// may share a pin (a limit and a home switch often do); nothing else may.
std::vector<std::string> CheckHalPlan(const HalPlan& plan);

// Input pins of a port's status lines; the other signal pins are outputs.
bool IsInputPin(int32_t pin);
bool IsOutputPin(int32_t pin);

}  // namespace quarn::driver
