#pragma once
// The engine's answers to the six driver requests, and the machine that runs
// between run and stop. Handle is called on the serving thread, Tick on the
// engine's own; one lock keeps the shared block mapping and the run state
// consistent between them.
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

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
  // `clockHz` turns the block's pulse timing ticks into time.
  EngineService(const EngineOptions& options, int64_t clockHz, RequestLog* log);

  device::DeviceReply Handle(const device::DeviceRequest& request);
  // Runs the machine for `micros` of real time while the engine runs.
  void Tick(int64_t micros);

  bool Running() const;
  bool HasBlock() const;

 private:
  device::DeviceReply Answer(const device::DeviceRequest& request, std::optional<uint32_t>* reply);

  EngineOptions options_;
  int64_t clockHz_;
  RequestLog* log_;
  mutable std::mutex mutex_;
  std::shared_ptr<device::MappedRegion> block_;
  std::shared_ptr<device::MappedRegion> fill_;
  std::optional<Machine> machine_;
  bool running_ = false;
};

}  // namespace quarn::driver
