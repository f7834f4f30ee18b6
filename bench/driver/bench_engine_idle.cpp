// The engines' CPU while they run with nothing moving, each against a bare
// process that sleeps at the engine's own idle period and does nothing else
// (what waking at that period costs at the least): quarn-engine (50 ms)
// against a 50 ms sleeper, and, where HAL is installed, quarn-hal under
// halrun --sim (20 ms) against a 20 ms sleeper. Each engine is handed a
// block and running. All four are measured over the same 20 s windows, a
// few rounds. Goals: quarn-engine under 0.2 % of a core, quarn-hal at most
// 0.3 %, both still beating.
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/engine_bench.h"
#include "bench/support/goal_table.h"
#include "engine/driver_link.h"
#include "engine/engine_block.h"
#include "platform/device/shared_region.h"
#include "settings/settings_store.h"
#include "tests/driver/hal_settings_fixture.h"
#include "tests/support/engine_process.h"
#include "tests/support/hal_session.h"

namespace {

using namespace quarn;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr int kRounds = 3;
constexpr auto kWindow = 20s;
constexpr double kEngineGoal = 0.2, kHalGoal = 0.3;

// CPU time of a process, exact; -1 when it cannot be read.
double CpuSeconds(pid_t pid) {
  clockid_t clock;
  timespec ts{};
  if (pid <= 0 || ::clock_getcpuclockid(pid, &clock) != 0 || ::clock_gettime(clock, &ts) != 0) return -1;
  return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

// A child that sleeps `period` at a time, forever.
pid_t StartSleeper(std::chrono::milliseconds period) {
  const pid_t pid = ::fork();
  if (pid == 0)
    for (;;) std::this_thread::sleep_for(period);
  return pid;
}

pid_t ParentOf(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(in, line);)
    if (line.rfind("PPid:", 0) == 0) return pid_t(std::atoi(line.c_str() + 5));
  return 0;
}

// The process named `comm` that descends from this one (halrun's child,
// perhaps in a PID namespace of its own, seen here by its pid in ours).
pid_t FindDescendant(const std::string& comm) {
  const pid_t self = ::getpid();
  DIR* proc = ::opendir("/proc");
  pid_t found = -1;
  while (dirent* e = proc ? ::readdir(proc) : nullptr) {
    const pid_t pid = pid_t(std::atoi(e->d_name));
    if (pid <= 0) continue;
    std::string name;
    std::getline(std::ifstream("/proc/" + std::to_string(pid) + "/comm"), name);
    if (name != comm) continue;
    for (pid_t p = ParentOf(pid); p > 1; p = ParentOf(p))
      if (p == self) found = pid;
  }
  if (proc) ::closedir(proc);
  return found;
}

// A block handed to the engine at `socket`, running; empty when refused.
struct RunningBlock {
  device::DeviceHandle handle;
  device::SharedRegion block{engine::kEngineBlockSize}, fill{engine::kTimeFillSize};
};
std::unique_ptr<RunningBlock> Run(const std::string& socket) {
  auto r = std::make_unique<RunningBlock>();
  r->handle = device::OpenDevice(socket);
  engine::DriverCall call(nullptr, r->handle);
  if (!call.Start().FirstWordZero() || !call.BlockHandOver(r->block.data()).ok ||
      !call.FillHandOver(r->fill.data()).ok || !call.Run().FirstWordZero())
    return nullptr;
  return r;
}

// It still beats: an emergency button clears the heartbeat every 100 ms.
bool Beating(const RunningBlock& r) {
  const engine::EngineBlock view(r.block.data());
  view.SetU32(engine::block::kHeartbeat, 0);
  std::this_thread::sleep_for(150ms);
  return view.Heartbeat() != 0;
}

struct Measured {
  std::string name;
  pid_t pid;
};
std::vector<Measured> g_measured;
std::map<std::string, std::vector<double>> g_percent;

// One window: every process's CPU over the same wall time.
void Window(benchmark::State& state) {
  for (auto _ : state) {
    std::vector<double> cpu0;
    cpu0.reserve(g_measured.size());
    for (const Measured& m : g_measured) cpu0.push_back(CpuSeconds(m.pid));
    const auto start = Clock::now();
    std::this_thread::sleep_for(kWindow);
    const double wall = std::chrono::duration<double>(Clock::now() - start).count();
    for (size_t i = 0; i < g_measured.size(); ++i) {
      const double pct = 100 * (CpuSeconds(g_measured[i].pid) - cpu0[i]) / wall;
      state.counters[g_measured[i].name + "_pct"] = pct;
      g_percent[g_measured[i].name].push_back(pct);
    }
  }
}

void Report(const std::string& what, const std::string& engine, const std::string& sleeper, const char* sleeperName,
            double goal, bool beating) {
  const double e = bench::MedianOf(g_percent[engine]), s = bench::MedianOf(g_percent[sleeper]);
  char goalText[48];
  std::snprintf(goalText, sizeof goalText, "<= %.1f %% of a core, beating", goal);
  bench::ReportGoal(what, bench::Figure(e, "%"), bench::Figure(s, "%") + " " + sleeperName, s > 0 ? e / s : 0, goalText,
                    e <= goal && beating);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  const std::string dir = bench::PrivateEnvironment();

  test::EngineProcess engine;
  engine.OutputTo("/dev/null");
  const std::string socket = bench::EngineSocket("sim");
  if (!engine.Start({"--name", "sim"}, socket)) {
    std::fprintf(stderr, "bench_engine_idle: quarn-engine did not start\n");
    return 1;
  }
  const std::unique_ptr<RunningBlock> simBlock = Run(socket);
  if (!simBlock) {
    std::fprintf(stderr, "bench_engine_idle: quarn-engine did not start running\n");
    return 1;
  }
  g_measured = {{"quarn-engine", engine.Pid()}, {"sleeper50", StartSleeper(50ms)}};

  // HAL: the default machine's file, written with --sim and run under halrun.
  test::HalSession session;
  std::unique_ptr<RunningBlock> halBlock;
  pid_t sleeper20 = -1;
  if (const auto missing = test::HalMissing()) {
    std::fprintf(stderr, "bench_engine_idle: no quarn-hal figures: %s\n", missing->c_str());
  } else {
    settings::SettingsStore store(settings::kCompany, "Quarnocx");
    driver::test::LoadConf(driver::test::HalFixture("default.conf"), &store);
    const std::string file = dir + "/machine.hal", halSocket = bench::EngineSocket("engine0");
    const std::string write = std::string(QUARN_BIN_DIR) + "/quarn-hal --write-hal " + file + " --sim";
    bool up = std::system(write.c_str()) == 0 && session.Start(file, dir + "/halrun.log");
    const auto until = Clock::now() + 30s;
    while (up && !device::OpenDevice(halSocket).Valid()) {
      if (Clock::now() > until || !session.Running()) up = false;
      std::this_thread::sleep_for(50ms);
    }
    const pid_t hal = up ? FindDescendant("quarn-hal") : -1;
    if (up && hal > 0) halBlock = Run(halSocket);
    if (halBlock) {
      sleeper20 = StartSleeper(20ms);
      g_measured.push_back({"quarn-hal", hal});
      g_measured.push_back({"sleeper20", sleeper20});
    } else {
      std::fprintf(stderr, "bench_engine_idle: quarn-hal did not start running\n");
    }
  }
  std::this_thread::sleep_for(1s);  // past start-up

  for (int r = 0; r < kRounds; ++r)
    benchmark::RegisterBenchmark("IdleWindow", Window)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();

  const bool simBeating = Beating(*simBlock);
  const bool halBeating = halBlock && Beating(*halBlock);
  for (const Measured& m : g_measured)
    if (m.name.rfind("sleeper", 0) == 0) {
      ::kill(m.pid, SIGKILL);
      ::waitpid(m.pid, nullptr, 0);
    }
  Report("quarn-engine idle CPU (running, no jog)", "quarn-engine", "sleeper50", "bare 50 ms sleeper", kEngineGoal,
         simBeating);
  if (halBlock)
    Report("quarn-hal idle CPU under halrun --sim (running, no jog)", "quarn-hal", "sleeper20", "bare 20 ms sleeper",
           kHalGoal, halBeating);
  return 0;
}
