#pragma once
// The commands a script can use, by name. Each command checks its own
// words; new commands are added with Add and need nothing else here.
#include <cstddef>
#include <functional>
#include <limits>
#include <map>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace quarn::quarnsh {

// Thrown by a command to fail the script with this reason.
class ScriptError : public std::runtime_error {
 public:
  explicit ScriptError(const std::string& reason) : std::runtime_error(reason) {}
};

using Words = std::span<const std::string>;

inline constexpr size_t kAnyCount = std::numeric_limits<size_t>::max();

struct Command {
  std::string name;
  std::string usage;  // "block get <offset> <type> | block set <offset> <type> <value>"
  size_t minArgs = 0;
  size_t maxArgs = kAnyCount;
  std::function<void(Words args)> run;  // the words after the name
};

class CommandTable {
 public:
  // A second command of the same name replaces the first.
  void Add(Command command);
  const Command* Find(std::string_view name) const;
  std::vector<std::string> Names() const;
  // Runs one line's words (the first is the command's name); an empty line
  // does nothing. Throws ScriptError for an unknown command, a wrong number
  // of arguments, or whatever the command itself refuses.
  void Run(Words words) const;

 private:
  std::map<std::string, Command, std::less<>> commands_;
};

// Thrown by a command whose words do not fit its usage; the table turns it
// into "usage: <the command's usage>".
class UsageError : public ScriptError {
 public:
  UsageError() : ScriptError("usage") {}
};
[[noreturn]] inline void ThrowUsage() { throw UsageError(); }

}  // namespace quarn::quarnsh
