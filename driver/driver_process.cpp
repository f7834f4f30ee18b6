#include "driver/driver_process.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>

#include "driver/engine_service.h"
#include "engine/engine_block.h"
#include "platform/device/device.h"
#include "platform/device/device_server.h"
#include "platform/device/futex_word.h"

namespace quarn::driver {

namespace {

using Clock = std::chrono::steady_clock;
using Pace = EngineService::Pace;

std::atomic<device::DeviceServer*> g_server{nullptr};

void OnSignal(int) {
  if (auto* s = g_server.load()) s->Stop();
}

void InstallSignals() {
  struct sigaction sa {};
  sa.sa_handler = OnSignal;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGINT, &sa, nullptr);
  // A client that goes away mid-reply must not end the engine.
  signal(SIGPIPE, SIG_IGN);
}

// Ticks the service on a thread of its own, so that the heartbeat keeps its
// pace whatever the clients do. Paced (idleTick set), it ticks at `tick`
// while something moves; while the engine runs still it sleeps on the
// block's doorbell for up to idleTick, so a jog begins as soon as the front
// end rings; while it does not run it ticks at stoppedTick, or sleeps until
// a run request wakes it.
class EngineLoop {
 public:
  EngineLoop(EngineService& service, const DriverProcess& process)
      : service_(service), tick_(process.tick), idleTick_(process.idleTick), stoppedTick_(process.stoppedTick) {
    service_.SetRunStarted([this] { Wake(); });
    thread_ = std::thread([this] { Run(); });
  }
  ~EngineLoop() {
    {
      std::lock_guard lock(mutex_);
      quit_ = true;
    }
    wake_.notify_all();
    thread_.join();
    service_.SetRunStarted({});
  }

 private:
  void Wake() {
    {
      std::lock_guard lock(mutex_);
      woken_ = true;
    }
    wake_.notify_all();
  }

  static uint32_t* Doorbell(const std::shared_ptr<device::MappedRegion>& block) {
    return reinterpret_cast<uint32_t*>(block->data() + engine::ext::kDoorbell);
  }

  // Sleeps until the next tick is due; false when the loop is to end.
  bool Sleep(Pace pace, const std::shared_ptr<device::MappedRegion>& block, uint32_t rung) {
    if (idleTick_ && pace == Pace::Idle && block) {
      // Bounded by the period, so a quit is seen within it too.
      device::WaitFutexWord(Doorbell(block), rung, idleTick_->count());
      std::lock_guard lock(mutex_);
      return !quit_;
    }
    std::unique_lock lock(mutex_);
    const auto woken = [this] { return quit_ || woken_; };
    if (!idleTick_ || pace == Pace::Moving)
      wake_.wait_for(lock, tick_, woken);
    else if (pace == Pace::Idle)
      wake_.wait_for(lock, *idleTick_, woken);
    else if (stoppedTick_)
      wake_.wait_for(lock, *stoppedTick_, woken);
    else
      wake_.wait(lock, woken);
    woken_ = false;
    return !quit_;
  }

  void Run() {
    auto last = Clock::now();
    Pace pace = idleTick_ ? Pace::Stopped : Pace::Moving;
    std::shared_ptr<device::MappedRegion> block;
    uint32_t rung = 0;
    for (;;) {
      if (!Sleep(pace, block, rung)) return;
      const auto now = Clock::now();
      auto elapsed = now - last;
      // Nothing moved while the loop slept: a jog started meanwhile begins at
      // most one short tick back, as it did when the loop never slept.
      if (idleTick_ && pace != Pace::Moving) elapsed = std::min<Clock::duration>(elapsed, tick_);
      // The doorbell is read before the tick: a ring after it ends the next sleep at once.
      block = service_.Block();
      rung = block ? engine::Load<uint32_t>(block->data(), engine::ext::kDoorbell) : 0;
      const auto micros = [](Clock::duration d) {
        return std::chrono::duration_cast<std::chrono::microseconds>(d).count();
      };
      pace = service_.Tick(micros(elapsed), micros(now.time_since_epoch()));
      last = now;
    }
  }

  EngineService& service_;
  const std::chrono::microseconds tick_;
  const std::optional<std::chrono::microseconds> idleTick_;
  const std::optional<std::chrono::microseconds> stoppedTick_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool quit_ = false;
  bool woken_ = false;
  std::thread thread_;
};

// Milliseconds to the deadline for a poll: -1 without one.
int MsUntil(Clock::time_point deadline) {
  if (deadline == Clock::time_point::max()) return -1;
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left <= 0 ? 0 : left > 0x7fffffff ? 0x7fffffff : int(left);
}

}  // namespace

int RunDriverProcess(const DriverProcess& process, const EngineOptions& options) {
  RequestLog log;
  std::string error;
  if (options.logFile && !log.Open(*options.logFile, &error)) {
    std::fprintf(stderr, "%s: cannot open the log %s\n", process.program, error.c_str());
    return 1;
  }

  // The same place the control looks in.
  const device::DeviceDirectoryChoice dir =
      options.deviceDir ? device::DeviceDirectoryChoice{*options.deviceDir, {}} : device::ChooseDeviceDirectory();
  if (!dir.privateBase.empty() && !device::PreparePrivateDirectory(dir.privateBase, &error)) {
    std::fprintf(stderr, "%s: no runtime directory (XDG_RUNTIME_DIR is not set) and %s\n", process.program,
                 error.c_str());
    return 1;
  }
  device::DeviceServer server(kEngineInterfaceClass, options.name, dir.path);
  g_server.store(&server);
  InstallSignals();
  if (!server.Listen(&error)) {
    std::fprintf(stderr, "%s: %s\n", process.program, error.c_str());
    g_server.store(nullptr);
    return 1;
  }
  if (dir.privateBase.empty())
    std::printf("%s: listening on %s\n", process.program, server.SocketPath().c_str());
  else
    std::printf("%s: listening on %s (XDG_RUNTIME_DIR is not set: private directory %s)\n", process.program,
                server.SocketPath().c_str(), dir.privateBase.c_str());
  std::fflush(stdout);
  if (process.onListening && !process.onListening(dir.path)) {
    g_server.store(nullptr);
    return 1;
  }

  EngineService service(options, process.core, options.logFile ? &log : nullptr);
  const device::RequestHandler handler = [&service](const device::DeviceRequest& r) { return service.Handle(r); };
  const device::ClientGoneHandler gone = [&service](uint64_t client) { service.ClientGone(client); };
  service.SetClientConnected([&server](uint64_t client) { return server.Connected(client); });
  int status = 0;
  {
    EngineLoop loop(service, process);
    const auto started = Clock::now();
    const auto deadline = options.exitAfterSeconds
                              ? started + std::chrono::duration_cast<Clock::duration>(
                                              std::chrono::duration<double>(*options.exitAfterSeconds))
                              : Clock::time_point::max();
    while (server.ServeOnce(handler, MsUntil(deadline), gone)) {
      if (Clock::now() >= deadline) {
        status = kExitAfterStatus;
        break;
      }
    }
  }
  g_server.store(nullptr);
  return status;  // the server's destructor removes the socket
}

}  // namespace quarn::driver
