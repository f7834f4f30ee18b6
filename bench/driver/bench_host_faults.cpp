// How a held jog ends when its host goes: on the real quarn-engine (and on
// quarn-hal under halrun --sim where HAL is installed), X jogs at its default
// speed and acceleration, then the hold is lost one way per round: the
// host's own stop request (the release, the baseline), the host's connection
// closing (killed), the lease left standing (frozen). Each figure is the
// time from the fault to the axis at rest (jog active cleared) and the steps
// travelled after it. Rounds alternate the three. Goals: a dead host within
// the release's time and a frozen one within the lease bound plus it, and
// neither ramp longer than the release's.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/engine_bench.h"
#include "bench/support/goal_table.h"
#include "bench/support/running_engine.h"
#include "engine/config_loader.h"
#include "engine/driver_link.h"
#include "engine/engine_block.h"
#include "platform/device/shared_region.h"
#include "settings/memory_settings.h"
#include "settings/motor_settings.h"
#include "settings/motor_tuning.h"
#include "settings/settings_store.h"
#include "tests/driver/hal_settings_fixture.h"
#include "tests/support/engine_process.h"
#include "tests/support/hal_session.h"

namespace {

using namespace quarn;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
namespace eb = quarn::engine;

constexpr int kRounds = 5;
constexpr int X = 0;

enum class Fault { Release, HostGone, LeaseStands };

struct Outcome {
  double ms = 0;
  double steps = 0;
};

// One jog on a fresh connection and block, ended by `fault`.
std::optional<Outcome> Run(const std::string& socket, const settings::SettingsReader& machine, Fault fault) {
  bench::RunningEngine engine;
  if (!engine.Start(socket, machine)) return std::nullopt;
  const eb::EngineBlock& block = engine.Block();
  const settings::MotorSettings x = settings::ReadMotorSettings(settings::MemorySettings{}, X);
  const int32_t speed = settings::JogSpeed(x.steps, x.velocity);
  const int32_t accel = settings::JogAcceleration(x.steps, x.acceleration);
  uint32_t lease = 1;
  block.SetU32(eb::ext::kLease, lease);
  block.StartJog(X, speed, speed, accel, 1);
  // At full speed, the lease renewed as the control renews it.
  auto renewed = Clock::now();
  for (int i = 0; i < 12; ++i) {
    std::this_thread::sleep_for(50ms);
    block.SetU32(eb::ext::kLease, ++lease);
    renewed = Clock::now();
  }
  const int32_t before = block.AxisPosition(X);
  auto fault0 = Clock::now();
  switch (fault) {
    case Fault::Release: block.SetByte(eb::AxisField(X, eb::axis::kJogStop), 1); break;
    case Fault::HostGone: engine.HangUp(); break;
    case Fault::LeaseStands: fault0 = renewed; break;  // the last renewal is when it froze
  }
  while (block.Byte(eb::AxisField(X, eb::axis::kJogActive)) != 0) {
    if (Clock::now() - fault0 > 5s) return std::nullopt;
    std::this_thread::sleep_for(100us);
  }
  Outcome o;
  o.ms = std::chrono::duration<double, std::milli>(Clock::now() - fault0).count();
  o.steps = block.AxisPosition(X) - before;
  engine.Stop();
  return o;
}

struct Engine {
  std::string name, socket;
  settings::MemorySettings machine;
};

void Register(const Engine& e) {
  const auto round = [e](Fault fault) {
    return [e, fault](benchmark::State& state) {
      for (auto _ : state) {
        const auto o = Run(e.socket, e.machine, fault);
        if (!o) return state.SkipWithError("the engine did not run the jog");
        state.counters["ms"] = o->ms;
        state.counters["steps"] = o->steps;
      }
    };
  };
  bench::Interleave(kRounds,
                    {{e.name + "/release", round(Fault::Release)},
                     {e.name + "/host-gone", round(Fault::HostGone)},
                     {e.name + "/lease-stands", round(Fault::LeaseStands)}},
                    [](benchmark::internal::Benchmark* b) { b->Iterations(1)->UseRealTime(); });
}

template <class C>
void Report(const Engine& e, const C& c) {
  const double release = c.Median(e.name + "/release", "ms"), releaseSteps = c.Median(e.name + "/release", "steps");
  const double gone = c.Median(e.name + "/host-gone", "ms"), goneSteps = c.Median(e.name + "/host-gone", "steps");
  const double lease = c.Median(e.name + "/lease-stands", "ms");
  const double leaseSteps = c.Median(e.name + "/lease-stands", "steps");
  // The ramp is the same length whoever stops: allow one engine period either way.
  const double slack = e.name == "quarn-hal" ? 25 : 5;
  const std::string of = bench::Figure(release, "ms") + ", " + bench::Figure(releaseSteps, "steps") + " release";
  bench::ReportGoal(e.name + ": host killed during a jog, to rest",
                    bench::Figure(gone, "ms") + ", " + bench::Figure(goneSteps, "steps"), of,
                    release > 0 ? gone / release : 0, "no longer than a release", gone <= release + slack);
  bench::ReportGoal(e.name + ": host frozen during a jog, last renewal to rest",
                    bench::Figure(lease, "ms") + ", " + bench::Figure(leaseSteps, "steps"), of,
                    release > 0 ? lease / release : 0, "<= 250 ms + a release", lease <= 250 + release + slack);
}

}  // namespace

