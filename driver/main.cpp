// quarn-engine: the engine driver process. Answers the control's requests on
// the engine's device interface and runs the simulated machine on the block
// it was handed, on a thread of its own that sleeps while nothing moves; its
// command socket sets the simulated inputs.
#include <chrono>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "driver/command_socket.h"
#include "driver/driver_process.h"
#include "driver/engine_options.h"
#include "driver/machine.h"
#include "platform/sysinfo/processor_clock.h"

int main(int argc, char** argv) {
  using namespace quarn;
  std::vector<std::string_view> args(argv + 1, argv + argc);
  const driver::ParsedOptions parsed = driver::ParseEngineOptions(args);
  if (!parsed.error.empty()) {
    std::fprintf(stderr, "quarn-engine: %s\n%s", parsed.error.c_str(), driver::kEngineUsage);
    return 2;
  }
  const driver::EngineOptions& options = parsed.options;
  if (options.help) {
    std::fputs(driver::kEngineUsage, stdout);
    return 0;
  }

  // Outlive the machine and the process's loop: both read or set them to the end.
  driver::SimInputs inputs;
  driver::CommandSocket commands(inputs);

  // The same clock the control converts microseconds with.
  const int64_t clockHz = options.clockHz ? *options.clockHz : sysinfo::ProcessorClockHz();
  driver::DriverProcess process;
  process.program = "quarn-engine";
  // While a jog runs: well inside the heartbeat's 20 ms.
  process.tick = std::chrono::milliseconds(2);
  // While nothing moves the loop only beats the heartbeat and republishes the
  // outputs: far inside the emergency buttons' 1.1 s watch, and a jog started
  // meanwhile is taken up within this time.
  process.idleTick = std::chrono::milliseconds(options.idlePeriodMs.value_or(50));
  driver::MachineOptions machine;
  machine.heartbeat = options.heartbeat;
  machine.clockHz = clockHz;
  machine.switches = options.switches;
  machine.inputs = &inputs;
  process.core = driver::MachineFactory(machine);
  // Only once the device socket listens: a second engine of the same name
  // has been refused there and never touches this one's command socket.
  process.onListening = [&](const std::string& deviceDir) {
    std::string error;
    if (commands.Start(deviceDir, options.name, &error)) return true;
    std::fprintf(stderr, "quarn-engine: %s\n", error.c_str());
    return false;
  };
  return driver::RunDriverProcess(process, options);
}
