// quarn-engine: the engine driver process. Answers the control's requests on
// the engine's device interface and runs the simulated machine on the block
// it was handed, on a thread of its own so that the heartbeat keeps its pace
// whatever the clients do. Prints the socket it listens on, and nothing else
// unless asked to log.
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "driver/engine_options.h"
#include "driver/engine_service.h"
#include "platform/device/device_server.h"
#include "platform/sysinfo/processor_clock.h"

namespace {

using Clock = std::chrono::steady_clock;
using Pace = quarn::driver::EngineService::Pace;

// Engine loop period while a jog runs.
constexpr auto kTick = std::chrono::milliseconds(2);
// While nothing moves the loop only beats the heartbeat and republishes the
// outputs: far inside the emergency buttons' 1.1 s watch, and a jog started
// meanwhile is taken up within this time.
constexpr auto kIdleTick = std::chrono::milliseconds(50);
// Exit status when --exit-after ends the process.
constexpr int kExitAfterStatus = 3;

std::atomic<quarn::device::DeviceServer*> g_server{nullptr};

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

// Ticks every 2 ms while a jog runs, every 50 ms while the machine runs
// still, and sleeps while it does not run until a run request wakes it.
class EngineLoop {
 public:
  explicit EngineLoop(quarn::driver::EngineService& service) : service_(service) {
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
    Pace pace = Pace::Stopped;
    for (;;) {
      {
        std::unique_lock lock(mutex_);
        const auto woken = [this] { return quit_ || woken_; };
        if (pace == Pace::Stopped)
          wake_.wait(lock, woken);
        else
          wake_.wait_for(lock, pace == Pace::Moving ? kTick : kIdleTick, woken);
        if (quit_) return;
        woken_ = false;
      }
      const auto now = Clock::now();
      auto elapsed = now - last;
      // Nothing moved while the loop slept: a jog started meanwhile begins at
      // most one short tick back, as it did when the loop never slept.
      if (pace != Pace::Moving) elapsed = std::min<Clock::duration>(elapsed, kTick);
      pace = service_.Tick(std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count());
      last = now;
    }
  }

  quarn::driver::EngineService& service_;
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

  driver::RequestLog log;
  std::string error;
  if (options.logFile && !log.Open(*options.logFile, &error)) {
    std::fprintf(stderr, "quarn-engine: cannot open the log %s\n", error.c_str());
    return 1;
  }

  // The same place the control looks in.
  const device::DeviceDirectoryChoice dir =
      options.deviceDir ? device::DeviceDirectoryChoice{*options.deviceDir, {}} : device::ChooseDeviceDirectory();
  if (!dir.privateBase.empty() && !device::PreparePrivateDirectory(dir.privateBase, &error)) {
    std::fprintf(stderr, "quarn-engine: no runtime directory (XDG_RUNTIME_DIR is not set) and %s\n", error.c_str());
    return 1;
  }
  device::DeviceServer server(driver::kEngineInterfaceClass, options.name, dir.path);
  g_server.store(&server);
  InstallSignals();
  if (!server.Listen(&error)) {
    std::fprintf(stderr, "quarn-engine: %s\n", error.c_str());
    g_server.store(nullptr);
    return 1;
  }
  if (dir.privateBase.empty())
    std::printf("quarn-engine: listening on %s\n", server.SocketPath().c_str());
  else
    std::printf("quarn-engine: listening on %s (XDG_RUNTIME_DIR is not set: private directory %s)\n",
                server.SocketPath().c_str(), dir.privateBase.c_str());
  std::fflush(stdout);

  // The same clock the control converts microseconds with.
  const int64_t clockHz = options.clockHz ? *options.clockHz : sysinfo::ProcessorClockHz();
  driver::EngineService service(options, clockHz, options.logFile ? &log : nullptr);
  const device::RequestHandler handler = [&service](const device::DeviceRequest& r) { return service.Handle(r); };
  const device::ClientGoneHandler gone = [&service](uint64_t client) { service.ClientGone(client); };
  service.SetClientConnected([&server](uint64_t client) { return server.Connected(client); });
  int status = 0;
  {
    EngineLoop loop(service);
    const auto started = Clock::now();
    const auto deadline =
        options.exitAfterSeconds
            ? started + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(*options.exitAfterSeconds))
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
