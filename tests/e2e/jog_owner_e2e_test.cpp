// Every front-end way a held jog can lose its release, on quarnsh and a
// running quarn-engine: each row holds a jog (a pad drag, a pad hot key or
// the motor dialog's arrow), causes the fault, and then the stop request
// must read 1 at once, the axis be at rest within 2 s, and nothing but a new
// press start it again. The rows a desktop decides (focus, activation,
// hiding, dialogs) run once more on a real X server with a window manager,
// since the offscreen platform moves focus and activation only when told.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <ostream>
#include <string>
#include <vector>

#include "tests/support/engine_process.h"
#include "tests/support/quarnsh_run.h"
#include "tests/support/x_desktop.h"

namespace quarn::test {
namespace {

// X's record: position 32796, stop request 32826, jog active 32828.
constexpr int kXPosition = 32796, kXStop = 32826, kXActive = 32828;

// A pad at (300, 10), 124 x 124, hot keys Right, Left, Up, Down on X and Y.
constexpr char kPadLayout[] = "JOG#0 \n300\n424\n10\n134\n0\n1\n0\n1\n39\n37\n38\n40\n";

enum class Hold { Drag, HotKey, MotorDialog };

struct Row {
  const char* name;
  Hold hold;
  // After the hold: the fault (for the motor dialog: the dialog's actions
  // after the held key, its closing included).
  const char* fault;
  // What the stop request reads after the fault: a configuration load
  // clears it together with jog active and the position.
  int stop = 1;
  bool padStays = true;
  bool desktop = false;  // also run on a real X server
};

const Row kRows[] = {
    {"DragFocusToAnotherWidget", Hold::Drag, "focus 1\n", 1, true, true},
    {"DragFocusAway", Hold::Drag, "focus none\n", 1, true, true},
    {"DragPadHidden", Hold::Drag, "hide 0\n", 1, true, true},
    {"DragWindowDeactivated", Hold::Drag, "window deactivate\n", 1, true, true},
    {"DragPadsOptionsDialog", Hold::Drag,
     "answer dialog \"Vari-Jog Control Configuration\" press 1\nclick 0 30 30 right\n", 1, true, true},
    {"DragAModalDialogOfTheControl", Hold::Drag, "answer dialog \"About Quarnocx Control\" press 1\ncall AboutBox\n", 1,
     true, true},
    {"DragStopEngine", Hold::Drag, "call StopEngine\n"},
    {"DragConfigEngine", Hold::Drag, "call ConfigEngine\n", 0},
    {"DragDeleteLayout", Hold::Drag, "call DeleteLayout\n", 1, false},
    {"DragLoadLayout", Hold::Drag, "call LoadLayout missing.lay\n", 1, false},
    {"DragLoadLayoutWithJogPads", Hold::Drag, "call LoadLayoutWithJogPads missing.lay\n", 1, false},
    {"HotKeyFocusToAnotherWidget", Hold::HotKey, "focus 1\n", 1, true, true},
    {"HotKeyFocusAway", Hold::HotKey, "focus none\n", 1, true, true},
    {"HotKeyPadHidden", Hold::HotKey, "hide 0\n", 1, true, true},
    {"HotKeyWindowDeactivated", Hold::HotKey, "window deactivate\n", 1, true, true},
    {"HotKeyPadsOptionsDialog", Hold::HotKey,
     "answer dialog \"Vari-Jog Control Configuration\" press 1\nclick 0 30 30 right\n", 1, true, true},
    {"HotKeyAModalDialogOfTheControl", Hold::HotKey,
     "answer dialog \"About Quarnocx Control\" press 1\ncall AboutBox\n", 1, true, true},
    {"HotKeyPadDestroyed", Hold::HotKey, "call DeleteLayout\n", 1, false},
    {"MotorDialogOk", Hold::MotorDialog, "press 1", 1, true, true},
    {"MotorDialogCancel", Hold::MotorDialog, "press 2", 1, true, true},
    {"MotorDialogEscape", Hold::MotorDialog, "key Escape down", 1, true, true},
    {"MotorDialogCloseBox", Hold::MotorDialog, "close", 1, true, true},
    // At rest before the dialog closes: the switch itself stopped X.
    {"MotorDialogSwitchesAxes", Hold::MotorDialog, "press 1221 wait 2000 key Up up press 2", 1, true, true},
};

void PrintTo(const Row& row, std::ostream* os) { *os << row.name; }

// The value `= v` printed after `echo <marker>`.
int After(const QStringList& lines, const QString& marker, int nth = 0) {
  const int at = int(lines.indexOf(marker));
  if (at < 0 || at + 1 + nth >= lines.size()) return -999999;
  return lines[at + 1 + nth].mid(2).toInt();
}

QString Script(const Row& row, const QString& layout) {
  const auto x = [](int n) { return QString::number(n); };
  QString script =
      "create\n"
      "settings set Configured 1\n"
      "settings set XAxisOn 1\n"
      "settings set YAxisOn 1\n"
      "call InitEngine\n"
      "call StartEngine\n"
      "call LoadLayoutWithJogPads \"" +
      layout +
      "\"\n"
      "call AddDRO 10 20 200 40\n"
      "block set 33999 u8 0\n"
      "window activate\n";
  // The script waits at most 200 ms between its waits while a jog is held.
  switch (row.hold) {
    case Hold::Drag: script += "mouse 0 down 100 100\nwait 200\nmouse 0 move 110 110\nwait 200\n"; break;
    case Hold::HotKey: script += "click 0 62 62\nkey 0 Right down\nwait 200\nkey 0 Right repeat\nwait 200\n"; break;
    case Hold::MotorDialog: break;
  }
  if (row.hold == Hold::MotorDialog) {
    script += QString("answer dialog \"Motors Setup Velocity/Acceleration\" key Up down wait 200 wait 200 ") +
              row.fault + "\ncall SetupMotor\n";
  } else {
    script += "echo running\nblock get " + x(kXActive) + " u8\n" + row.fault;
  }
  script += "echo stopped\nblock get " + x(kXStop) + " u8\n";
  script += "wait 2000\necho rest\nblock get " + x(kXActive) + " u8\nblock get " + x(kXPosition) +
            " i32\nwait 300\nblock get " + x(kXPosition) + " i32\n";
  // The hold comes back, but no new press: nothing starts.
  switch (row.padStays ? row.hold : Hold::MotorDialog) {
    case Hold::Drag: script += "mouse 0 move 120 120\n"; break;
    case Hold::HotKey: script += "window activate\nshow 0\nfocus 0\nkey 0 Right repeat\n"; break;
    case Hold::MotorDialog: break;
  }
  script += "wait 100\necho again\nblock get " + x(kXActive) + " u8\n";
  return script;
}

class JogOwnerE2E : public ControlModuleTest, public ::testing::WithParamInterface<Row> {
 protected:
  // Runs the row's script with quarnsh (`args`, `env`) on a running engine.
  void Run(const QStringList& args = {}, const QList<std::pair<QString, QString>>& env = {}) {
    const Row& row = GetParam();
    EngineProcess engine;
    ASSERT_TRUE(engine.Start());
    const QString layout = QDir(QString::fromLocal8Bit(qgetenv("QUARN_TEST_BOX"))).filePath("pad.lay");
    {
      QFile f(layout);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write(kPadLayout);
    }
    RunOptions options;
    options.input = Script(row, layout).toUtf8();
    options.merged = true;
    options.env = env;
    const RunResult r = RunProgram(kBin + "/quarnsh", args, options);
    // A pad that is gone makes the last commands fail; their reads come first.
    const QStringList lines = r.out.split('\n', Qt::SkipEmptyParts);
    const std::string out = r.out.toStdString();
    if (row.hold != Hold::MotorDialog) {
      EXPECT_EQ(After(lines, "running"), 1) << "X jogged: " << out;
    }
    EXPECT_EQ(After(lines, "stopped"), row.stop) << out;
    EXPECT_EQ(After(lines, "rest"), 0) << "jog active cleared by the engine: " << out;
    EXPECT_EQ(After(lines, "rest", 1), After(lines, "rest", 2)) << "X stands still: " << out;
    EXPECT_EQ(After(lines, "again"), 0) << "nothing restarted: " << out;
    if (row.stop == 1) {
      EXPECT_NE(After(lines, "rest", 1), 0) << "X had moved: " << out;
    }
  }
};

TEST_P(JogOwnerE2E, TheStopIsWrittenAtOnceAndTheAxisComesToRest) { Run(); }

INSTANTIATE_TEST_SUITE_P(Causes, JogOwnerE2E, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });

// The same on a desktop: quarnsh's window shown on Xvfb under openbox.
class JogOwnerOnX : public JogOwnerE2E {};

TEST_P(JogOwnerOnX, TheStopIsWrittenAtOnceAndTheAxisComesToRest) {
  XDesktop desktop;
  if (const std::string why = desktop.Start(); !why.empty()) GTEST_SKIP() << "no X server: " << why;
  Run({"--visible"}, {{"DISPLAY", QString::fromStdString(desktop.Display())}, {"QT_QPA_PLATFORM", "xcb"}});
}

std::vector<Row> DesktopRows() {
  std::vector<Row> rows;
  for (const Row& r : kRows)
    if (r.desktop) rows.push_back(r);
  return rows;
}

INSTANTIATE_TEST_SUITE_P(Causes, JogOwnerOnX, ::testing::ValuesIn(DesktopRows()),
                         [](const ::testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quarn::test
