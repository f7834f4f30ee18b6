// quarn-engine: the engine driver process. Answers the control's requests on
// the engine's device interface and runs the simulated machine on the block
// it was handed, on a thread of its own so that the heartbeat keeps its pace
// whatever the clients do.
#include <signal.h>
#include <unistd.h>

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

// Engine loop period: well inside the heartbeat's 20 ms.
constexpr auto kTick = std::chrono::milliseconds(2);
// How often the serving loop looks at the exit deadline.
constexpr int kServePollMs = 20;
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

class EngineLoop {
 public:
  explicit EngineLoop(quarn::driver::EngineService& service) : service_(service), thread_([this] { Run(); }) {}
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
      wake_.wait_for(lock, kTick, [this] { return quit_; });
      const auto now = Clock::now();
      service_.Tick(std::chrono::duration_cast<std::chrono::microseconds>(now - last).count());
      last = now;
    }
  }

  quarn::driver::EngineService& service_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool quit_ = false;
  std::thread thread_;
};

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

  device::DeviceServer server(driver::kEngineInterfaceClass, options.name,
                              options.deviceDir ? *options.deviceDir : device::DeviceDirectory());
  g_server.store(&server);
  InstallSignals();
  if (!server.Listen(&error)) {
    std::fprintf(stderr, "quarn-engine: %s\n", error.c_str());
    g_server.store(nullptr);
    return 1;
  }

  // The same clock the control converts microseconds with.
  const int64_t clockHz = options.clockHz ? *options.clockHz : sysinfo::ProcessorClockHz();
  driver::EngineService service(options, clockHz, options.logFile ? &log : nullptr);
  const auto handler = [&service](const device::DeviceRequest& r) { return service.Handle(r); };
  int status = 0;
  {
    EngineLoop loop(service);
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
