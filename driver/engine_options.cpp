/*
 * Turns the argument list into an EngineOptions, working left to right and stopping at the first
 * argument it cannot accept. The message for that argument goes into error, so callers test error
 * before using the options, which then hold only what was read up to there. Each pass splits off a
 * value joined by '=', then hands the name to one branch, which takes its value through shared
 * local helpers. Number parsing is strict: the whole text must be consumed and in range.
 */
#include "driver/engine_options.h"

#include <charconv>
#include <cmath>

#include "platform/device/device_server.h"

namespace quarn::driver {

const char kEngineUsage[] =
    "usage: quarn-engine [--device-dir DIR] [--name NAME] [--log FILE] [--clock-mhz MHZ]\n"
    "                    [--refuse-start] [--fail CODE]... [--pending CODE]...\n"
    "                    [--no-heartbeat] [--exit-after SECONDS]\n";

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

}  // namespace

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

ParsedOptions ParseEngineOptions(const std::vector<std::string_view>& args) {
  ParsedOptions r;
  EngineOptions& o = r.options;
  for (size_t i = 0; i < args.size(); ++i) {
    std::string_view arg = args[i];
    std::optional<std::string_view> inlineValue;
    if (arg.starts_with("--")) {
      // Splits at the first '=', so "--name=a=b" yields the value "a=b". "--log=" yields a value
      // that is present but empty, which is why the options taking paths test for that separately.
      if (const size_t eq = arg.find('='); eq != std::string_view::npos) {
        inlineValue = arg.substr(eq + 1);
        arg = arg.substr(0, eq);
      }
    }
    auto flag = [&](bool& field) {
      if (inlineValue) {
        r.error = std::string(arg) + " takes no value";
        return false;
      }
      field = true;
      return true;
    };
    // The option's value: after '=' or the next argument.
    auto value = [&]() -> std::optional<std::string_view> {
      if (inlineValue) return inlineValue;
      // Advances the outer loop past the value. The next argument is taken whatever it looks like,
      // so "--log --help" names a file "--help".
      if (i + 1 < args.size()) return args[++i];
      r.error = std::string(arg) + " needs a value";
      return std::nullopt;
    };
    auto code = [&](std::vector<uint32_t>& list) {
      const auto v = value();
      if (!v) return false;
      const auto c = ParseRequestCode(*v);
      if (!c) {
        r.error = "bad request code for " + std::string(arg) + ": " + std::string(*v);
        return false;
      }
      // Appends, so a repeated option builds up its list.
      list.push_back(*c);
      return true;
    };

    bool ok = true;
    if (arg == "--help" || arg == "-h") {
      ok = flag(o.help);
    } else if (arg == "--refuse-start") {
      ok = flag(o.refuseStart);
    } else if (arg == "--no-heartbeat") {
      // The option is phrased negatively and the field positively, so the flag is read into a
      // local and inverted.
      bool off = false;
      ok = flag(off);
      o.heartbeat = !off;
    } else if (arg == "--fail") {
      ok = code(o.fail);
    } else if (arg == "--pending") {
      ok = code(o.pending);
    } else if (arg == "--device-dir") {
      const auto v = value();
      ok = v.has_value();
      if (ok && v->empty()) {
        r.error = "--device-dir needs a directory";
        ok = false;
      }
      if (ok) o.deviceDir = std::string(*v);
    } else if (arg == "--name") {
      const auto v = value();
      ok = v.has_value();
      // The name becomes a file name inside the class directory, never a path.
      if (ok && !device::IsPlainName(*v)) {
        r.error = "bad --name: " + std::string(*v);
        ok = false;
      }
      if (ok) o.name = std::string(*v);
    } else if (arg == "--log") {
      const auto v = value();
      ok = v.has_value();
      if (ok && v->empty()) {
        r.error = "--log needs a file";
        ok = false;
      }
      if (ok) o.logFile = std::string(*v);
    } else if (arg == "--exit-after") {
      const auto v = value();
      ok = v.has_value();
      if (ok) {
        o.exitAfterSeconds = ParseSeconds(*v);
        if (!o.exitAfterSeconds) {
          r.error = "bad --exit-after: " + std::string(*v);
          ok = false;
        }
      }
    } else if (arg == "--clock-mhz") {
      const auto v = value();
      ok = v.has_value();
      if (ok) {
        // The digit test bars the hex form that ParseRequestCode would accept.
        const auto mhz = IsDigits(*v, false) ? ParseRequestCode(*v) : std::nullopt;
        if (!mhz || *mhz == 0 || *mhz > 100000) {
          r.error = "bad --clock-mhz: " + std::string(*v);
          ok = false;
        } else {
          // Widened before multiplying: 3000 becomes 3000000000, which does not fit in 32 signed
          // bits.
          o.clockHz = int64_t(*mhz) * 1000000;
        }
      }
    } else {
      // Quotes the argument as typed, with any '=' part; no value has been taken yet, so i still
      // points at it.
      r.error = "unknown option: " + std::string(args[i]);
      ok = false;
    }
    if (!ok) return r;
  }
  return r;
}

}  // namespace quarn::driver
