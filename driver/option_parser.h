#pragma once
// The engines' one command-line parser: a table of options, each engine
// adding its own rows. Long options take their value as `--name VALUE` or
// `--name=VALUE`; a flag takes none.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace quarn::driver {

struct OptionRow {
  std::string_view name;   // "--fail"
  std::string_view alias;  // a short spelling ("-h"), or empty
  bool takesValue = false;
  // Stores the value (empty for a flag); returns the error, empty when good.
  std::function<std::string(std::string_view value)> apply;
  // The error when the value is missing; empty: "<name> needs a value".
  std::string_view missing = {};
};

// args excludes the program name. Returns the first error, empty when the
// whole command line was good.
std::string ParseOptions(const std::vector<OptionRow>& rows, const std::vector<std::string_view>& args);

}  // namespace quarn::driver
