#pragma once
// quarnsh's side of quarn-engine's command socket (docs/engine.md): the words
// of `engine [--name N] input|pin ...` made into the line the engine parses,
// and that line sent to <devices dir>/engines/<N>.cmd for its answer. The
// engine checks the signal, port, pin and value itself.
#include <string>

#include "hosts/quarnsh/command_table.h"
#include "hosts/quarnsh/result.h"

namespace quarn::quarnsh {

inline constexpr char kEngineUsage[] =
    "engine [--name N] input <signal> 0|1|none | engine [--name N] pin <port> <pin> 0|1|none";

struct EngineRequest {
  std::string name = "engine0";  // the engine's --name
  std::string line;              // "input x-limit-plus 1"
};

// The words after `engine`. Error: kEngineUsage prefixed by "usage: " for
// words that do not fit it, else one line naming the bad word.
Result<EngineRequest> ParseEngineWords(Words words);

// <devicesDir>/engines/<name>.cmd; `name` is a plain file name.
std::string EngineCommandSocket(const std::string& devicesDir, const std::string& name);

// Sends `line` to the socket at `path` (a socket of ours) and returns the
// engine's answer, "ok" or "error: <reason>"; an error when none comes
// within `timeoutMs`. `shown` names the socket in errors.
Result<std::string> AskEngine(const std::string& path, const std::string& shown, const std::string& line,
                              int timeoutMs);

}  // namespace quarn::quarnsh
