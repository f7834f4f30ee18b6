// quarn-hal: the engine driver for real machines. Serves the control's
// requests as quarn-engine does, as the HAL user-space component "quarn"
// whose pins bridge the engine block to LinuxCNC's real-time stepgen,
// encoder and parallel port; or writes the machine's HAL file from the
// settings (--write-hal), refusing a pin plan with conflicts.
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "driver/driver_process.h"
#include "driver/hal_bridge.h"
#include "driver/hal_component.h"
#include "driver/hal_file.h"
#include "driver/hal_names.h"
#include "driver/hal_options.h"
#include "engine/pin_plan.h"
#include "platform/files/whole_file.h"
#include "platform/sysinfo/processor_clock.h"
#include "settings/settings_store.h"

namespace {

using namespace quarn;

// Writes `text` to `path` whole or not at all (files::ReplaceFile): halrun
// runs what the file says, as root on a real port, so a link at the path is
// never followed, anything but a regular file there is refused, and what is
// written is not for group or others to change, whatever the umask.
bool WriteWhole(const std::string& path, const std::string& text, std::string* error) {
  files::ReplaceOptions options;
  options.links = files::Links::Refuse;
  options.mode = 0644;
  options.tighten = S_IWGRP | S_IWOTH;
  const files::WriteResult written = files::ReplaceFile(path, text, options);
  if (!written) *error = written.error;
  return bool(written);
}

int WriteHal(const driver::HalOptions& options) {
  // The control module's store: the application is its file name.
  const settings::SettingsStore store(settings::kCompany, options.application);
  const engine::PinPlan plan = engine::ReadPinPlan(store);
  const std::vector<std::string> refused = engine::CheckPinPlan(plan);
  if (!refused.empty()) {
    for (const auto& line : refused) std::fprintf(stderr, "quarn-hal: %s\n", line.c_str());
    // Which file: a machine set up under another module name reads as an empty store.
    const std::string settingsFile = store.FilePath();
    std::error_code ec;
    if (std::filesystem::is_regular_file(settingsFile, ec))
      std::fprintf(stderr, "quarn-hal: settings read from %s\n", settingsFile.c_str());
    else
      std::fprintf(stderr, "quarn-hal: no settings file %s: every setting has its default\n", settingsFile.c_str());
    std::fprintf(stderr, "quarn-hal: nothing written to %s\n", options.writeHal->c_str());
    return 1;
  }
  driver::HalFileOptions file;
  file.sim = options.sim;
  file.clockHz = options.engine.clockHz ? *options.engine.clockHz : sysinfo::ProcessorClockHz();
  std::string error;
  if (!WriteWhole(*options.writeHal, driver::WriteHalText(plan, file), &error)) {
    std::fprintf(stderr, "quarn-hal: cannot write %s: %s\n", options.writeHal->c_str(), error.c_str());
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string_view> args(argv + 1, argv + argc);
  const driver::ParsedHalOptions parsed = driver::ParseHalOptions(args);
  if (!parsed.error.empty()) {
    std::fprintf(stderr, "quarn-hal: %s\n%s", parsed.error.c_str(), driver::kHalUsage);
    return 2;
  }
  const driver::HalOptions& options = parsed.options;
  if (options.engine.help) {
    std::fputs(driver::kHalUsage, stdout);
    return 0;
  }
  if (options.writeHal) return WriteHal(options);

  std::string error;
  std::unique_ptr<driver::HalComponent> component = driver::HalComponent::Create(driver::kHalComponent, &error);
  if (!component) {
    std::fprintf(stderr, "quarn-hal: %s\n", error.c_str());
    return 1;
  }
  driver::DriverProcess process;
  process.program = "quarn-hal";
  // The servo thread's period while something moves: one bridge pass per
  // real-time command. At rest a pass every 20 ms still toggles the watchdog
  // well inside the real-time guard's 0.1 s and samples the inputs; the
  // doorbell brings a jog's first pass at once.
  process.tick = std::chrono::milliseconds(1);
  process.idleTick = std::chrono::milliseconds(options.engine.idlePeriodMs.value_or(20));
  process.stoppedTick = std::chrono::milliseconds(20);
  const driver::BridgePins pins = component->pins();
  const uint32_t kind = options.sim ? engine::ext::kKindHalSim : engine::ext::kKindHalReal;
  process.core = [pins, kind](uint8_t* block) -> std::unique_ptr<driver::EngineCore> {
    return std::make_unique<driver::HalBridge>(block, pins, kind);
  };
  // Ready once the socket listens, so that loadusr -W returns with the engine there.
  process.onListening = [&](const std::string&) {
    if (component->Ready(&error)) return true;
    std::fprintf(stderr, "quarn-hal: %s\n", error.c_str());
    return false;
  };
  const int status = driver::RunDriverProcess(process, options.engine);
  component.reset();  // outputs at rest before the pins go
  return status;
}
