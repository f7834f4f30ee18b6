// The 100 ms widget sweep over a full panel of widgets whose values do not
// change: it should cost little more than calling each Refresh, and
// allocate nothing. The baseline calls the same Refresh functions from a
// plain array, so the ratio is the price of the list walk and flag checks.
//
// Counters: allocs_per_sweep (goal 0) next to the time per sweep.
#include <benchmark/benchmark.h>

#include <vector>

#include <QApplication>

#include "control/quarnocx_ctrl.h"
#include "engine/engine_block.h"
#include "platform/automation/com_ptr.h"
#include "tests/support/alloc_counter.h"
#include "widgets/panel_widget.h"

namespace {

using quarn::control::CQuarnocxCtrl;
using quarn::test::allocations;
using quarn::widgets::PanelWidget;

constexpr int kWidgets = 200;

// Like a read-out: looks at its block field and does nothing when it is unchanged.
class StillWidget : public PanelWidget {
 public:
  explicit StillWidget(int axis) : offset_(quarn::engine::AxisField(axis % 7, quarn::engine::axis::kPosition)) {}
  Kind kind() const override { return Kind::Dro; }
  void Refresh() override {
    const int32_t value = quarn::engine::Load<int32_t>(block_, offset_);
    if (value == last_) return;
    last_ = value;
    update();
  }

 private:
  size_t offset_;
  int32_t last_ = 0;
};

QApplication& App() {
  static int argc = 1;
  static char name[] = "bench_sweep";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

struct Panel {
  Panel() : ctrl((App(), new CQuarnocxCtrl), false) {
    for (int i = 0; i < kWidgets; ++i) {
      auto* w = new StillWidget(i);
      w->SetEngineBlock(ctrl->EngineBlockData());
      ctrl->AppendWidget(w);
      widgets.push_back(w);
    }
  }
  quarn::automation::ComPtr<CQuarnocxCtrl> ctrl;
  std::vector<PanelWidget*> widgets;
};

Panel& ThePanel() {
  static Panel panel;
  return panel;
}

void BM_RefreshBaseline(benchmark::State& state) {
  Panel& panel = ThePanel();
  const long before = allocations.load();
  for (auto _ : state)
    for (PanelWidget* w : panel.widgets) w->Refresh();
  state.counters["allocs_per_sweep"] =
      benchmark::Counter(double(allocations.load() - before), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_RefreshBaseline);

void BM_Sweep(benchmark::State& state) {
  Panel& panel = ThePanel();
  const long before = allocations.load();
  for (auto _ : state) panel.ctrl->DeliverTimer(1);
  state.counters["allocs_per_sweep"] =
      benchmark::Counter(double(allocations.load() - before), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_Sweep);

}  // namespace

BENCHMARK_MAIN();
