/*
 * Reads the command line into an Options value in one pass from left to right, stopping with an
 * error at the first argument it cannot accept. Sizes go through ParseWindowSize, and a repeated
 * option overrides the earlier one.
 */
#include "hosts/quarnsh/options.h"

#include "hosts/quarnsh/values.h"

namespace quarn::quarnsh {

namespace {
constexpr int64_t kMaxSide = 16777215;
}

Result<WindowSize> ParseWindowSize(std::string_view text) {
  // Splits at the first 'x'; a second one, as in "800x600x2", stays in the height and fails the
  // digit check.
  const size_t x = text.find('x');
  const Error bad{"window size \"" + std::string(text) + "\" is not WIDTHxHEIGHT"};
  if (x == std::string_view::npos) return bad;
  const std::string_view w = text.substr(0, x), h = text.substr(x + 1);
  // Plain decimal sides; a sign or hex would read oddly in a size.
  for (std::string_view side : {w, h})
    if (side.empty() || side.find_first_not_of("0123456789") != std::string_view::npos) return bad;
  Result<int64_t> width = ParseIntegerIn(w, 1, kMaxSide, "window width");
  if (!width) return Error{width.error()};
  Result<int64_t> height = ParseIntegerIn(h, 1, kMaxSide, "window height");
  if (!height) return Error{height.error()};
  // The casts lose nothing, as kMaxSide fits an int.
  return WindowSize{int(*width), int(*height)};
}

Result<Options> ParseOptions(std::span<const std::string> args) {
  Options o;
  bool haveScript = false;
  bool optionsDone = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (!optionsDone && a == "--") {
      optionsDone = true;
    } else if (!optionsDone && a == "--visible") {
      o.visible = true;
    } else if (!optionsDone && (a == "--help" || a == "-h")) {
      // Parsing goes on, so a bad argument after --help is still an error.
      o.help = true;
    } else if (!optionsDone && (a == "--size" || a.starts_with("--size="))) {
      std::string value;
      if (a == "--size") {
        if (i + 1 >= args.size()) return Error{"--size needs WIDTHxHEIGHT"};
        // Takes the next argument as the value, whatever it looks like, and skips it in the loop.
        value = args[++i];
      } else {
        value = a.substr(7);
      }
      Result<WindowSize> s = ParseWindowSize(value);
      if (!s) return Error{s.error()};
      o.size = *s;
    } else if (!optionsDone && a.size() > 1 && a.front() == '-') {
      return Error{"unknown option \"" + a + "\""};
    } else {
      // A lone "-" lands here, and so does anything after "--", even "--visible".
      if (haveScript) return Error{"only one script can be given"};
      o.script = a;
      // A flag of its own, because an empty script argument also counts as given.
      haveScript = true;
    }
  }
  return o;
}

}  // namespace quarn::quarnsh
