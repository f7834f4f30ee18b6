#include "driver/engine_options.h"

#include <charconv>
#include <cmath>

#include "platform/device/device_server.h"

namespace quarn::driver {

const char kEngineUsage[] =
    "usage: quarn-engine [--device-dir DIR] [--name NAME] [--log FILE] [--clock-mhz MHZ]\n"
    "                    [--refuse-start] [--fail CODE]... [--pending CODE]...\n"
    "                    [--no-heartbeat] [--exit-after SECONDS]\n"
    "                    [--limits AXIS=MIN:MAX]... [--home AXIS=POS]... [--idle-period MS]\n";

namespace {

// An empty string fails, so callers need no length check of their own.
bool IsDigits(std::string_view s, bool hex) {
  if (s.empty()) return false;
  for (char c : s) {
    const bool digit = c >= '0' && c <= '9';
    const bool hexLetter = (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    if (!digit && !(hex && hexLetter)) return false;
  }
  return true;
}

std::optional<double> ParseSeconds(std::string_view text) {
  // Digits with an optional fraction; no sign, exponent, inf or nan.
  const size_t dot = text.find('.');
  // Without a dot the position is npos and this takes the whole text. Both sides of a dot need
  // digits: "1.5" passes, ".5" and "5." do not.
  const std::string_view whole = text.substr(0, dot);
  const std::string_view frac = dot == std::string_view::npos ? std::string_view{} : text.substr(dot + 1);
  if (!IsDigits(whole, false) || (dot != std::string_view::npos && !IsDigits(frac, false))) return std::nullopt;
  double v = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  // More digits than a double can hold show up in ec. The upper bound is inclusive, so 1000000
  // passes and 1000001 is rejected.
  if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(v) || v > 1e6) return std::nullopt;
  return v;
}

// A whole decimal int32 with an optional sign.
std::optional<int32_t> ParseSteps(std::string_view text) {
  int32_t v = 0;
  if (!text.empty() && text[0] == '+') text.remove_prefix(1);
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return v;
}

// "X=rest": the axis index 0 to 5 and the rest, or the error line.
std::string SplitAxis(std::string_view option, std::string_view value, int* axis, std::string_view* rest) {
  const size_t eq = value.find('=');
  if (eq == std::string_view::npos) return std::string(option) + " needs AXIS=...: " + std::string(value);
  static constexpr std::string_view kLetters = "XYZABC";
  const std::string_view letter = value.substr(0, eq);
  const size_t at = letter.size() == 1 ? kLetters.find(char(letter[0] & ~0x20)) : std::string_view::npos;
  if (at == std::string_view::npos)
    return std::string(option) + ": unknown axis " + std::string(letter) + " (X, Y, Z, A, B or C)";
  *axis = int(at);
  *rest = value.substr(eq + 1);
  return {};
}

}  // namespace

OptionRow IdlePeriodRow(EngineOptions& o, int32_t maxMs) {
  return {"--idle-period", {}, true, [&o, maxMs](std::string_view v) -> std::string {
            const auto ms = IsDigits(v, false) ? ParseRequestCode(v) : std::nullopt;
            if (!ms || *ms == 0 || *ms > uint32_t(maxMs))
              return "bad --idle-period (1 to " + std::to_string(maxMs) + " ms): " + std::string(v);
            o.idlePeriodMs = int32_t(*ms);
            return {};
          }};
}

std::vector<OptionRow> SimulationOptionRows(EngineOptions& o) {
  // Up to a second: the emergency buttons watch the heartbeat for 1.1 s.
  return {
      IdlePeriodRow(o, 1000),
      {"--limits",
       {},
       true,
       [&o](std::string_view v) -> std::string {
         int axis = 0;
         std::string_view rest;
         if (std::string e = SplitAxis("--limits", v, &axis, &rest); !e.empty()) return e;
         const size_t colon = rest.find(':');
         const auto min = ParseSteps(rest.substr(0, colon));
         const auto max = colon == std::string_view::npos ? std::nullopt : ParseSteps(rest.substr(colon + 1));
         if (!min || !max) return "--limits: not MIN:MAX in steps: " + std::string(v);
         if (*min >= *max) return "--limits: MIN is not below MAX: " + std::string(v);
         o.switches.limits[size_t(axis)] = SimSwitches::Limits{*min, *max};
         return {};
       }},
      {"--home",
       {},
       true,
       [&o](std::string_view v) -> std::string {
         int axis = 0;
         std::string_view rest;
         if (std::string e = SplitAxis("--home", v, &axis, &rest); !e.empty()) return e;
         const auto pos = ParseSteps(rest);
         if (!pos) return "--home: not a position in steps: " + std::string(v);
         o.switches.home[size_t(axis)] = *pos;
         return {};
       }},
  };
}

std::optional<uint32_t> ParseRequestCode(std::string_view text) {
  int base = 10;
  // A bare "0x" is too short to count as hex and fails below on its 'x'. The prefix has to go
  // first because from_chars does not accept one: "0x222000" is read as 222000 in base 16, giving
  // 2236416.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    text.remove_prefix(2);
    base = 16;
  }
  if (!IsDigits(text, base == 16)) return std::nullopt;
  uint32_t v = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v, base);
  // A value beyond 32 bits, such as 4294967296, is reported in ec and gives no code instead of
  // wrapping.
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return v;
}

