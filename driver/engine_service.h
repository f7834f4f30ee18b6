#pragma once
// The engine's answers to the six driver requests, and the core that runs on
// the block between run and stop (quarn-engine's simulated machine,
// quarn-hal's bridge to HAL). Handle and ClientGone are called by the device
// server (one at a time), Tick on the engine's own thread; one lock keeps the
// shared block mapping, the core and the run state consistent between them.
//
// One connection at a time holds the machine: the one whose start was
// accepted, until it stops the engine, its run leaves the machine stopped,
// or it goes. While it does, another connection's start is refused (first
// word 1), its hand-overs and run fail, and its stop is answered but leaves
// the machine alone. When the holder goes while the engine runs, every
// motion ends (the host died: nobody holds a jog any more); the block stays
// mapped until the next hand-over, so what the machine did can still be read.
#include <cstdint>
#include <functional>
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
inline constexpr uint32_t kStartRequest = engine::request::kStart;          // buffered, 512 in / 512 out
inline constexpr uint32_t kStopRequest = engine::request::kStop;            // buffered, 512 in / 512 out
inline constexpr uint32_t kRunRequest = engine::request::kRun;              // buffered, 8 out
inline constexpr uint32_t kBlockRequest = engine::request::kBlockHandOver;  // direct output: the engine block
inline constexpr uint32_t kFillRequest = engine::request::kFillHandOver;    // direct output: the time-fill buffer
inline constexpr uint32_t kTimeFillRequest = engine::request::kTimeFill;    // buffered, 512 in / 512 out

class EngineService {
 public:
  // `core` makes what runs on each block handed over.
  EngineService(const EngineOptions& options, CoreFactory core, RequestLog* log);
  // quarn-engine's: the simulated machine; `clockHz` turns the block's pulse
  // timing ticks into time.
  EngineService(const EngineOptions& options, int64_t clockHz, RequestLog* log);

  device::DeviceReply Handle(const device::DeviceRequest& request);
  // The connection has gone: it no longer holds the machine, and the
  // motion it left running ends.
  void ClientGone(uint64_t client);

  // How soon the engine loop should tick again.
  enum class Pace {
    Stopped,  // not running: nothing to do until a run request
    Idle,     // running, no jog: only the heartbeat and the outputs to keep
    Moving,   // a jog runs
  };
  // Runs the core for `micros` of machine time while the engine runs; lets
  // it idle otherwise (a block handed over, not running). `nowMicros` is the
  // engine's monotonic clock.
  Pace Tick(int64_t micros, int64_t nowMicros);
  // The block's doorbell word, for the engine loop to sleep on (kept mapped
  // while the caller holds it); null without a block.
  std::shared_ptr<device::MappedRegion> Block() const;
  // Called after a run request has set the machine running (not under the lock).
  void SetRunStarted(std::function<void()> started) { runStarted_ = std::move(started); }
  // Asked before a start is refused: a holder that has hung up but whose
  // going has not been told yet (a control that reconnects) holds nothing.
  void SetClientConnected(std::function<bool(uint64_t client)> connected) { connected_ = std::move(connected); }

  bool Running() const;
  bool HasBlock() const;

 private:
  device::DeviceReply Answer(const device::DeviceRequest& request, std::optional<uint32_t>* reply);
  // Under the lock: the holder has gone.
  void HolderGone();

  EngineOptions options_;
  CoreFactory makeCore_;
  RequestLog* log_;
  mutable std::mutex mutex_;
  std::shared_ptr<device::MappedRegion> block_;
  std::shared_ptr<device::MappedRegion> fill_;
  std::unique_ptr<EngineCore> core_;
  bool running_ = false;
  std::optional<uint64_t> holder_;  // the connection that holds the machine
  std::function<void()> runStarted_;
  std::function<bool(uint64_t)> connected_;
};

}  // namespace quarn::driver
