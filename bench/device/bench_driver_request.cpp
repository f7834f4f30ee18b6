// The driver request round trip: the control's 512-byte time-fill request
// to the real quarn-engine, against a raw 512-byte SOCK_SEQPACKET ping-pong
// between two processes, everything pinned to one core, rounds alternating.
// Measured twice: the link's own request, and the whole path a host takes,
// Invoke of StartTimeFill on a control that has opened the engine. Goal for
// each: at most 1.1 times the raw figure, as the median of the rounds' own
// ratios (the figures shown are the medians of each side).
#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include <QApplication>

#include "bench/support/engine_bench.h"
#include "bench/support/goal_table.h"
#include "control/module_settings.h"
#include "control/quarnocx_ctrl.h"
#include "control/quarnocx_typelib.h"
#include "engine/driver_link.h"
#include "engine/engine_block.h"
#include "platform/device/device.h"
#include "platform/ui/prompt.h"
#include "tests/control/test_support.h"
#include "tests/support/engine_process.h"

namespace {

using namespace quarn;

constexpr size_t kBytes = 512;
constexpr int kRounds = 20;
constexpr double kGoal = 1.1;

device::DeviceHandle g_engine;
int g_raw = -1;
control::CQuarnocxCtrl* g_ctrl = nullptr;

class Silent : public ui::PromptHandler {
 public:
  int Message(const QString&, const QString&, int) override { return ui::IDOK; }
  std::optional<QString> File(const ui::FileDialogRequest&) override { return std::nullopt; }
  int Modal(QDialog&) override { return ui::IDCANCEL; }
};

void InvokeTimeFill(benchmark::State& state) {
  automation::DispParams none;
  for (auto _ : state) {
    if (g_ctrl->Invoke(control::dispidStartTimeFill, automation::DISPATCH_METHOD, none, nullptr, nullptr) !=
        automation::S_OK)
      return state.SkipWithError("Invoke failed");
  }
  // A failed request shows only in the fill's status word.
  if (g_ctrl->TimeFill().U32(engine::kTimeFillStatus) != 0) state.SkipWithError("the time fill request failed");
}

void EngineRequest(benchmark::State& state) {
  for (auto _ : state)
    if (!engine::SendTimeFill(nullptr, g_engine).ok) return state.SkipWithError("request failed");
}

void RawPingPong(benchmark::State& state) {
  uint8_t buf[kBytes] = {};
  for (auto _ : state) {
    if (::write(g_raw, buf, kBytes) != ssize_t(kBytes) || ::read(g_raw, buf, kBytes) != ssize_t(kBytes))
      return state.SkipWithError("ping-pong failed");
    benchmark::DoNotOptimize(buf[0]);
  }
}

// Echoes every packet back until the other end closes.
pid_t StartEcho(int* fd) {
  int sv[2];
  if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, sv) != 0) return -1;
  pid_t pid = ::fork();
  if (pid == 0) {
    ::close(sv[0]);
    uint8_t buf[kBytes];
    for (;;) {
      ssize_t n = ::read(sv[1], buf, sizeof buf);
      if (n <= 0 || ::write(sv[1], buf, size_t(n)) != n) ::_exit(0);
    }
  }
  ::close(sv[1]);
  *fd = sv[0];
  return pid;
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  bench::PinToOneCore();
  bench::PrivateEnvironment();
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  Silent silent;
  ui::SetPromptHandler(&silent);
  // A loaded machine must not fail a round trip on the default bound.
  device::SetIoOptions({5000});
  test::EngineProcess engine;
  engine.OutputTo("/dev/null");
  const std::string socket = bench::EngineSocket("engine0");
  if (!engine.Start({"--name", "engine0"}, socket)) {
    std::fprintf(stderr, "bench_driver_request: quarn-engine did not start\n");
    return 1;
  }
  g_engine = device::OpenDevice(socket);
  const pid_t echo = StartEcho(&g_raw);
  if (!g_engine.Valid() || echo < 0) return 1;
  control::ModuleSettings().WriteInt("Configured", 1);
  automation::ComPtr<control::CQuarnocxCtrl> ctrl = control::testing::NewControl();
  // Opened, not started: with no block and fill handed over the engine
  // answers the request as it answers the link's own, so the two figures
  // differ by the control's path alone.
  if (!ctrl->InitEngine()) {
    std::fprintf(stderr, "bench_driver_request: the control cannot open the engine\n");
    return 1;
  }
  g_ctrl = ctrl.Get();

  bench::Interleave(
      kRounds, {{"RawPingPong", RawPingPong}, {"EngineRequest", EngineRequest}, {"InvokeTimeFill", InvokeTimeFill}},
      [](benchmark::internal::Benchmark* b) { b->UseRealTime()->MinTime(0.1); });
  bench::Collector collector;
  benchmark::RunSpecifiedBenchmarks(&collector);
  benchmark::Shutdown();
  ::close(g_raw);
  ::waitpid(echo, nullptr, 0);

  const double raw = collector.Median("RawPingPong");
  for (const auto& [name, what] : {std::pair{"EngineRequest", "driver request round trip (one core)"},
                                   {"InvokeTimeFill", "driver round trip through Invoke(StartTimeFill) (one core)"}}) {
    const double request = collector.Median(name);
    if (raw <= 0 || request <= 0) continue;
    const double ratio = collector.PairedRatio(name, "RawPingPong");
    std::printf("\n%s: %.0f ns, raw 512-byte ping-pong %.0f ns, ratio %.2f (goal <= %.2f): %s\n", what, request, raw,
                ratio, kGoal, ratio <= kGoal ? "met" : "NOT met");
    char goal[32];
    std::snprintf(goal, sizeof goal, "ratio <= %.2f", kGoal);
    bench::ReportGoal(what, bench::Figure(request, "ns"), bench::Figure(raw, "ns raw 512-byte ping-pong"), ratio, goal,
                      ratio <= kGoal);
  }
  return 0;
}
