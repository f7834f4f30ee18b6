#pragma once
// Command line of quarn-hal: quarn-engine's options for the engine it
// serves, or --write-hal FILE [--sim] to write the machine's HAL file.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "driver/engine_options.h"

namespace quarn::driver {

struct HalOptions {
  EngineOptions engine;
  std::optional<std::string> writeHal;  // the HAL file to write instead of serving
  // With --write-hal: sim_parport, no hardware (and the file starts
  // quarn-hal with --sim); serving: engine kind 2 instead of 3.
  bool sim = false;
  // With --write-hal: the settings of the control module of this name (its
  // file name without extension; renaming the module moves its settings).
  std::string application = "Quarnocx";
};

struct ParsedHalOptions {
  HalOptions options;
  std::string error;  // empty when the command line was good
};

// args excludes the program name.
ParsedHalOptions ParseHalOptions(const std::vector<std::string_view>& args);

extern const char kHalUsage[];

}  // namespace quarn::driver
