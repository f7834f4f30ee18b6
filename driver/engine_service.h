#pragma once
// The engine's answers to the six driver requests, and the core that runs on
// the block between run and stop (quarn-engine's simulated machine,
// quarn-hal's bridge to HAL). Handle is called on the serving thread, Tick on
// the engine's own; one lock keeps the shared block mapping, the core and
// the run state consistent between them.
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

#include "driver/engine_core.h"
#include "driver/engine_options.h"
#include "driver/machine.h"
#include "driver/request_log.h"
#include "engine/driver_link.h"
#include "platform/device/device_server.h"

namespace quarn::driver {

// The engine's identity and requests, as the control knows them.
using engine::kEngineInterfaceClass;
inline constexpr uint32_t kStartRequest = engine::request::kStart;            // buffered, 512 in / 512 out
inline constexpr uint32_t kStopRequest = engine::request::kStop;              // buffered, 512 in / 512 out
inline constexpr uint32_t kRunRequest = engine::request::kRun;                // buffered, 8 out
inline constexpr uint32_t kBlockRequest = engine::request::kBlockHandOver;    // direct output: the engine block
inline constexpr uint32_t kFillRequest = engine::request::kFillHandOver;      // direct output: the time-fill buffer
inline constexpr uint32_t kTimeFillRequest = engine::request::kTimeFill;      // buffered, 512 in / 512 out

class EngineService {
 public:
  // `core` makes what runs on each block handed over.
  EngineService(const EngineOptions& options, CoreFactory core, RequestLog* log);
  // quarn-engine's: the simulated machine; `clockHz` turns the block's pulse
  // timing ticks into time.
  EngineService(const EngineOptions& options, int64_t clockHz, RequestLog* log);

  device::DeviceReply Handle(const device::DeviceRequest& request);
  // Runs the core for `micros` of real time while the engine runs; lets it
  // idle otherwise.
  void Tick(int64_t micros);

  bool Running() const;
  bool HasBlock() const;

 private:
  device::DeviceReply Answer(const device::DeviceRequest& request, std::optional<uint32_t>* reply);

  EngineOptions options_;
  CoreFactory makeCore_;
  RequestLog* log_;
  mutable std::mutex mutex_;
  std::shared_ptr<device::MappedRegion> block_;
  std::shared_ptr<device::MappedRegion> fill_;
  std::unique_ptr<EngineCore> core_;
  bool running_ = false;
};

}  // namespace quarn::driver
