#pragma once
// The process around an engine driver, shared by quarn-engine and quarn-hal:
// the request log, the device socket, SIGTERM and SIGINT, the serving loop,
// the --exit-after deadline, and the engine thread that ticks the core.
// Prints the socket it listens on, and nothing else unless asked to log.
#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "driver/engine_core.h"
#include "driver/engine_options.h"

namespace quarn::driver {

struct DriverProcess {
  const char* program;  // prefixes the messages on standard error
  CoreFactory core;
  // The engine thread's period while something moves.
  std::chrono::microseconds tick{2000};
  // Set: the loop slows to this period while the engine runs with nothing
  // moving, and wakes early when the front end rings the block's doorbell
  // (it does after it starts or stops motion). Unset: `tick` always.
  std::optional<std::chrono::microseconds> idleTick;
  // With idleTick: the period while the engine does not run. Unset: the loop
  // sleeps until a run request wakes it.
  std::optional<std::chrono::microseconds> stoppedTick;
  // Runs once the socket listens, before the first request is served, with
  // the devices directory it listens in; false ends the process with status 1.
  std::function<bool(const std::string& deviceDir)> onListening;
};

// Exit status when --exit-after ends the process.
inline constexpr int kExitAfterStatus = 3;

// Serves the engine's device interface until a signal or the deadline; the
// exit status (0 after a signal, 1 when the log, the device directory or the
// socket cannot be opened, kExitAfterStatus at the deadline). The socket is
// removed.
int RunDriverProcess(const DriverProcess& process, const EngineOptions& options);

}  // namespace quarn::driver
