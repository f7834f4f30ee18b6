/*
 * Builds quarn-hal's option table by adding rows to the engine's own, then runs one parser over
 * the whole table. The rows spelled out here hold lambdas that store straight into the result and
 * return an error text, empty when the value is accepted.
 */
#include "driver/hal_options.h"

namespace quarn::driver {

const char kHalUsage[] =
    "usage: quarn-hal [--device-dir DIR] [--name NAME] [--log FILE] [--refuse-start]\n"
    "                 [--fail CODE]... [--pending CODE]... [--exit-after SECONDS] [--sim]\n"
    "                 [--idle-period MS]\n"
    "       quarn-hal --write-hal FILE [--sim] [--clock-mhz MHZ] [--application NAME]\n";

ParsedHalOptions ParseHalOptions(const std::vector<std::string_view>& args) {
  ParsedHalOptions r;
  HalOptions& o = r.options;
  static constexpr std::string_view kNeedsFile = "--write-hal needs a file";
  static constexpr std::string_view kNeedsModule = "--application needs a module name";
  std::vector<OptionRow> rows = EngineOptionRows(o.engine);
  // Up to 50 ms: the watchdog pin is toggled every pass, and the real-time
  // guard trips after 0.1 s without a toggle.
  rows.push_back(IdlePeriodRow(o.engine, 50));
  // The lambda keeps a reference into the local result, so the rows must not outlive this call.
  rows.push_back({"--sim", {}, false, [&o](std::string_view) { return (o.sim = true, std::string()); }});
  rows.push_back({"--write-hal",
                  {},
                  true,
                  [&o](std::string_view v) -> std::string {
                    // An engaged writeHal, even an empty one, makes main write a file instead of
                    // serving, so an empty name is refused before it is stored.
                    if (v.empty()) return std::string(kNeedsFile);
                    o.writeHal = std::string(v);
                    return {};
                  },
                  kNeedsFile});
  rows.push_back({"--application",
                  {},
                  true,
                  [&o](std::string_view v) -> std::string {
                    // A file name without extension, never a path.
                    if (v.empty() || v.find('/') != std::string_view::npos) return std::string(kNeedsModule);
                    o.application = std::string(v);
                    return {};
                  },
                  kNeedsModule});
  // Values may already be stored when a later argument fails, so callers check error before using
  // options.
  r.error = ParseOptions(rows, args);
  return r;
}

}  // namespace quarn::driver
