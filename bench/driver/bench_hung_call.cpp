// The hung-engine call bound: the control's StartEngine against a real
// quarn-engine that answers the start request and then nothing, against one
// request left pending (a single bound, 250 ms), rounds alternating.
// Goal: StartEngine returns within about 300 ms, i.e. at most 1.2 bounds.
// Beside it, one pending request under a long bound (4 s): the kernel's
// receive timeout may end that late by an eighth, so the bound is exact
// only if the call's own end of the wait covers it.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDialog>

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "bench/support/engine_bench.h"
#include "bench/support/goal_table.h"
#include "control/module_settings.h"
#include "control/quarnocx_ctrl.h"
#include "engine/driver_link.h"
#include "platform/automation/com_ptr.h"
#include "platform/ui/prompt.h"
#include "tests/support/engine_process.h"

namespace {

using namespace quarn;

constexpr int kRounds = 5;
constexpr double kGoalMs = 300;

// Answers every message box at once ("Error Starting after prep").
class Silent : public ui::PromptHandler {
 public:
  int Message(const QString&, const QString&, int) override { return ui::IDOK; }
  std::optional<QString> File(const ui::FileDialogRequest&) override { return std::nullopt; }
  int Modal(QDialog&) override { return ui::IDCANCEL; }
};

control::CQuarnocxCtrl* g_ctrl = nullptr;
device::DeviceHandle g_pending;

void HungStartEngine(benchmark::State& state) {
  for (auto _ : state)
    if (g_ctrl->StartEngine()) return state.SkipWithError("the engine was not hung");
}

void OneBound(benchmark::State& state) {
  for (auto _ : state)
    if (engine::SendTimeFill(nullptr, g_pending).ok) return state.SkipWithError("the request was answered");
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  bench::PrivateEnvironment();
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  Silent silent;
  ui::SetPromptHandler(&silent);

  test::EngineProcess hung, pending;
  hung.OutputTo("/dev/null");
  pending.OutputTo("/dev/null");
  if (!hung.Start({"--name", "engine0", "--pending", "0x222086", "--pending", "0x22208A", "--pending", "0x222014"},
                  bench::EngineSocket("engine0")) ||
      !pending.Start({"--name", "engine1", "--pending", "0x22208C"}, bench::EngineSocket("engine1"))) {
    std::fprintf(stderr, "bench_hung_call: quarn-engine did not start\n");
    return 1;
  }
  control::ModuleSettings().WriteInt("Configured", 1);
  automation::ComPtr<control::CQuarnocxCtrl> ctrl(new control::CQuarnocxCtrl, /*addRef=*/false);
  g_ctrl = ctrl.Get();
  g_pending = device::OpenDevice(bench::EngineSocket("engine1"));
  if (!ctrl->InitEngine() || !g_pending.Valid()) {
    std::fprintf(stderr, "bench_hung_call: cannot reach the engines\n");
    return 1;
  }

  bench::Interleave(
      kRounds, {{"OneBound", OneBound}, {"HungStartEngine", HungStartEngine}},
      [](benchmark::internal::Benchmark* b) { b->Iterations(2)->UseRealTime()->Unit(benchmark::kMillisecond); });
  bench::Collector collector;
  benchmark::RunSpecifiedBenchmarks(&collector);
  benchmark::Shutdown();
  ui::SetPromptHandler(nullptr);

  constexpr int kLongBoundMs = 4000;
  device::SetIoOptions({kLongBoundMs});
  double longest = 0;
  for (int i = 0; i < 2; ++i) {
    const auto t0 = std::chrono::steady_clock::now();
    (void)engine::SendTimeFill(nullptr, g_pending);
    longest =
        std::max(longest, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
  }
  device::SetIoOptions({});

  // Real times come in the unit set above: milliseconds.
  const double call = collector.Median("HungStartEngine"), bound = collector.Median("OneBound");
  std::printf(
      "\nStartEngine against a hung engine: %.0f ms (max %.0f), one pending request %.0f ms, ratio %.2f "
      "(goal <= %.0f ms): %s\n",
      call, collector.Max("HungStartEngine"), bound, bound > 0 ? call / bound : 0.0, kGoalMs,
      call > 0 && call <= kGoalMs ? "met" : "NOT met");
  char goal[32];
  std::snprintf(goal, sizeof goal, "<= %.0f ms", kGoalMs);
  bench::ReportGoal("StartEngine against a hung engine", bench::Figure(call, "ms"),
                    bench::Figure(bound, "ms one pending request"), bound > 0 ? call / bound : 0.0, goal,
                    call > 0 && call <= kGoalMs);
  char longText[32];
  std::snprintf(longText, sizeof longText, "%.1f ms", longest);
  bench::ReportGoal("one pending request, 4 s bound (the longer of two)", longText,
                    bench::Figure(kLongBoundMs, "ms bound"), longest / kLongBoundMs, "at most the bound + 10 ms",
                    longest <= kLongBoundMs + 10);
  return 0;
}