// Both counters of every round, by benchmark name.
class Counters : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const auto& r : runs) {
      if (r.error_occurred) continue;
      for (const char* c : {"ms", "steps"})
        if (auto it = r.counters.find(c); it != r.counters.end())
          values_[r.run_name.function_name + "#" + c].push_back(it->second.value);
    }
  }
  double Median(const std::string& name, const char* counter) const {
    auto it = values_.find(name + "#" + counter);
    return it == values_.end() ? 0 : bench::MedianOf(it->second);
  }

 private:
  std::map<std::string, std::vector<double>> values_;
};

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  const std::string dir = bench::PrivateEnvironment();

  // The simulation under a name of its own (quarn-hal takes the default): X on.
  Engine sim{"quarn-engine", bench::EngineSocket("sim"), {}};
  sim.machine.WriteInt("XAxisOn", 1);
  test::EngineProcess engine;
  engine.OutputTo("/dev/null");
  if (!engine.Start({"--name", "sim"}, sim.socket)) {
    std::fprintf(stderr, "bench_host_faults: quarn-engine did not start\n");
    return 1;
  }
  std::vector<Engine> engines{sim};

  // HAL: the default machine's file, written with --sim and run under halrun.
  test::HalSession session;
  if (const auto missing = test::HalMissing()) {
    std::fprintf(stderr, "bench_host_faults: no quarn-hal figures: %s\n", missing->c_str());
  } else {
    Engine hal{"quarn-hal", bench::EngineSocket("engine0"), {}};
    driver::test::LoadConf(driver::test::HalFixture("default.conf"), &hal.machine);
    settings::SettingsStore store(settings::kCompany, "Quarnocx");
    driver::test::LoadConf(driver::test::HalFixture("default.conf"), &store);
    const std::string file = dir + "/machine.hal";
    const std::string write = std::string(QUARN_BIN_DIR) + "/quarn-hal --write-hal " + file + " --sim";
    bool up = std::system(write.c_str()) == 0 && session.Start(file, dir + "/halrun.log");
    const auto until = Clock::now() + 30s;
    while (up && !device::OpenDevice(hal.socket).Valid()) {
      if (Clock::now() > until || !session.Running()) up = false;
      std::this_thread::sleep_for(50ms);
    }
    if (up)
      engines.push_back(hal);
    else
      std::fprintf(stderr, "bench_host_faults: quarn-hal did not start\n");
  }

  for (const Engine& e : engines) Register(e);
  Counters counters;
  benchmark::RunSpecifiedBenchmarks(&counters);
  benchmark::Shutdown();
  for (const Engine& e : engines) Report(e, counters);
  return 0;
}
