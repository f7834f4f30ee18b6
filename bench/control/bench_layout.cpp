// Layouts at 10, 1000 and 10000 widgets against Qt's floor: LoadLayout of
// read-outs against making as many bare child widgets on the host (placed
// and shown); LoadLayout plus the host's first paint against as many bare
// widgets that paint a filled rectangle, made, shown and painted (and, as a
// figure, against as many of them with a child each that blits an image); and beside it the windows of one read-out
// made bare (a child with a child of its own that keeps an image); DeleteLayout per widget at 10 and 10000 against
// deleting those bare pairs the same way (the host's repaints held back, as DeleteLayout does); SaveLayout per widget.
// Rounds interleave the control and the floors. Times are the calling thread's CPU time, so another process on the core
// does not land in one side of a ratio. The settings store is the real one, in the sandbox's settings folder; a second
// run of LoadLayout has a full settings file beside it. Last, load and delete without the host's loop between them,
// against bare windows.
#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QTest>
#include <QWidget>

#include "bench/support/bare_widgets.h"
#include "bench/support/goal_table.h"
#include "control/module_settings.h"
#include "control/quarnocx_ctrl.h"
#include "layout/layout_file.h"
#include "platform/ui/prompt.h"
#include "settings/settings_keys.h"
#include "settings/settings_store.h"
#include "tests/control/test_support.h"
#include "tests/support/blitter.h"

namespace {

using namespace quarn;
// The calling thread's CPU time (user and system).
struct Clock {
  using time_point = std::chrono::steady_clock::time_point;
  static time_point now() {
    timespec ts{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return time_point(std::chrono::seconds(ts.tv_sec) + std::chrono::nanoseconds(ts.tv_nsec));
  }
};

double Ms(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }

std::string Box() {
  const char* box = std::getenv("QUARN_TEST_BOX");
  return box ? box : QDir::tempPath().toStdString();
}

std::string WriteLayoutFile(int count) {
  std::vector<layout::LayoutRecord> records;
  for (int i = 0; i < count; ++i) {
    layout::DroRecord d;
    const int x = (i % 10) * 60, y = (i / 10) % 40 * 20;
    d.rect = {x, x + 55, y, y + 18};
    d.source = i % 11;
    d.displayMode = i % 4;
    records.push_back(d);
  }
  std::string path = Box() + "/bench-" + std::to_string(count) + ".lay";
  std::ofstream(path, std::ios::binary) << layout::WriteLayout(records);
  return path;
}

// Answers SaveLayout's file dialog with a fixed path.
class SaveTo final : public ui::PromptHandler {
 public:
  explicit SaveTo(QString path) : path_(std::move(path)) { ui::SetPromptHandler(this); }
  ~SaveTo() override { ui::SetPromptHandler(nullptr); }
  int Message(const QString&, const QString&, int) override { return ui::IDOK; }
  std::optional<QString> File(const ui::FileDialogRequest&) override { return path_; }
  int Modal(QDialog&) override { return ui::IDCANCEL; }

