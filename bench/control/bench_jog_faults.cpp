// The front-end fault paths of a held jog pad drag on a running
// quarn-engine, at X's default speed and acceleration: for each way the
// operator's hold can go (focus lost, the pad hidden, the window
// deactivated, a modal dialog of the control, DeleteLayout), the time from
// the fault to X at rest and the steps X travelled after it, against the
// operator's own release measured beside it, rounds interleaved.
// Goals: the stop request is 1 when the fault's handler returns (one event),
// and the ramp is no longer than a release's.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <QWidget>

#include "bench/support/engine_bench.h"
#include "bench/support/goal_table.h"
#include "control/module_settings.h"
#include "control/quarnocx_ctrl.h"
#include "engine/engine_block.h"
#include "platform/ui/prompt.h"
#include "tests/control/test_support.h"
#include "tests/support/engine_process.h"
#include "widgets/vari_jog_display.h"

namespace {

using namespace quarn;
namespace eb = engine;
using Clock = std::chrono::steady_clock;

constexpr int kRounds = 5;

class Silent : public ui::PromptHandler {
 public:
  int Message(const QString&, const QString&, int) override { return ui::IDOK; }
  std::optional<QString> File(const ui::FileDialogRequest&) override { return std::nullopt; }
  int Modal(QDialog&) override { return ui::IDCANCEL; }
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

widgets::VariJogDisplay* Pad(Host& h) {
  if (h.ctrl->Widgets().IsEmpty()) h.ctrl->AddJogPad(300, 10, 124, 124);
  return qobject_cast<widgets::VariJogDisplay*>(h.ctrl->Widgets().Tail());
}

// Runs the event loop (the lease timer with it) until `done`, at most 5 s.
bool Until(const std::function<bool()>& done) {
  const auto end = Clock::now() + std::chrono::seconds(5);
  while (!done()) {
    if (Clock::now() > end) return false;
    QApplication::processEvents(QEventLoop::AllEvents, 1);
  }
  return true;
}

struct Sample {
  double ms = 0;
  double steps = 0;
  bool stopAtOnce = false;
};

// One held drag at full speed on X plus and Y plus, then `fault`.
bool Measure(Host& h, const std::function<void(widgets::VariJogDisplay&)>& fault, Sample* out) {
  const eb::EngineBlock b = h.ctrl->Block();
  widgets::VariJogDisplay* pad = Pad(h);
  if (!pad) return false;
  pad->show();
  h.window.activateWindow();
  QApplication::setActiveWindow(&h.window);
  const QPoint press(100, 100), corner(160, 160);
  QTest::mousePress(pad, Qt::LeftButton, {}, press);
  if (!pad->Dragging()) return false;
  // Full speed first (the pointer held past the quadrant's corner): the
  // fault comes to an axis that has finished its ramp up.
  QMouseEvent move(QEvent::MouseMove, QPointF(corner), QPointF(pad->mapToGlobal(corner)), Qt::NoButton, Qt::LeftButton,
                   Qt::NoModifier);
  QApplication::sendEvent(pad, &move);
  const int32_t full = b.I32(eb::AxisField(0, eb::axis::kJogTarget));
  if (b.I32(eb::AxisField(0, eb::axis::kJogSpeed)) != full) return false;
  if (!Until([&] { return b.I32(eb::AxisField(0, eb::axis::kDriver12)) >= full; })) return false;
  const int32_t p0 = b.AxisPosition(0);
  const auto t0 = Clock::now();
  fault(*pad);
  out->stopAtOnce = b.Byte(eb::AxisField(0, eb::axis::kJogStop)) == 1;
  if (!Until([&] { return b.Byte(eb::AxisField(0, eb::axis::kJogActive)) == 0; })) return false;
  out->ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
  out->steps = b.AxisPosition(0) - p0;
  // Leave the pad as the next round wants it: no drag, shown, focus free.
  if (Pad(h) && Pad(h)->Dragging()) QTest::mouseRelease(Pad(h), Qt::LeftButton, {}, corner);
  Until([&] { return b.Byte(eb::AxisField(1, eb::axis::kJogActive)) == 0; });
  return true;
}

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  bench::PrivateEnvironment();
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  Silent silent;
  ui::SetPromptHandler(&silent);

