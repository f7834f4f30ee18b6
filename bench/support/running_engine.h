#pragma once
// A block of the benchmark's own handed to a running engine (quarn-engine or
// quarn-hal) and set running, as the control's StartEngine does: the
// machine loaded from settings, the emergency released.
#include <optional>
#include <string>

#include "engine/config_loader.h"
#include "engine/driver_link.h"
#include "engine/engine_block.h"
#include "platform/device/device.h"
#include "platform/device/shared_region.h"
#include "settings/settings_reader.h"

namespace quarn::bench {

class RunningEngine {
 public:
  // False when the engine is not there or refused to run.
  bool Start(const std::string& socket, const settings::SettingsReader& machine) {
    handle_ = device::OpenDevice(socket);
    engine::ConfigLoader(machine, block_, /*clockHz=*/1'500'000'000);
    block_.SetEmergency(false);
    engine::DriverCall call(nullptr, *handle_);
    return call.Start().FirstWordZero() && call.BlockHandOver(region_.data()).ok &&
           call.FillHandOver(fill_.data()).ok && call.Run().FirstWordZero();
  }
  // The stop request, as StopEngine sends it.
  void Stop() {
    if (!handle_) return;
    engine::DriverCall call(nullptr, *handle_);
    call.Stop();
  }
  // The connection closes, as when the host dies.
  void HangUp() { handle_.reset(); }
  bool Connected() const { return handle_.has_value(); }

  const engine::EngineBlock& Block() const { return block_; }

 private:
  std::optional<device::DeviceHandle> handle_;
  device::SharedRegion region_{engine::kEngineBlockSize}, fill_{engine::kTimeFillSize};
  engine::EngineBlock block_{region_.data()};
};

}  // namespace quarn::bench