 private:
  QString path_;
};

struct Host {
  Host() : ctrl(control::testing::NewControl()), site(&window, false) {
    window.resize(800, 600);
    window.show();
    (void)QTest::qWaitForWindowExposed(&window);
    ctrl->SetClientSite(&site);
  }
  ~Host() { ctrl->SetClientSite(nullptr); }
  bool app = (control::testing::App(), true);
  QWidget window;
  automation::ComPtr<control::CQuarnocxCtrl> ctrl;
  control::testing::FakeSite site;
};

using bench::FilledRect;
using bench::ImageChild;

struct Times {
  // loadPaint: LoadLayout and the host's first paint after it; barePaint:
  // as many FilledRects made, shown and painted the same way; pairPaint:
  // as many FilledRects with an ImageChild each.
  std::vector<double> load, loadPaint, bareMake, barePaint, pairPaint, pairMake, remove, pairDelete, save;
  static double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
  }
};

void DeleteBare(QWidget& host, std::vector<QWidget*>& bare) {
  host.setUpdatesEnabled(false);
  for (QWidget* w : bare) delete w;
  host.setUpdatesEnabled(true);
  bare.clear();
}

void Settle() {
  for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

Times Measure(Host& host, int count, int rounds) {
  const std::string path = WriteLayoutFile(count);
  const std::u16string name = QString::fromStdString(path).toStdU16String();
  SaveTo save(QString::fromStdString(Box() + "/saved.lay"));
  Times t;
  for (int round = 0; round < rounds; ++round) {
    auto t0 = Clock::now();
    host.ctrl->LoadLayout(name);
    t.load.push_back(Ms(t0));
    // The whole window painted now, as the host's loop would paint it next.
    host.window.repaint();
    t.loadPaint.push_back(Ms(t0));
    t0 = Clock::now();
    host.ctrl->SaveLayout();
    t.save.push_back(Ms(t0));
    // The host's loop runs between the calls: the new windows' posted
    // events (polish requests) are delivered before anything deletes them.
    Settle();
    t0 = Clock::now();
    host.ctrl->DeleteLayout();
    t.remove.push_back(Ms(t0));
    Settle();

    std::vector<QWidget*> bare;
    bare.reserve(size_t(count));
    t0 = Clock::now();
    for (int i = 0; i < count; ++i) {
      auto* w = new QWidget(&host.window);
      w->setGeometry((i % 10) * 60, (i / 10) % 40 * 20, 55, 18);
      w->show();
      bare.push_back(w);
    }
    t.bareMake.push_back(Ms(t0));
    Settle();
    for (QWidget* w : bare) delete w;
    bare.clear();
    Settle();

    t0 = Clock::now();
    for (int i = 0; i < count; ++i) {
      auto* w = new FilledRect(&host.window);
      w->setGeometry((i % 10) * 60, (i / 10) % 40 * 20, 55, 18);
      w->show();
      bare.push_back(w);
    }
    host.window.repaint();
    t.barePaint.push_back(Ms(t0));
    Settle();
    DeleteBare(host.window, bare);
    Settle();

    t0 = Clock::now();
    for (int i = 0; i < count; ++i) {
      auto* w = new FilledRect(&host.window);
      w->setGeometry((i % 10) * 60, (i / 10) % 40 * 20, 55, 18);
      (new ImageChild(w))->setGeometry(4, 5, 47, 8);
      w->show();
      bare.push_back(w);
    }
    host.window.repaint();
    t.pairPaint.push_back(Ms(t0));
    Settle();
    DeleteBare(host.window, bare);
    Settle();

    // A read-out's two windows, bare: the digits keep an image of their
    // size once painted, as the read-out's do.
    t0 = Clock::now();
    for (int i = 0; i < count; ++i) {
      auto* w = new QWidget(&host.window);
      w->setGeometry((i % 10) * 60, (i / 10) % 40 * 20, 55, 18);
      auto* digits = new test::Blitter(w);
      digits->setGeometry(4, 5, 47, 8);
      digits->show();
      w->show();
      bare.push_back(w);
    }
    t.pairMake.push_back(Ms(t0));
    Settle();
    t0 = Clock::now();
    host.window.setUpdatesEnabled(false);
    for (QWidget* w : bare) delete w;
    host.window.setUpdatesEnabled(true);
    t.pairDelete.push_back(Ms(t0));
    Settle();
  }
  return t;
}

void FillSettings() {
  // Every key the read-outs read and the rest of a configuration beside them.
  settings::SettingsStore& store = control::ModuleSettings();
  for (int i = 0; i < 6; ++i) {
    char key[32];
    std::snprintf(key, sizeof key, settings::kStepsPattern, i);
    store.WriteString(key, "1250.0");
  }
  store.WriteInt(settings::kUnits.name, 0);
  for (int i = 0; i < 230; ++i) store.WriteInt("Filler" + std::to_string(i), i);
}

void BM_Layouts(benchmark::State& state) {
  Host host;
  using bench::Figure;
  for (auto _ : state) {
    Times small = Measure(host, 10, 30);
    Times mid = Measure(host, 1000, 9);
    Times large = Measure(host, 10000, 4);
    const double load = Times::Median(mid.load), bare = Times::Median(mid.bareMake);
    bench::ReportGoal("LoadLayout of 1000 DROs, no settings file", Figure(load, "ms"),
                      Figure(bare, "ms, 1000 bare children"), load / bare, "at most 2", load / bare <= 2);
    const double pair = Times::Median(mid.pairMake);
    bench::ReportGoal("LoadLayout of 1000 DROs vs their 2000 windows made bare", Figure(load, "ms"),
                      Figure(pair, "ms") + ", 1000 bare children with a child each", load / pair, "(figure)", true);
    FillSettings();
    Times full = Measure(host, 1000, 9);
    const double loadFull = Times::Median(full.load), bareFull = Times::Median(full.bareMake);
    bench::ReportGoal("LoadLayout of 1000 DROs, full settings file", Figure(loadFull, "ms"),
                      Figure(bareFull, "ms, 1000 bare children"), loadFull / bareFull, "at most 2",
                      loadFull / bareFull <= 2);
    for (const auto& [n, t] : {std::pair{10, &small}, {1000, &mid}, {10000, &large}}) {
      const double perWidget = Times::Median(t->load) * 1000 / n;
      bench::ReportGoal("LoadLayout per DRO, " + std::to_string(n) + " DROs", Figure(perWidget, "us"),
                        Figure(Times::Median(t->bareMake) * 1000 / n, "us bare"),
                        Times::Median(t->load) / Times::Median(t->bareMake), "(figure)", true);
      bench::ReportGoal("SaveLayout per DRO, " + std::to_string(n) + " DROs",
                        Figure(Times::Median(t->save) * 1000 / n, "us"), "-", 0, "(figure)", true);
    }
    // A read-out on screen: the load and the first paint of the whole
    // window against one bare widget per read-out that paints a filled
    // rectangle, made, shown and painted the same way.
    for (const auto& [n, t] : {std::pair{1000, &mid}, {10000, &large}}) {
      const double ours = Times::Median(t->loadPaint), floor = Times::Median(t->barePaint);
      bench::ReportGoal("LoadLayout plus first paint, " + std::to_string(n) + " DROs", Figure(ours, "ms"),
                        Figure(floor, "ms") + ", " + std::to_string(n) + " bare widgets filling a rectangle",
                        ours / floor, "at most 1.5", ours / floor <= 1.5);
      // The same against the read-outs' two windows made bare: what the
      // second window itself costs Qt.
      const double pairs = Times::Median(t->pairPaint);
      bench::ReportGoal("LoadLayout plus first paint, " + std::to_string(n) + " DROs vs their windows made bare",
                        Figure(ours, "ms"),
                        Figure(pairs, "ms") + ", " + std::to_string(n) + " bare filled rectangles with a child each",
                        ours / pairs, "(figure)", true);
    }
    // Linear: the cost of one widget at 10000 against its cost at 1000 (at
    // 10 the fixed costs hide any growth). The same windows made bare show
    // what the machine itself adds at 10000 (caches, the allocator), so the
    // figure is the control's growth and the baseline Qt's own.
    const auto perWidget = [](const std::vector<double>& ms, int n) { return Times::Median(ms) * 1000 / n; };
    for (const auto& [n, t] : {std::pair{10, &small}, {1000, &mid}, {10000, &large}})
      bench::ReportGoal("DeleteLayout per DRO, " + std::to_string(n) + " DROs", Figure(perWidget(t->remove, n), "us"),
                        Figure(perWidget(t->pairDelete, n), "us") + " per bare pair",
                        Times::Median(t->remove) / Times::Median(t->pairDelete), "(figure)", true);
    const auto growthRow = [&](const std::string& what, const std::vector<double> Times::*ours,
                               const std::vector<double> Times::*floor, const std::string& floorName) {
      const double growth = perWidget(large.*ours, 10000) / perWidget(mid.*ours, 1000);
      const double floorGrowth = perWidget(large.*floor, 10000) / perWidget(mid.*floor, 1000);
      bench::ReportGoal(what + " per DRO, 10000 vs 1000", Figure(growth, "x"),
                        Figure(floorGrowth, "x") + " for " + floorName, growth / floorGrowth,
                        "linear: grows no more than bare Qt's", growth <= floorGrowth);
    };
    growthRow("DeleteLayout", &Times::remove, &Times::pairDelete, "the bare pairs");
    growthRow("LoadLayout plus first paint", &Times::loadPaint, &Times::barePaint, "bare filled rectangles");
  }
}
BENCHMARK(BM_Layouts)->Iterations(1)->Unit(benchmark::kMillisecond);

// A read-out's two windows made bare on the host, shown; the caller deletes.
std::vector<QWidget*> MakeBarePairs(QWidget& host, int count) {
  std::vector<QWidget*> bare;
  bare.reserve(size_t(count));
  for (int i = 0; i < count; ++i) {
    auto* w = new QWidget(&host);
    w->setGeometry((i % 10) * 60, (i / 10) % 40 * 20, 55, 18);
    auto* digits = new test::Blitter(w);
    digits->setGeometry(4, 5, 47, 8);
    digits->show();
    w->show();
    bare.push_back(w);
  }
  return bare;
}

// LoadLayout straight followed by DeleteLayout, the host's loop never run
// between them (a host that loads and quits, or reloads in one handler),
// per widget at 100, 1000 and 8000 read-outs; growth is 8000 against 1000. The floor is the same windows made
// bare and deleted the same way with the loop run between, which Qt does in
// linear time; bare windows deleted with their posted events still queued
// are shown beside it (Qt's own quadratic case, at 100 and 1000 only).
void BM_PlaceAndRemoveWithoutTheLoop(benchmark::State& state) {
  Host host;
  using bench::Figure;
  const int sizes[] = {100, 1000, 8000};
  struct Runs {
    std::vector<double> ours, floor, bareNoLoop;
  } runs[3];
  std::u16string names[3];
  for (int k = 0; k < 3; ++k) names[k] = QString::fromStdString(WriteLayoutFile(sizes[k])).toStdU16String();
  for (auto _ : state) {
    for (int round = 0; round < 5; ++round) {
      for (int k = 0; k < 3; ++k) {
        const int n = sizes[k];
        Settle();
        auto t0 = Clock::now();
        host.ctrl->LoadLayout(names[k]);
        host.ctrl->DeleteLayout();
        runs[k].ours.push_back(Ms(t0));
        Settle();

        t0 = Clock::now();
        std::vector<QWidget*> bare = MakeBarePairs(host.window, n);
        double ms = Ms(t0);
        Settle();  // not timed: the loop delivers what the windows posted
        t0 = Clock::now();
        DeleteBare(host.window, bare);
        runs[k].floor.push_back(ms + Ms(t0));
        Settle();

        if (n <= 1000) {
          t0 = Clock::now();
          bare = MakeBarePairs(host.window, n);
          DeleteBare(host.window, bare);
          runs[k].bareNoLoop.push_back(Ms(t0));
          Settle();
        }
      }
    }
  }
  const auto perWidget = [&](const std::vector<double>& ms, int k) { return Times::Median(ms) * 1000 / sizes[k]; };
  for (int k = 0; k < 3; ++k) {
    std::string beside = Figure(perWidget(runs[k].floor, k), "us") + " bare, loop between";
    if (!runs[k].bareNoLoop.empty()) beside += "; " + Figure(perWidget(runs[k].bareNoLoop, k), "us") + " bare, no loop";
    bench::ReportGoal("LoadLayout then DeleteLayout per DRO, no loop, " + std::to_string(sizes[k]) + " DROs",
                      Figure(perWidget(runs[k].ours, k), "us"), beside,
                      Times::Median(runs[k].ours) / Times::Median(runs[k].floor), "(figure)", true);
  }
  const double growth = perWidget(runs[2].ours, 2) / perWidget(runs[1].ours, 1);
  const double floorGrowth = perWidget(runs[2].floor, 2) / perWidget(runs[1].floor, 1);
  bench::ReportGoal("LoadLayout then DeleteLayout per DRO without the loop, 8000 vs 1000", Figure(growth, "x"),
                    Figure(floorGrowth, "x") + " for bare windows with the loop between", growth / floorGrowth,
                    "linear: grows no more than 1.5 times bare Qt's", growth <= 1.5 * floorGrowth);
}
BENCHMARK(BM_PlaceAndRemoveWithoutTheLoop)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
