/*
 * Splits the command line in two: the options about writing a HAL file are taken here, and what is
 * left goes in its order to ParseEngineOptions. The first fault ends the parse with its text in
 * error.
 */
#include "driver/hal_options.h"

namespace quarn::driver {

const char kHalUsage[] =
    "usage: quarn-hal [--device-dir DIR] [--name NAME] [--log FILE] [--refuse-start]\n"
    "                 [--fail CODE]... [--pending CODE]... [--exit-after SECONDS]\n"
    "       quarn-hal --write-hal FILE [--sim] [--clock-mhz MHZ] [--application NAME]\n";

ParsedHalOptions ParseHalOptions(const std::vector<std::string_view>& args) {
  ParsedHalOptions r;
  std::vector<std::string_view> rest;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    // `--name VALUE` or `--name=VALUE`.
    const auto is = [&](std::string_view name) {
      // The size is tested first, so the index stays in range; --write-half does not match
      // --write-hal.
      return arg.starts_with(name) && (arg.size() == name.size() || arg[name.size()] == '=');
    };
    // Its value: after '=' or the next argument; empty when there is none.
    const auto value = [&](std::string_view name) -> std::string_view {
      if (arg.size() > name.size()) return arg.substr(name.size() + 1);
      // Moving i on makes the loop skip the argument taken as the value.
      return i + 1 < args.size() ? args[++i] : std::string_view{};
    };
    if (arg == "--sim") {
      r.options.sim = true;
    } else if (is("--write-hal")) {
      const std::string_view file = value("--write-hal");
      if (file.empty()) {
        r.error = "--write-hal needs a file";
        return r;
      }
      r.options.writeHal = std::string(file);
    } else if (is("--application")) {
      const std::string_view name = value("--application");
      if (name.empty() || name.find('/') != std::string_view::npos) {
        r.error = "--application needs a module name";
        return r;
      }
      r.options.application = std::string(name);
    } else {
      rest.push_back(arg);
    }
  }
  ParsedOptions engine = ParseEngineOptions(rest);
  if (!engine.error.empty()) {
    r.error = engine.error;
    return r;
  }
  r.options.engine = std::move(engine.options);
  // Checked after the loop because --write-hal may follow --sim.
  if (r.options.sim && !r.options.writeHal) r.error = "--sim goes with --write-hal";
  return r;
}

}  // namespace quarn::driver
