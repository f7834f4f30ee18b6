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
    if (arg == "--sim") {
      r.options.sim = true;
    } else if (arg == "--write-hal" || arg.starts_with("--write-hal=")) {
      std::string_view file;
      if (arg.size() > 11)
        file = arg.substr(12);
      else if (i + 1 < args.size())
        file = args[++i];
      if (file.empty()) {
        r.error = "--write-hal needs a file";
        return r;
      }
      r.options.writeHal = std::string(file);
    } else if (arg == "--application" || arg.starts_with("--application=")) {
      std::string_view name;
      if (arg.size() > 13)
        name = arg.substr(14);
      else if (i + 1 < args.size())
        name = args[++i];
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
  if (r.options.sim && !r.options.writeHal) r.error = "--sim goes with --write-hal";
  return r;
}

}  // namespace quarn::driver
