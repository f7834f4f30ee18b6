#pragma once
// One request line of quarn-engine's command socket, parsed as a plain
// function into what it does to the simulated inputs:
//   input <signal> 0|1|none     the signal (named as its HAL pin, "x-limit-plus")
//                               held inactive or active, or left to follow
//                               the simulation again
//   pin <port> <pin> 0|1|none   a raw pin level of port 1 or 2, pins 1 to 25
// Words are separated by blanks or tabs; one trailing line end is allowed.
#include <optional>
#include <string>
#include <string_view>

#include "driver/sim_inputs.h"

namespace quarn::driver {

struct EngineCommand {
  enum class Kind { Signal, Pin };
  Kind kind = Kind::Signal;
  int entry = 0;              // Signal: the input entry
  int port = 0;               // Pin: 1 to kSimPorts
  int pin = 0;                // Pin: 1 to kSimPins - 1
  std::optional<bool> value;  // unset: "none"

  bool operator==(const EngineCommand&) const = default;
};

struct ParsedEngineCommand {
  EngineCommand command;
  std::string error;  // one line, empty when the line was good
};

ParsedEngineCommand ParseEngineCommand(std::string_view line);

void ApplyEngineCommand(const EngineCommand& command, SimInputs& inputs);

// What the command socket answers a line: "ok" once applied, else
// "error: <reason>" with nothing changed.
std::string AnswerEngineCommand(std::string_view line, SimInputs& inputs);

}  // namespace quarn::driver
