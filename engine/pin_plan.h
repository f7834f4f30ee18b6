#pragma once
// The machine's pin plan: what each enabled signal uses on which port, read
// from the settings exactly as the loader reads them, and the check that
// refuses a plan the ports cannot carry. The configuration sheet runs it on
// Apply and OK; quarn-hal runs it before it writes a HAL file.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "settings/settings_reader.h"

namespace quarn::engine {

enum class PinRole { Output, Input, Encoder };

struct PlannedPin {
  std::string signal;  // the operator's name (settings/signal_names.h)
  PinRole role = PinRole::Output;
  int32_t port = 0;  // the settings' 1 or 2
  int32_t pin = 0;   // connector pin
  bool negated = false;
  // Its pin or port key holds text that is not a number: that key's own
  // line says so, and nothing more is said of the pin.
  bool unreadable = false;
  // A limit input: its axis, 0 to 5; -1 for every other pin.
  int32_t limitAxis = -1;
};

struct PinPlan {
  struct Port {
    bool on = false;
    int32_t address = 0;            // index into settings::kPortAddresses, or settings::kOtherAddress
    int32_t customAddress = 0;      // for settings::kOtherAddress
    bool customUnreadable = false;  // its key's line says it already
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
  bool portOnUnreadable = false;  // Port1On or Port2On
  bool axisOnUnreadable = false;  // an axis's selection key
};

PinPlan ReadPinPlan(const settings::SettingsReader& settings);

// One line per fault; empty when the machine may be wired from the plan.
// Two inputs may share a pin (a limit and a home switch often do); nothing
// else may.
std::vector<std::string> CheckPinPlan(const PinPlan& plan);

// Input pins of a port's status lines; the other signal pins are outputs.
bool IsInputPin(int32_t pin);
bool IsOutputPin(int32_t pin);

}  // namespace quarn::engine
