#pragma once
// Runs a script line by line through a command table. The first error ends
// the script: "error: <reason> (line N)" goes to `err` (after `out` is
// flushed, so a combined transcript keeps its order) and the exit status is 1.
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>

#include "hosts/quarnsh/command_table.h"

namespace quarn::quarnsh {

class ScriptRunner {
 public:
  ScriptRunner(const CommandTable& table, std::ostream& out, std::ostream& err);

  // Asked after every command; a reason it gives fails that command (for
  // errors raised where a command could not throw, such as inside a dialog).
  void SetAfterCommand(std::function<std::optional<std::string>()> check) { afterCommand_ = std::move(check); }
  // Ends the script after the running command, with status 0.
  void RequestQuit() { quit_ = true; }

  // 0 at the end of the input or after quit, 1 after an error.
  int Run(std::istream& in);

 private:
  void Fail(const std::string& reason);

  const CommandTable& table_;
  std::ostream& out_;
  std::ostream& err_;
  std::function<std::optional<std::string>()> afterCommand_;
  bool quit_ = false;
  int line_ = 0;
};

}  // namespace quarn::quarnsh
