// How fast a tripped limit stops an axis, on the real engines: the time from
// the limit input's level change to the axis's velocity 0, against a bare
// velocity write (the jog's speed set to 0, no ramp) on the same engine in
// the same run, rounds alternating. quarn-engine: X at 20000 steps/s, the
// plus limit raised through its command socket, the engine's own speed
// (+12) polled in the block. quarn-hal under halrun --sim: Z at 2000 steps/s
// on the default machine, its plus limit's (active-low) sim_parport pin
// pulled low, stepgen.2.velocity-cmd polled with halcmd, as the baseline is.
//
// Beside them, homing's search on the home switch: X searching "--" at the
// limit round's speed with no ramp, its home input raised the same way (the
// command socket; sim_parport's pin 15), to the axis no longer moving toward
// the switch (quarn-engine: the latch phase begun or the speed 0; quarn-hal:
// stepgen.0.velocity-cmd no longer below 0), against the limit's figure.
#include <benchmark/benchmark.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "bench/support/engine_bench.h"
#include "bench/support/goal_table.h"
#include "bench/support/running_engine.h"
#include "engine/motion_lease.h"
#include "settings/memory_settings.h"
#include "settings/settings_store.h"
#include "tests/driver/hal_settings_fixture.h"
#include "tests/support/engine_process.h"
#include "tests/support/hal_session.h"

