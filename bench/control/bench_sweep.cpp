// The 100 ms widget sweep over real read-outs, against its floor: a loop that
// does one relaxed atomic 32-bit read of the block and one compare per
// read-out. Warm (sweep after sweep) and cold (a large working set walked
// between sweeps, as an idle machine's 100 ms leave the caches), the two
// interleaved round by round. Beside it, heap allocations counted at
// malloc (Qt's buffers included) in a still sweep, a sweep in which every
// read-out changes, and the repaint that follows.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <vector>

#include <QApplication>
#include <QPainter>
#include <QTest>
#include <QWidget>

#include "bench/support/goal_table.h"
#include "control/quarnocx_ctrl.h"
#include "engine/engine_block.h"
#include "settings/memory_settings.h"
#include "tests/support/blitter.h"
#include "tests/support/malloc_counter.h"
#include "widgets/dro_source.h"
#include "widgets/led_display.h"

namespace {

using quarn::control::CQuarnocxCtrl;
using quarn::test::mallocs;
using Clock = std::chrono::steady_clock;

QApplication& App() {
  static int argc = 1;
  static char name[] = "bench_sweep";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

// The eleven sources a read-out can show: six axes and the ABS and INC
// counts of encoders... spread over the panel.
size_t SourceField(int i) {
  using namespace quarn::engine;
  const int source = i % 9;
  if (source < 6) return AxisField(source, axis::kPosition);
  return EncoderField(source - 6, encoder::kAbs);
}

struct Panel {
  explicit Panel(int count) : ctrl((App(), new CQuarnocxCtrl), false) {
    host.resize(1200, 900);
    host.show();
    (void)QTest::qWaitForWindowExposed(&host);
    for (int i = 0; i < count; ++i) {
      auto* dro = new quarn::widgets::LedDisplay(settings);
      dro->SetEngineBlock(ctrl->EngineBlockData());
      dro->Create(&host, QRect((i % 8) * 150, (i / 8) % 30 * 30, 140, 25), 1024 + i);
      dro->SetSource(i % 9 < 6 ? i % 9 : 7 + (i % 9 - 6));
      dro->SetDisplayMode(quarn::widgets::kDroCounts);
      dro->SelectSource();
      ctrl->AppendWidget(dro);
      floor.push_back({uint32_t(SourceField(i)), 0});
    }
    Change();
    ctrl->DeliverTimer(1);
    Paint();
    for (auto& f : floor) f.last = quarn::engine::Load<int32_t>(ctrl->EngineBlockData(), f.offset);
  }
  void Change() {
    ++step;
    uint8_t* block = ctrl->EngineBlockData();
    for (int i = 0; i < 9; ++i) quarn::engine::Store<int32_t>(block, SourceField(i), step * 100 + i);
  }
  static void Paint() {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
  }
  // The floor: what a sweep of still read-outs cannot do with less.
  int FloorSweep() {
    const uint8_t* block = ctrl->EngineBlockData();
    int changed = 0;
    for (const auto& f : floor) changed += quarn::engine::Load<int32_t>(block, f.offset) != f.last;
    return changed;
  }

  struct Floor {
    uint32_t offset;
    int32_t last;
  };
  quarn::automation::ComPtr<CQuarnocxCtrl> ctrl;
  quarn::settings::MemorySettings settings;
  QWidget host;
  std::vector<Floor> floor;
  int step = 0;
};

using quarn::test::Blitter;

// Walks 64 MiB, so the next sweep finds nothing of its own in the caches.
void Evict() {
  static std::vector<uint64_t> junk(8 << 20, 1);
  static uint64_t sink = 0;
  for (size_t i = 0; i < junk.size(); i += 8) sink += ++junk[i];
  benchmark::DoNotOptimize(sink);
}

template <class Fn>
double Nanoseconds(Fn&& fn) {
  const auto t0 = Clock::now();
  fn();
  return std::chrono::duration<double, std::nano>(Clock::now() - t0).count();
}

void SweepAgainstFloor(benchmark::State& state, bool cold) {
  const int count = int(state.range(0));
  Panel panel(count);
  std::vector<double> ours, floors;
  for (auto _ : state) {
    for (int round = 0; round < 200; ++round) {
      const int repeat = cold ? 1 : 50;
      if (cold) Evict();
      floors.push_back(Nanoseconds([&] {
                         for (int i = 0; i < repeat; ++i) benchmark::DoNotOptimize(panel.FloorSweep());
                       }) /
                       repeat);
      if (cold) Evict();
      ours.push_back(Nanoseconds([&] {
                       for (int i = 0; i < repeat; ++i) panel.ctrl->DeliverTimer(1);
                     }) /
                     repeat);
    }
  }
  std::sort(ours.begin(), ours.end());
  std::sort(floors.begin(), floors.end());
  const double ourMedian = ours[ours.size() / 2], floorMedian = floors[floors.size() / 2];
  const double ratio = ourMedian / floorMedian;
  state.counters["sweep_ns"] = ourMedian;
  state.counters["floor_ns"] = floorMedian;
  state.counters["ratio"] = ratio;
  quarn::bench::ReportGoal(std::string("idle sweep, ") + std::to_string(count) + " DROs, " + (cold ? "cold" : "warm"),
                           quarn::bench::Figure(ourMedian / 1000, "us"),
                           quarn::bench::Figure(floorMedian / 1000, "us atomic loop"), ratio, "at most 2",
                           ratio <= 2.0);
}

void BM_SweepWarm(benchmark::State& state) { SweepAgainstFloor(state, false); }
void BM_SweepCold(benchmark::State& state) { SweepAgainstFloor(state, true); }
BENCHMARK(BM_SweepWarm)->Arg(200)->Arg(1000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SweepCold)->Arg(200)->Arg(1000)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_SweepAllocations(benchmark::State& state) {
  const int count = 200;
  Panel panel(count);
  QWidget bare;
  bare.resize(1200, 900);
  bare.show();
  (void)QTest::qWaitForWindowExposed(&bare);
  std::vector<Blitter*> blitters;
  for (int i = 0; i < count; ++i) {
    blitters.push_back(new Blitter(&bare));
    blitters.back()->setGeometry((i % 8) * 150 + 5, (i / 8) % 30 * 30 + 6, 130, 13);
    blitters.back()->show();
  }
  for (Blitter* b : blitters) b->Ask();
  Panel::Paint();
  long still = 0, changing = 0, repaint = 0, blits = 0, rounds = 0;
  for (auto _ : state) {
    for (int round = 0; round < 20; ++round, ++rounds) {
      long before = mallocs.load();
      panel.ctrl->DeliverTimer(1);
      still += mallocs.load() - before;
      panel.Change();
      before = mallocs.load();
      panel.ctrl->DeliverTimer(1);
      changing += mallocs.load() - before;
      before = mallocs.load();
      Panel::Paint();
      repaint += mallocs.load() - before;
      for (Blitter* b : blitters) b->Ask();
      before = mallocs.load();
      Panel::Paint();
      blits += mallocs.load() - before;
    }
  }
  const double n = double(rounds);
  const double perBlit = double(blits) / n / count;
  const double perStill = double(still) / n, perChanging = double(changing) / n;
  const double perRepaint = double(repaint) / n / count;
  state.counters["still_sweep_allocs"] = perStill;
  state.counters["changing_sweep_allocs"] = perChanging;
  state.counters["repaint_allocs_per_dro"] = perRepaint;
  using quarn::bench::Figure;
  quarn::bench::ReportGoal("allocations, still sweep of 200 DROs", Figure(perStill, "allocs"), "0", 0, "0",
                           perStill == 0);
  quarn::bench::ReportGoal("allocations, sweep of 200 changing DROs", Figure(perChanging, "allocs"), "0 per DRO",
                           perChanging / count, "0 per DRO (Qt posts 1 update request)", perChanging <= 1);
  // What Qt's paint event and painter take for any widget that blits a kept
  // image; the read-outs' own paint code is to add nothing to it.
  quarn::bench::ReportGoal("allocations, repaint per changed DRO", Figure(perRepaint, "allocs"),
                           Figure(perBlit, "allocs, bare blit"), perBlit > 0 ? perRepaint / perBlit : 0,
                           "none beyond Qt's painter", perRepaint <= perBlit);
}
BENCHMARK(BM_SweepAllocations)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
