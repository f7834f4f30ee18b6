#pragma once
// Command line of quarn-engine, parsed as a plain function.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "driver/option_parser.h"

namespace quarn::driver {

// quarn-engine's simulated switches, per axis X to C, in steps of the
// simulation's own machine coordinate: limit switches (active at or beyond
// MIN, and at or beyond MAX) and a home switch (active at or beyond POS on
// the side away from 0).
struct SimSwitches {
  struct Limits {
    int32_t min = 0, max = 0;
  };
  std::array<std::optional<Limits>, 6> limits{};
  std::array<std::optional<int32_t>, 6> home{};
};

struct EngineOptions {
  std::optional<std::string> deviceDir;  // unset: the platform's device directory
  std::string name = "engine0";          // socket name inside the class directory
  bool refuseStart = false;
  std::vector<uint32_t> fail;     // request codes that fail
  std::vector<uint32_t> pending;  // request codes left unanswered
  bool heartbeat = true;
  std::optional<double> exitAfterSeconds;
  std::optional<std::string> logFile;
  std::optional<int64_t> clockHz;  // interprets the pulse timing ticks; unset: this processor's
  bool help = false;
  SimSwitches switches;  // quarn-engine only: --limits, --home
  // The engine thread's period while it runs with nothing moving (it wakes
  // early at the doorbell); unset: the engine's own.
  std::optional<int32_t> idlePeriodMs;
};

struct ParsedOptions {
  EngineOptions options;
  std::string error;  // empty when the command line was good
};

// The rows of quarn-engine's options, storing into `o`; quarn-hal adds its own.
std::vector<OptionRow> EngineOptionRows(EngineOptions& o);

// quarn-engine's own rows on top of those: its simulated switches.
std::vector<OptionRow> SimulationOptionRows(EngineOptions& o);

// --idle-period MS, 1 to `maxMs`: each engine bounds it by what must not go
// quiet longer (the heartbeat's watch, the real-time guard).
OptionRow IdlePeriodRow(EngineOptions& o, int32_t maxMs);

// args excludes the program name.
ParsedOptions ParseEngineOptions(const std::vector<std::string_view>& args);

// A request code in hex ("0x222000") or decimal ("2236416").
std::optional<uint32_t> ParseRequestCode(std::string_view text);

extern const char kEngineUsage[];

}  // namespace quarn::driver