std::vector<OptionRow> EngineOptionRows(EngineOptions& o) {
  const auto code = [](std::string_view name, std::vector<uint32_t>& list) {
    return [name, &list](std::string_view v) -> std::string {
      const auto c = ParseRequestCode(v);
      if (!c) return "bad request code for " + std::string(name) + ": " + std::string(v);
      list.push_back(*c);
      return {};
    };
  };
  return {
      {"--help", "-h", false, [&o](std::string_view) { return (o.help = true, std::string()); }},
      {"--refuse-start", {}, false, [&o](std::string_view) { return (o.refuseStart = true, std::string()); }},
      {"--no-heartbeat", {}, false, [&o](std::string_view) { return (o.heartbeat = false, std::string()); }},
      {"--fail", {}, true, code("--fail", o.fail)},
      {"--pending", {}, true, code("--pending", o.pending)},
      {"--device-dir",
       {},
       true,
       [&o](std::string_view v) -> std::string {
         if (v.empty()) return "--device-dir needs a directory";
         o.deviceDir = std::string(v);
         return {};
       }},
      {"--name",
       {},
       true,
       [&o](std::string_view v) -> std::string {
         // The name becomes a file name inside the class directory, never a path.
         if (!device::IsPlainName(v)) return "bad --name: " + std::string(v);
         o.name = std::string(v);
         return {};
       }},
      {"--log",
       {},
       true,
       [&o](std::string_view v) -> std::string {
         if (v.empty()) return "--log needs a file";
         o.logFile = std::string(v);
         return {};
       }},
      {"--exit-after",
       {},
       true,
       [&o](std::string_view v) -> std::string {
         o.exitAfterSeconds = ParseSeconds(v);
         if (!o.exitAfterSeconds) return "bad --exit-after: " + std::string(v);
         return {};
       }},
      {"--clock-mhz",
       {},
       true,
       [&o](std::string_view v) -> std::string {
         const auto mhz = IsDigits(v, false) ? ParseRequestCode(v) : std::nullopt;
         if (!mhz || *mhz == 0 || *mhz > 100000) return "bad --clock-mhz: " + std::string(v);
         o.clockHz = int64_t(*mhz) * 1000000;
         return {};
       }},
  };
}

ParsedOptions ParseEngineOptions(const std::vector<std::string_view>& args) {
  ParsedOptions r;
  std::vector<OptionRow> rows = EngineOptionRows(r.options);
  for (OptionRow& row : SimulationOptionRows(r.options)) rows.push_back(std::move(row));
  r.error = ParseOptions(rows, args);
  return r;
}

}  // namespace quarn::driver
