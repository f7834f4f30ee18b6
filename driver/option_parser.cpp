/*
 * Walks the arguments once from left to right, matches each to a table row and hands its value to
 * that row's apply. The first error ends the walk, with the options before it already applied.
 */
#include "driver/option_parser.h"

#include <algorithm>
#include <optional>

namespace quarn::driver {

std::string ParseOptions(const std::vector<OptionRow>& rows, const std::vector<std::string_view>& args) {
  for (size_t i = 0; i < args.size(); ++i) {
    std::string_view arg = args[i];
    std::optional<std::string_view> inlineValue;
    // Split at the first equals sign only: --a=b=c gives the name --a and the value b=c.
    if (arg.starts_with("--")) {
      if (const size_t eq = arg.find('='); eq != std::string_view::npos) {
        inlineValue = arg.substr(eq + 1);
        arg = arg.substr(0, eq);
      }
    }
    const auto row = std::find_if(rows.begin(), rows.end(), [&](const OptionRow& r) {
      return arg == r.name || (!r.alias.empty() && arg == r.alias);
    });
    if (row == rows.end()) return "unknown option: " + std::string(args[i]);
    std::string_view value;
    if (!row->takesValue) {
      if (inlineValue) return std::string(arg) + " takes no value";
    } else if (inlineValue) {
      value = *inlineValue;
    } else if (i + 1 < args.size()) {
      // Taken as the value even when it starts with dashes itself.
      value = args[++i];
    } else {
      return row->missing.empty() ? std::string(arg) + " needs a value" : std::string(row->missing);
    }
    if (std::string error = row->apply(value); !error.empty()) return error;
  }
  return {};
}

}  // namespace quarn::driver