namespace {

using namespace quarn;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
namespace eb = quarn::engine;

constexpr int kRounds = 7;
constexpr int32_t k20000StepsPerSecond = 20000 * 256;
constexpr int32_t k2000StepsPerSecond = 2000 * 256;

// One command line to quarn-engine's command socket.
bool Command(const std::string& path, const std::string& line) {
  const int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
  char reply[64] = {};
  const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
                  ::send(fd, line.data(), line.size(), MSG_NOSIGNAL) == ssize_t(line.size()) &&
                  ::recv(fd, reply, sizeof reply - 1, 0) > 0 && std::strcmp(reply, "ok") == 0;
  ::close(fd);
  return ok;
}

// Milliseconds from `act` until `stopped` holds; nullopt after 2 s.
std::optional<double> TimeToStop(const std::function<void()>& act, const std::function<bool()>& stopped) {
  const auto t0 = Clock::now();
  act();
  while (!stopped()) {
    if (Clock::now() - t0 > 2s) return std::nullopt;
  }
  return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

// A home request on X as the control writes it: "--", no ramp, `speed` for
// both phases, a search bound far beyond the round.
void RequestHoming(const eb::EngineBlock& b, int32_t speed) {
  b.SetI32(eb::AxisField(0, eb::axis::kJogAccel), 0);
  b.SetByte(eb::AxisField(0, eb::axis::kJogStop), 0);
  b.SetI32(eb::AxisExtField(0, eb::ext::kHomeSearchVel), speed);
  b.SetI32(eb::AxisExtField(0, eb::ext::kHomeLatchVel), speed / 20);
  b.SetI32(eb::AxisExtField(0, eb::ext::kHomePosition), 0);
  b.SetByte(eb::AxisExtField(0, eb::ext::kHomeDir), 0);
  b.SetI32(eb::AxisExtField(0, eb::ext::kStepDistance), 1 << 30);
  eb::Store<uint8_t>(b.data(), eb::AxisExtField(0, eb::ext::kHomeRequest), 1, std::memory_order_release);
  eb::RingDoorbell(b);
}

struct Sim {
  std::string socket, commands;
  settings::MemorySettings machine;
};

// quarn-engine: X's plus limit on port 1 pin 10, active high.
void SimRound(benchmark::State& state, const Sim& sim, bool limit) {
  for (auto _ : state) {
    bench::RunningEngine engine;
    if (!engine.Start(sim.socket, sim.machine)) return state.SkipWithError("quarn-engine did not run");
    const eb::EngineBlock& b = engine.Block();
    b.StartJog(0, k20000StepsPerSecond, k20000StepsPerSecond, 0, 1);
    const auto speed = [&] { return b.I32(eb::AxisField(0, eb::axis::kDriver12)); };
    while (speed() == 0) std::this_thread::sleep_for(100us);
    std::this_thread::sleep_for(20ms);
    const auto ms = TimeToStop(
        [&] {
          if (limit)
            Command(sim.commands, "input x-limit-plus 1");
          else
            b.SetI32(eb::AxisField(0, eb::axis::kJogSpeed), 0);
        },
        [&] { return speed() == 0; });
    Command(sim.commands, "input x-limit-plus none");
    engine.Stop();
    if (!ms) return state.SkipWithError("the axis never stopped");
    state.counters["ms"] = *ms;
  }
}

// quarn-engine: X's home input on port 1 pin 12, active high.
void SimHomeRound(benchmark::State& state, const Sim& sim) {
  for (auto _ : state) {
    bench::RunningEngine engine;
    if (!engine.Start(sim.socket, sim.machine)) return state.SkipWithError("quarn-engine did not run");
    const eb::EngineBlock& b = engine.Block();
    RequestHoming(b, k20000StepsPerSecond);
    const auto speed = [&] { return b.I32(eb::AxisField(0, eb::axis::kDriver12)); };
    const auto latching = [&] { return b.Byte(eb::AxisExtField(0, eb::ext::kMotionState)) == eb::ext::kHomingLatch; };
    while (speed() == 0) std::this_thread::sleep_for(100us);
    std::this_thread::sleep_for(20ms);
    const auto ms =
        TimeToStop([&] { Command(sim.commands, "input x-home 1"); }, [&] { return latching() || speed() == 0; });
    Command(sim.commands, "input x-home none");
    engine.Stop();
    if (!ms) return state.SkipWithError("the search never stopped");
    state.counters["ms"] = *ms;
  }
}

// quarn-hal: Z's plus limit is port 1 pin 13, active low, on the default machine.
void HalRound(benchmark::State& state, test::HalSession& hal, const settings::SettingsReader& machine, bool limit) {
  for (auto _ : state) {
    bench::RunningEngine engine;
    if (!engine.Start(bench::EngineSocket("engine0"), machine)) return state.SkipWithError("quarn-hal did not run");
    const eb::EngineBlock& b = engine.Block();
    b.StartJog(2, k2000StepsPerSecond, k2000StepsPerSecond, 0, 1);
    const auto velocity = [&] { return hal.GetNumber("stepgen.2.velocity-cmd"); };
    while (velocity() <= 0) std::this_thread::sleep_for(1ms);
    const auto ms = TimeToStop(
        [&] {
          if (limit)
            hal.Send("setp parport.0.pin-13-in-fake 0");
          else
            b.SetI32(eb::AxisField(2, eb::axis::kJogSpeed), 0);
        },
        [&] { return velocity() == 0.0; });
    hal.Command("setp parport.0.pin-13-in-fake 1");
    engine.Stop();
    if (!ms) return state.SkipWithError("the axis never stopped");
    state.counters["ms"] = *ms;
  }
}

// quarn-hal: X's home input on port 1 pin 15, active high.
void HalHomeRound(benchmark::State& state, test::HalSession& hal, const settings::SettingsReader& machine) {
  for (auto _ : state) {
    bench::RunningEngine engine;
    if (!engine.Start(bench::EngineSocket("engine0"), machine)) return state.SkipWithError("quarn-hal did not run");
    RequestHoming(engine.Block(), k2000StepsPerSecond);
    const auto velocity = [&] { return hal.GetNumber("stepgen.0.velocity-cmd"); };
    while (velocity() >= 0) std::this_thread::sleep_for(1ms);
    const auto ms = TimeToStop([&] { hal.Send("setp parport.0.pin-15-in-fake 1"); }, [&] { return velocity() >= 0.0; });
    hal.Command("setp parport.0.pin-15-in-fake 0");
    engine.Stop();
    if (!ms) return state.SkipWithError("the search never stopped");
    state.counters["ms"] = *ms;
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  const std::string dir = bench::PrivateEnvironment();

  Sim sim{bench::EngineSocket("lim"), dir + "/devices/engines/lim.cmd", {}};
  sim.machine.WriteInt("Port1On", 1);
  sim.machine.WriteInt("XAxisOn", 1);
  for (const auto& [key, value] : {std::pair{"LimitXPlus", 1},
                                   {"LimitXPlusPin", 10},
                                   {"LimitXPlusPort", 1},
                                   {"HomeX", 1},
                                   {"HomeXPin", 12},
                                   {"HomeXPort", 1}})
    sim.machine.WriteInt(key, value);
  test::EngineProcess engine;
  engine.OutputTo("/dev/null");
  if (!engine.Start({"--name", "lim"}, sim.socket)) {
    std::fprintf(stderr, "bench_limit_stop: quarn-engine did not start\n");
    return 1;
  }
  bench::Interleave(kRounds,
                    {{"quarn-engine/velocity-write", [&](benchmark::State& s) { SimRound(s, sim, false); }},
                     {"quarn-engine/limit", [&](benchmark::State& s) { SimRound(s, sim, true); }},
                     {"quarn-engine/home", [&](benchmark::State& s) { SimHomeRound(s, sim); }}},
                    [](benchmark::internal::Benchmark* b) { b->Iterations(1)->UseRealTime(); });

  test::HalSession hal;
  settings::MemorySettings halMachine;
  bool withHal = false;
  if (const auto missing = test::HalMissing()) {
    std::fprintf(stderr, "bench_limit_stop: no quarn-hal figures: %s\n", missing->c_str());
  } else {
    settings::SettingsStore store(settings::kCompany, "Quarnocx");
    for (settings::SettingsWriter* s :
         {static_cast<settings::SettingsWriter*>(&halMachine), static_cast<settings::SettingsWriter*>(&store)}) {
      driver::test::LoadConf(driver::test::HalFixture("default.conf"), s);
      // X's home switch on a free input pin, active high.
      for (const auto& [key, value] : {std::pair{"HomeX", 1}, {"HomeXPin", 15}, {"HomeXPort", 1}, {"HomeXNeg", 0}})
        s->WriteInt(key, value);
    }
    const std::string file = dir + "/machine.hal";
    const std::string write = std::string(QUARN_BIN_DIR) + "/quarn-hal --write-hal " + file + " --sim";
    withHal = std::system(write.c_str()) == 0 && hal.Start(file, dir + "/halrun.log");
    const auto until = Clock::now() + 30s;
    while (withHal && !device::OpenDevice(bench::EngineSocket("engine0")).Valid()) {
      if (Clock::now() > until || !hal.Running()) withHal = false;
      std::this_thread::sleep_for(50ms);
    }
    if (withHal)
      bench::Interleave(
          kRounds,
          {{"quarn-hal/velocity-write", [&](benchmark::State& s) { HalRound(s, hal, halMachine, false); }},
           {"quarn-hal/limit", [&](benchmark::State& s) { HalRound(s, hal, halMachine, true); }},
           {"quarn-hal/home", [&](benchmark::State& s) { HalHomeRound(s, hal, halMachine); }}},
          [](benchmark::internal::Benchmark* b) { b->Iterations(1)->UseRealTime(); });
    else
      std::fprintf(stderr, "bench_limit_stop: quarn-hal did not start\n");
  }

  bench::Collector ms("ms");
  benchmark::RunSpecifiedBenchmarks(&ms);
  benchmark::Shutdown();
  const auto report = [&](const std::string& engineName, double period) {
    const double limit = ms.Median(engineName + "/limit"), bare = ms.Median(engineName + "/velocity-write");
    char goal[64];
    std::snprintf(goal, sizeof goal, "within %.0f ms (a period) of the write", period);
    bench::ReportGoal(engineName + ": limit level change to velocity 0", bench::Figure(limit, "ms"),
                      bench::Figure(bare, "ms bare velocity write"), bare > 0 ? limit / bare : 0, goal,
                      limit <= bare + period);
    // Reported: on quarn-hal a limit acts in HAL's servo thread (the gate of
    // its HAL file), the home switch in quarn-hal's own pass, as a write does.
    const double home = ms.Median(engineName + "/home");
    bench::ReportGoal(engineName + ": home switch level change to stopped", bench::Figure(home, "ms"),
                      bench::Figure(limit, "ms limit stop"), limit > 0 ? home / limit : 0, "reported", true);
  };
  report("quarn-engine", 2);
  if (withHal) report("quarn-hal", 1);
  return 0;
}
