// quarn-panel's keyboard jog against the jog pad's mouse press, in one
// process on one running quarn-engine, rounds interleaved: from a Right key
// press sent through the application's event path (the panel's filter,
// IQuarnocxPanel's JogStart, the control) to X's jog-active byte and to X's
// first step, and the same from a left press in the pad's X ++ quadrant.
// Figures: medians of 15 rounds each; the goal is that the key is no slower
// than the pad (ratio at most 1.2, plus the engine's 1 ms pass for the step).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTest>

#include "bench/support/engine_bench.h"
#include "bench/support/goal_table.h"
#include "control/host_access.h"
#include "engine/engine_block.h"
#include "hosts/panel/panel_window.h"
#include "platform/ui/prompt.h"
#include "tests/support/engine_process.h"

namespace {

using namespace quarn;
namespace eb = engine;
using Clock = std::chrono::steady_clock;

constexpr int kRounds = 15;
const std::string kBin = QUARN_BIN_DIR;

class Silent : public ui::PromptHandler {
 public:
  int Message(const QString&, const QString&, int) override { return ui::IDOK; }
  std::optional<QString> File(const ui::FileDialogRequest&) override { return std::nullopt; }
  int Modal(QDialog&) override { return ui::IDCANCEL; }
};

bool Until(const std::function<bool()>& done) {
  const auto end = Clock::now() + std::chrono::seconds(5);
  while (!done()) {
    if (Clock::now() > end) return false;
    QApplication::processEvents(QEventLoop::AllEvents, 1);
  }
  return true;
}

double Us(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

struct Sample {
  double activeUs = 0, stepUs = 0;
};

// `press` starts X ++, `release` ends it; the times from the press's start.
bool Measure(const eb::EngineBlock& b, const std::function<void()>& press, const std::function<void()>& release,
             Sample* out) {
  if (!Until([&] { return b.Byte(eb::AxisField(0, eb::axis::kJogActive)) == 0; })) return false;
  const int32_t p0 = b.AxisPosition(0);
  const auto t0 = Clock::now();
  press();
  if (b.Byte(eb::AxisField(0, eb::axis::kJogActive)) != 1) return false;
  out->activeUs = Us(Clock::now() - t0);
  // The first step: the engine runs in its own process; spin on the block.
  const auto end = t0 + std::chrono::seconds(2);
  while (b.AxisPosition(0) == p0 && Clock::now() < end) {
  }
  if (b.AxisPosition(0) == p0) return false;
  out->stepUs = Us(Clock::now() - t0);
  release();
  return Until([&] { return b.Byte(eb::AxisField(0, eb::axis::kJogActive)) == 0; });
}

}  // namespace

int main(int argc, char** argv) {
  const std::string dir = bench::PrivateEnvironment();
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  ::setenv("XDG_DATA_HOME", (dir + "/data").c_str(), 1);
  ::setenv("QUARN_AUTOMATION_REGISTRY", (dir + "/data/registry.ini").c_str(), 1);
  std::filesystem::create_directories(dir + "/config/Quarn");
  std::ofstream(dir + "/config/Quarn/Quarnocx.conf") << "[Preferences]\nConfigured=1\nXAxisOn=1\nYAxisOn=1\n";
  // An e-stop button and a pad at known places.
  const std::string lay = dir + "/panel.lay";
  std::ofstream(lay) << "EMG#0 \n10\n138\n10\n106\n0\n0\n0\n0\nJOG#0 \n200\n360\n10\n170\n0\n1\n0\n0\n0\n0\n0\n0\n";
  if (std::system((kBin + "/quarn-regsvr " + kBin + "/Quarnocx.so >/dev/null").c_str()) != 0) {
    std::fprintf(stderr, "bench_panel_keys: quarn-regsvr failed\n");
    return 1;
  }
  QApplication app(argc, argv);
  Silent silent;
  ui::SetPromptHandler(&silent);
  test::EngineProcess engine;
  engine.OutputTo("/dev/null");
  if (!engine.Start({"--name", "engine0"}, bench::EngineSocket("engine0"))) {
    std::fprintf(stderr, "bench_panel_keys: quarn-engine did not start\n");
    return 1;
  }
  panel::PanelWindow window(QString::fromStdString(lay));
  if (!window.Created()) {
    std::fprintf(stderr, "bench_panel_keys: no control\n");
    return 1;
  }
  panel::PanelKeyFilter keys(window);
  app.installEventFilter(&keys);
  window.resize(640, 480);
  window.show();
  (void)QTest::qWaitForWindowExposed(&window);
  window.activateWindow();
  QApplication::setActiveWindow(&window);
  window.Start();
  automation::ComPtr<control::IQuarnocxHostAccess> access =
      automation::ComPtr<automation::IUnknown>(window.Control().Control()).As<control::IQuarnocxHostAccess>();
  if (!access) return 1;
  const eb::EngineBlock b(access->EngineBlockData());
  QWidget* target = &window.Area();
  const auto key = [&](QEvent::Type type, Qt::Key k) {
    QKeyEvent e(type, k, Qt::NoModifier);
    QApplication::sendEvent(QApplication::focusWidget() ? QApplication::focusWidget() : target, &e);
  };
  key(QEvent::KeyPress, Qt::Key_F1);
  key(QEvent::KeyRelease, Qt::Key_F1);
  if (b.Emergency()) {
    std::fprintf(stderr, "bench_panel_keys: the e-stop did not release\n");
    return 1;
  }
  QWidget* pad = window.Area().childAt(280, 90);
  if (!pad) return 1;
  // Right of the centre on the horizontal line: X ++ only.
  const QPoint inPad(120, 80);
  std::vector<double> keyActive, keyStep, padActive, padStep;
  for (int r = 0; r < kRounds; ++r) {
    Sample k, p;
    const bool okKey = Measure(
        b, [&] { key(QEvent::KeyPress, Qt::Key_Right); }, [&] { key(QEvent::KeyRelease, Qt::Key_Right); }, &k);
    const bool okPad = Measure(
        b, [&] { QTest::mousePress(pad, Qt::LeftButton, {}, inPad); },
        [&] { QTest::mouseRelease(pad, Qt::LeftButton, {}, inPad); }, &p);
    if (!okKey || !okPad) {
      std::fprintf(stderr, "bench_panel_keys: round %d: %s did not jog X\n", r, okKey ? "the pad" : "the key");
      return 1;
    }
    keyActive.push_back(k.activeUs);
    keyStep.push_back(k.stepUs);
    padActive.push_back(p.activeUs);
    padStep.push_back(p.stepUs);
  }
  app.removeEventFilter(&keys);
  ui::SetPromptHandler(nullptr);
  const double ka = bench::MedianOf(keyActive), ks = bench::MedianOf(keyStep);
  const double pa = bench::MedianOf(padActive), ps = bench::MedianOf(padStep);
  std::printf("\nkey press: jog active after %.0f us, first step after %.0f us\n", ka, ks);
  std::printf("pad press: jog active after %.0f us, first step after %.0f us\n", pa, ps);
  bench::ReportGoal("quarn-panel Right key to X jog active", bench::Figure(ka, "us"), bench::Figure(pa, "us pad press"),
                    pa > 0 ? ka / pa : 0, "at most 1.2 x the pad's", ka <= pa * 1.2 + 20);
  bench::ReportGoal("quarn-panel Right key to X's first step", bench::Figure(ks, "us"),
                    bench::Figure(ps, "us pad press"), ps > 0 ? ks / ps : 0, "at most the pad's + 1 ms",
                    ks <= ps + 1000);
  return 0;
}
