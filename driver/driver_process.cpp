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
#include "platform/device/device.h"
#include "platform/device/device_server.h"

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
// while a jog runs, at idleTick while the engine runs still, and sleeps
// while it does not run until a run request wakes it.
class EngineLoop {
 public:
  EngineLoop(EngineService& service, std::chrono::microseconds tick, std::optional<std::chrono::microseconds> idleTick)
      : service_(service), tick_(tick), idleTick_(idleTick) {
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

  void Run() {
    auto last = Clock::now();
    Pace pace = idleTick_ ? Pace::Stopped : Pace::Moving;
    for (;;) {
      {
        std::unique_lock lock(mutex_);
        const auto woken = [this] { return quit_ || woken_; };
        if (!idleTick_)
          wake_.wait_for(lock, tick_, woken);
        else if (pace == Pace::Stopped)
          wake_.wait(lock, woken);
        else
          wake_.wait_for(lock, pace == Pace::Moving ? tick_ : *idleTick_, woken);
        if (quit_) return;
        woken_ = false;
      }
      const auto now = Clock::now();
      auto elapsed = now - last;
      // Nothing moved while the loop slept: a jog started meanwhile begins at
      // most one short tick back, as it did when the loop never slept.
      if (idleTick_ && pace != Pace::Moving) elapsed = std::min<Clock::duration>(elapsed, tick_);
      pace = service_.Tick(std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count());
      last = now;
    }
  }

  EngineService& service_;
  const std::chrono::microseconds tick_;
  const std::optional<std::chrono::microseconds> idleTick_;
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
  if (process.onListening && !process.onListening()) {
    g_server.store(nullptr);
    return 1;
  }

  EngineService service(options, process.core, options.logFile ? &log : nullptr);
  const device::RequestHandler handler = [&service](const device::DeviceRequest& r) { return service.Handle(r); };
  const device::ClientGoneHandler gone = [&service](uint64_t client) { service.ClientGone(client); };
  service.SetClientConnected([&server](uint64_t client) { return server.Connected(client); });
  int status = 0;
  {
    EngineLoop loop(service, process.tick, process.idleTick);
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
