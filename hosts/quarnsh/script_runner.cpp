/*
 * Feeds a script to the command table one line at a time and stops with status 1 at the first bad
 * syntax, exception or reason from the after-command hook, each reported through Fail.
 */
#include "hosts/quarnsh/script_runner.h"

#include <istream>
#include <ostream>
#include <stdexcept>

#include "hosts/quarnsh/script_syntax.h"

namespace quarn::quarnsh {

ScriptRunner::ScriptRunner(const CommandTable& table, std::ostream& out, std::ostream& err)
    : table_(table), out_(out), err_(err) {}

void ScriptRunner::Fail(const std::string& reason) {
  out_.flush();
  err_ << "error: " << reason << " (line " << line_ << ")" << std::endl;
}

int ScriptRunner::Run(std::istream& in) {
  std::string line;
  while (!quit_ && std::getline(in, line)) {
    // Counted before tokenizing, so blank and comment lines count too and Fail names the line
    // being run.
    ++line_;
    Result<std::vector<std::string>> words = Tokenize(line);
    if (!words) {
      Fail(words.error());
      return 1;
    }
    try {
      table_.Run(words.value());
    } catch (const ScriptError& e) {
      Fail(e.what());
      return 1;
    } catch (const std::exception& e) {
      Fail(e.what());
      return 1;
    }
    if (afterCommand_) {
      if (std::optional<std::string> reason = afterCommand_()) {
        Fail(*reason);
        return 1;
      }
    }
    out_.flush();
  }
  out_.flush();
  return 0;
}

}  // namespace quarn::quarnsh