  test::EngineProcess engine;
  engine.OutputTo("/dev/null");
  if (!engine.Start({"--name", "engine0"}, bench::EngineSocket("engine0"))) {
    std::fprintf(stderr, "bench_jog_faults: quarn-engine did not start\n");
    return 1;
  }
  settings::SettingsStore& store = control::ModuleSettings();
  store.WriteInt("Configured", 1);
  store.WriteInt("XAxisOn", 1);
  store.WriteInt("YAxisOn", 1);
  Host h;
  if (!h.ctrl->InitEngine() || !h.ctrl->StartEngine()) {
    std::fprintf(stderr, "bench_jog_faults: cannot start the engine\n");
    return 1;
  }
  h.ctrl->Block().SetEmergency(false);
  QWidget other(&h.window);
  other.setFocusPolicy(Qt::StrongFocus);
  other.setGeometry(10, 10, 20, 20);
  other.show();

  const std::vector<std::pair<std::string, std::function<void(widgets::VariJogDisplay&)>>> paths = {
      {"release", [](widgets::VariJogDisplay& p) { QTest::mouseRelease(&p, Qt::LeftButton, {}, QPoint(160, 160)); }},
      {"focus lost", [&](widgets::VariJogDisplay&) { other.setFocus(); }},
      {"pad hidden", [](widgets::VariJogDisplay& p) { p.hide(); }},
      {"window deactivated", [](widgets::VariJogDisplay&) { QApplication::setActiveWindow(nullptr); }},
      {"modal dialog", [&](widgets::VariJogDisplay&) { h.ctrl->AboutBox(); }},
      {"DeleteLayout", [&](widgets::VariJogDisplay&) { h.ctrl->DeleteLayout(); }},
  };
  std::map<std::string, std::vector<double>> ms, steps;
  std::map<std::string, bool> atOnce;
  for (int r = 0; r < kRounds; ++r) {
    for (const auto& [name, fault] : paths) {
      Sample s;
      if (!Measure(h, fault, &s)) {
        std::fprintf(stderr, "bench_jog_faults: %s: the jog did not run or did not end\n", name.c_str());
        return 1;
      }
      ms[name].push_back(s.ms);
      steps[name].push_back(s.steps);
      atOnce.emplace(name, true);
      atOnce[name] = atOnce[name] && s.stopAtOnce;
    }
  }
  h.ctrl->StopEngine();
  ui::SetPromptHandler(nullptr);

  const double releaseMs = Median(ms["release"]), releaseSteps = Median(steps["release"]);
  std::printf("\nrelease (baseline): %.0f ms to rest, %.0f steps after it\n", releaseMs, releaseSteps);
  for (const auto& [name, fault] : paths) {
    if (name == "release") continue;
    const double m = Median(ms[name]), st = Median(steps[name]);
    // A period of the engine and of our polling either way.
    const bool met = atOnce[name] && m <= releaseMs * 1.1 + 5 && st <= releaseSteps * 1.1 + 2;
    std::printf("%s: %.0f ms, %.0f steps, stop written in the handler: %s\n", name.c_str(), m, st,
                atOnce[name] ? "yes" : "NO");
    bench::ReportGoal("jog pad drag, " + name + ": fault to X at rest (steps after)",
                      bench::Figure(m, "ms") + " (" + bench::Figure(st, "steps") + ")",
                      bench::Figure(releaseMs, "ms release") + " (" + bench::Figure(releaseSteps, "steps") + ")",
                      releaseMs > 0 ? m / releaseMs : 0.0, "stop in the handler, ramp <= a release's", met);
  }
  return 0;
}
