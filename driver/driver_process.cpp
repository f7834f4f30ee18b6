#include "driver/driver_process.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>

#include "driver/engine_service.h"
#include "platform/device/device_server.h"

namespace quarn::driver {

namespace {

using Clock = std::chrono::steady_clock;

// How often the serving loop looks at the exit deadline.
constexpr int kServePollMs = 20;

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
// pace whatever the clients do.
class EngineLoop {
 public:
  EngineLoop(EngineService& service, std::chrono::microseconds tick)
      : service_(service), tick_(tick), thread_([this] { Run(); }) {}
  ~EngineLoop() {
    {
      std::lock_guard lock(mutex_);
      quit_ = true;
    }
    wake_.notify_all();
    thread_.join();
  }

 private:
  void Run() {
    auto last = Clock::now();
    std::unique_lock lock(mutex_);
    while (!quit_) {
      wake_.wait_for(lock, tick_, [this] { return quit_; });
      const auto now = Clock::now();
      service_.Tick(std::chrono::duration_cast<std::chrono::microseconds>(now - last).count());
      last = now;
    }
  }

  EngineService& service_;
  std::chrono::microseconds tick_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool quit_ = false;
  std::thread thread_;
};

}  // namespace

int RunDriverProcess(const DriverProcess& process, const EngineOptions& options) {
  RequestLog log;
  std::string error;
  if (options.logFile && !log.Open(*options.logFile, &error)) {
    std::fprintf(stderr, "%s: cannot open the log %s\n", process.program, error.c_str());
    return 1;
  }

  device::DeviceServer server(kEngineInterfaceClass, options.name,
                              options.deviceDir ? *options.deviceDir : device::DeviceDirectory());
  g_server.store(&server);
  InstallSignals();
  if (!server.Listen(&error)) {
    std::fprintf(stderr, "%s: %s\n", process.program, error.c_str());
    g_server.store(nullptr);
    return 1;
  }
  if (process.onListening && !process.onListening()) {
    g_server.store(nullptr);
    return 1;
  }

  EngineService service(options, process.core, options.logFile ? &log : nullptr);
  const auto handler = [&service](const device::DeviceRequest& r) { return service.Handle(r); };
  int status = 0;
  {
    EngineLoop loop(service, process.tick);
    const auto started = Clock::now();
    const auto deadline =
        options.exitAfterSeconds
            ? started + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(*options.exitAfterSeconds))
            : Clock::time_point::max();
    while (server.ServeOnce(handler, kServePollMs)) {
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
