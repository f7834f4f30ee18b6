// quarn-hal's cost per servo period: one bridge pass between the engine
// block and the quarn component's real HAL pins (every axis jogging, every
// input, output and encoder in use), against reading and writing the same
// pins directly, with the same pointer-following HAL access, in the same
// run. Rounds alternate so that a busy machine upsets both alike.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/goal_table.h"
#include "bench/support/round_times.h"
#include "driver/hal_bridge.h"
#include "driver/hal_component.h"
#include "engine/config_loader.h"
#include "engine/engine_block.h"
#include "platform/device/shared_region.h"
#include "settings/memory_settings.h"
#include "settings/settings_keys.h"

using namespace quarn;

namespace {

constexpr int kRounds = 5;

driver::HalComponent* Component() {
  static std::unique_ptr<driver::HalComponent> c = [] {
    std::string error;
    auto made = driver::HalComponent::Create("quarn-bench-" + std::to_string(::getpid()), &error);
    if (!made) std::fprintf(stderr, "bench_hal_bridge: %s\n", error.c_str());
    return made;
  }();
  return c.get();
}

// A machine using everything: all axes and the spindle, every input,
// output and encoder, each axis jogging.
void Configure(const engine::EngineBlock& block) {
  settings::MemorySettings s;
  s.WriteInt("Port1On", 1);
  s.WriteInt("Port2On", 1);
  for (const auto& a : settings::kAxisSignals) s.WriteInt(a.on, 1);
  for (const auto& in : settings::kInputSignals)
    if (in.select) s.WriteInt(in.select, 1);
  for (const auto& out : settings::kOutputSignals) s.WriteInt(out.select, 1);
  for (const auto& e : settings::kEncoders) s.WriteInt(e.select, 1);
  engine::ConfigLoader(s, block, /*clockHz=*/1'000'000'000);
  block.SetEmergency(false);
  for (int a = 0; a < engine::axis::kCount; ++a) block.StartJog(a, 512000, 512000, 40, a % 2);
  for (int n = 0; n < engine::output::kCount; ++n) block.SetOutputState(n, true);
}

void Bridge(benchmark::State& state) {
  driver::HalComponent* c = Component();
  if (!c) return state.SkipWithError("no HAL");
  device::SharedRegion region(engine::kEngineBlockSize, "bench-block");
  const engine::EngineBlock block(region.data());
  Configure(block);
  const driver::BridgePins& pins = c->pins();
  driver::HalBridge bridge(region.data(), pins);
  for (auto _ : state) {
    **pins.alive = **pins.alive + 0.001;  // the real-time side's servo period
    bridge.Step(1000);
  }
  benchmark::DoNotOptimize(block.Heartbeat());
}

// The same 44 pins read and 33 written, each through its HAL pointer.
void DirectPins(benchmark::State& state) {
  driver::HalComponent* c = Component();
  if (!c) return state.SkipWithError("no HAL");
  const driver::BridgePins& pins = c->pins();
  for (auto _ : state) {
    **pins.alive = **pins.alive + 0.001;
    double in = **pins.alive;
    int32_t counts = 0;
    bool any = false;
    for (const auto& a : pins.axes) {
      counts += **a.counts;
      in += **a.velocityFb;
    }
    for (auto p : pins.in) any = any || **p;
    for (auto p : pins.encoderCounts) counts += **p;
    for (const auto& a : pins.axes) {
      **a.velocityCmd = in;
      **a.maxAccel = in;
      **a.enable = any;
    }
    for (auto p : pins.out) **p = counts != 0;
    **pins.estop = any;
    **pins.watchdog = !**pins.watchdog;
  }
}

}  // namespace

int main(int argc, char** argv) {
  for (int r = 0; r < kRounds; ++r) {
    benchmark::RegisterBenchmark(("DirectPins/round:" + std::to_string(r)).c_str(), DirectPins)->UseRealTime();
    benchmark::RegisterBenchmark(("Bridge/round:" + std::to_string(r)).c_str(), Bridge)->UseRealTime();
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  bench::RoundTimes reporter({"Bridge", "DirectPins"});
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  const double bridge = reporter.Median("Bridge"), direct = reporter.Median("DirectPins");
  if (bridge > 0 && direct > 0) {
    std::printf("\nmedians per servo period: direct pins %.1f ns, bridge %.1f ns, ratio %.2f\n", direct, bridge,
                bridge / direct);
    // Step rate and jitter cannot be measured here; this is a figure, not a goal.
    bench::ReportGoal("quarn-hal bridge pass per servo period", bench::Figure(bridge, "ns"),
                      bench::Figure(direct, "ns direct pins"), bridge / direct, "(figure)", true);
  }
  return 0;
}
