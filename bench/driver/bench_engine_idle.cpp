// quarn-engine's CPU while it runs with no jog: the real engine, handed a
// block and running, measured over a few seconds per round, against a bare
// process that wakes every 2 ms and does nothing else (what a fixed tick
// costs at the least), rounds alternating. Goal: under 0.2 % of a core.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "bench/support/engine_bench.h"
#include "bench/support/goal_table.h"
#include "engine/driver_link.h"
#include "engine/engine_block.h"
#include "platform/device/shared_region.h"
#include "tests/support/engine_process.h"

namespace {

using namespace quarn;
using namespace std::chrono_literals;

constexpr int kRounds = 3;
constexpr auto kWindow = 3s;
constexpr double kGoalPercent = 0.2;

pid_t g_engine = -1, g_ticker = -1;

// CPU time of a process: exact, and as /proc/<pid>/stat counts it (clock ticks).
double CpuSeconds(pid_t pid) {
  clockid_t clock;
  timespec ts{};
  if (::clock_getcpuclockid(pid, &clock) != 0 || ::clock_gettime(clock, &ts) != 0) return -1;
  return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

void Measure(benchmark::State& state, pid_t pid) {
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const double cpu0 = CpuSeconds(pid), stat0 = bench::StatCpuSeconds(pid);
    std::this_thread::sleep_for(kWindow);
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.counters["cpu_pct"] = 100 * (CpuSeconds(pid) - cpu0) / wall;
    state.counters["stat_pct"] = 100 * (bench::StatCpuSeconds(pid) - stat0) / wall;
  }
}

void EngineIdle(benchmark::State& state) { Measure(state, g_engine); }
void TickLoop(benchmark::State& state) { Measure(state, g_ticker); }

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  test::EngineProcess engine;
  engine.OutputTo("/dev/null");
  const std::string socket = bench::EngineSocket("engine0");
  if (!engine.Start({}, socket)) {
    std::fprintf(stderr, "bench_engine_idle: quarn-engine did not start\n");
    return 1;
  }
  g_engine = engine.Pid();
  device::DeviceHandle h = device::OpenDevice(socket);
  device::SharedRegion block(engine::kEngineBlockSize), fill(engine::kTimeFillSize);
  engine::DriverCall call(nullptr, h);
  if (!call.Start().FirstWordZero() || !call.BlockHandOver(block.data()).ok || !call.FillHandOver(fill.data()).ok ||
      !call.Run().FirstWordZero()) {
    std::fprintf(stderr, "bench_engine_idle: the engine did not start running\n");
    return 1;
  }
  g_ticker = ::fork();
  if (g_ticker == 0)
    for (;;) std::this_thread::sleep_for(2ms);

  bench::Interleave(kRounds, {{"TickLoop", TickLoop}, {"EngineIdle", EngineIdle}},
                    [](benchmark::internal::Benchmark* b) { b->Iterations(1)->UseRealTime(); });
  bench::Collector collector("cpu_pct");
  benchmark::RunSpecifiedBenchmarks(&collector);
  benchmark::Shutdown();
  ::kill(g_ticker, SIGKILL);
  ::waitpid(g_ticker, nullptr, 0);

  // It still beats: an emergency button clears the heartbeat every 100 ms.
  const engine::EngineBlock view(block.data());
  view.SetU32(engine::block::kHeartbeat, 0);
  std::this_thread::sleep_for(100ms);
  const bool beating = view.Heartbeat() != 0;

  const double idle = collector.Median("EngineIdle"), ticker = collector.Median("TickLoop");
  std::printf(
      "\nquarn-engine idle CPU (running, no jog): %.3f %% of a core, bare 2 ms tick loop %.3f %%, "
      "ratio %.2f (goal < %.1f %%): %s; heartbeat within 100 ms: %s\n",
      idle, ticker, ticker > 0 ? idle / ticker : 0.0, kGoalPercent, idle < kGoalPercent ? "met" : "NOT met",
      beating ? "yes" : "NO");
  char goal[48];
  std::snprintf(goal, sizeof goal, "< %.1f %% of a core, beating", kGoalPercent);
  bench::ReportGoal("quarn-engine idle CPU (running, no jog)", bench::Figure(idle, "%"),
                    bench::Figure(ticker, "% bare 2 ms tick loop"), ticker > 0 ? idle / ticker : 0.0, goal,
                    idle < kGoalPercent && beating);
  return 0;
}
