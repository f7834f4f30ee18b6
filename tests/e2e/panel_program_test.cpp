// quarn-panel as a process, offscreen, against the real quarn-engine and
// driven by the host script: the first start, keyboard jogs and the e-stop,
// the status line through the engine's life, keys that a widget or a dialog
// would take, homing and the offset sets from the menus, and the layout
// kept across runs.
#include <chrono>
#include <csignal>
#include <thread>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "tests/hosts/panelbench/panelbench_test_support.h"

namespace quarn::panel {
namespace {

using namespace panelbench::testing;

constexpr char kNoEngine[] = "No engine: start quarn-engine or ./quarn machine --sim";

class PanelProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    App();
    ASSERT_FALSE(Box().isEmpty()) << "run through tests/isolated.sh";
    dir_ = Box() + "/run";
    ASSERT_TRUE(QDir().mkpath(dir_));
    ASSERT_TRUE(RegisterModule());
  }

  QString LayoutFile() const { return qEnvironmentVariable("XDG_DATA_HOME") + "/quarn/panel.lay"; }

  // A store the sheet was confirmed on: the panel asks nothing at start.
  void Configured(const QString& extra = {}) {
    const QString dir = qEnvironmentVariable("XDG_CONFIG_HOME") + "/Quarn";
    ASSERT_TRUE(QDir().mkpath(dir));
    QFile f(dir + "/Quarnocx.conf");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(("[Preferences]\nConfigured=1\nXAxisOn=1\nYAxisOn=1\nZAxisOn=1\n" + extra).toUtf8());
  }

  Outcome Panel(const QString& script) {
    const QString path = Box() + "/panel.script";
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(script.toUtf8());
    f.close();
    RunOptions options;
    options.dir = dir_;
    options.env = {{"QUARN_DEMO_SCRIPT", path}};
    return RunProgram(kBin + "/quarn-panel", {}, options);
  }

  // The lines of `out` that start with `prefix`, the prefix taken off.
  static QStringList Lines(const QString& out, const QString& prefix) {
    QStringList found;
    for (const QString& line : out.split(u'\n'))
      if (line.startsWith(prefix)) found << line.mid(prefix.size());
    return found;
  }

  QString dir_;
};

TEST_F(PanelProgram, TheFirstStartConfiguresThenMakesAndSavesItsLayout) {
  Engine engine;
  ASSERT_TRUE(engine.Start());
  const Outcome r = Panel("answer\nwait 600\nprint status\npicture first.png\nquit\n");
  ASSERT_EQ(r.status, 0) << r.err.toStdString();
  // The sheet first, with no engine needed, then the engine found.
  EXPECT_TRUE(r.out.startsWith("message: " + kFreshPinPlan + "\ndialog: ")) << r.out.toStdString();
  EXPECT_EQ(Lines(r.out, "status: "),
            QStringList{"Simulation | E-stop latched | not homed | Offset set 1 | mm | Jog continuous 30 %"});
  // A read-out per enabled axis (the sheet's X, Y, Z) in mm, the e-stop
  // and the pad, as the layout saved on exit says.
  const QByteArray saved = test::ReadFile(LayoutFile());
  EXPECT_TRUE(saved.startsWith("DRO#0 \n66\n306\n10\n54\n0\n0\n0\n0\nDRO#1 \n66\n306\n62\n106\n1\n0\n0\n0\n"))
      << saved.toStdString();
  EXPECT_TRUE(saved.contains("DRO#2 \n66\n306\n114\n158\n2\n0\n")) << saved.toStdString();
  EXPECT_TRUE(saved.contains("EMG#0 \n")) << saved.toStdString();
  EXPECT_TRUE(saved.contains("JOG#0 \n")) << saved.toStdString();
  // The labels: dark text on the window's background left of each read-out.
  const QImage shot(dir_ + "/first.png");
  ASSERT_FALSE(shot.isNull());
  int dark = 0;
  const int menu = shot.height() - 480 + 23;  // below the menu bar
  for (int y = menu + 10; y < menu + 54; ++y)
    for (int x = 10; x < 62; ++x) dark += qGray(shot.pixel(x, y)) < 96;
  EXPECT_GT(dark, 20) << "an \"X mm\" label";
}

TEST_F(PanelProgram, AHeldArrowJogsAndItsReleaseStopsTheAxis) {
  Configured();
  Engine engine;
  ASSERT_TRUE(engine.Start());
  const Outcome r = Panel(
      "answer\nwait 400\nkey F1 down\nkey F1 up\nwait 100\n"
      "key Right down\nwait 500\nkey Right repeat\nwait 200\nprint steps X\n"
      "key Right up\nwait 700\nprint steps X\nwait 300\nprint steps X\n"
      "key Up down\nwait 300\nkey Up up\nwait 700\nprint steps Y\nquit\n");
  ASSERT_EQ(r.status, 0) << r.err.toStdString();
  const QStringList x = Lines(r.out, "steps X: ");
  ASSERT_EQ(x.size(), 3) << r.out.toStdString();
  EXPECT_GT(x[0].toInt(), 0) << "X ++ while held";
  EXPECT_GT(x[1].toInt(), x[0].toInt()) << "the ramp down after the release";
  EXPECT_EQ(x[2], x[1]) << "still once released";
  ASSERT_EQ(Lines(r.out, "steps Y: ").size(), 1);
  EXPECT_GT(Lines(r.out, "steps Y: ")[0].toInt(), 0);
}

TEST_F(PanelProgram, AnIncrementMakesOnePressOneStepMoveOfExactlyItsSteps) {
  // X of 2000 steps per mm: 0.1 mm is 200 steps, 0.01 mm 20.
  Configured("Steps[0]=2000\n");
  Engine engine;
  ASSERT_TRUE(engine.Start());
  const Outcome r = Panel(
      "answer\nwait 400\nkey F1 down\nkey F1 up\nkey 3 down\nkey 3 up\nprint status\n"
      "key Right down\nwait 50\nkey Right up\nwait 1500\nprint steps X\n"
      "key Right down\nkey Right repeat\nkey Right repeat\nkey Right up\nwait 1500\nprint steps X\n"
      "key 4 down\nkey 4 up\nkey Left down\nkey Left up\nwait 1500\nprint steps X\nquit\n");
  ASSERT_EQ(r.status, 0) << r.err.toStdString();
  EXPECT_EQ(Lines(r.out, "status: "),
            QStringList{"Simulation | E-stop released | not homed | Offset set 1 | mm | Jog 0.1 mm 30 %"});
  EXPECT_EQ(Lines(r.out, "steps X: "), (QStringList{"200", "400", "380"}))
      << "a release does not cut a step move short, and a repeat makes none";
}

TEST_F(PanelProgram, ALimitTheEngineReportsShowsByItsCaption) {
  Configured("LimitXPlus=1\nLimitXPlusPin=10\nLimitXPlusPort=1\n");
  Engine engine;
  ASSERT_TRUE(engine.Start({"--limits", "X=-100000:150"}));
  const Outcome r = Panel(
      "answer\nwait 400\nkey F1 down\nkey F1 up\nprint status\nkey Right down\nwait 1200\nprint status\n"
      "key Right up\nquit\n");
  ASSERT_EQ(r.status, 0) << r.err.toStdString();
  EXPECT_EQ(
      Lines(r.out, "status: "),
      (QStringList{
          "Simulation | E-stop released | not homed | Offset set 1 | mm | Jog continuous 30 %",
          // Tripped while moving toward it: the engine latches the e-stop too.
          "Simulation | E-stop latched | Limit X ++ active | not homed | Offset set 1 | mm | Jog continuous 30 %"}));
}

TEST_F(PanelProgram, TheEstopInputShowsWhileTheEngineReportsIt) {
  Configured("EmergencyPin=10\nEmergencyPort=1\nEmergencyNeg=1\n");
  Engine engine;
  ASSERT_TRUE(engine.Start());
  // The input pressed 1 s in, from quarnsh over the engine's command socket.
  std::thread press([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    RunOptions options;
    options.input = "engine input emergency 1\n";
    EXPECT_EQ(RunProgram(kBin + "/quarnsh", {}, options).status, 0);
  });
  const Outcome r = Panel("answer\nwait 400\nprint status\nwait 1500\nprint status\nquit\n");
  press.join();
  ASSERT_EQ(r.status, 0) << r.err.toStdString();
  EXPECT_EQ(
      Lines(r.out, "status: "),
      (QStringList{
          "Simulation | E-stop latched | not homed | Offset set 1 | mm | Jog continuous 30 %",
          "Simulation | E-stop latched | E-stop input pressed | not homed | Offset set 1 | mm | Jog continuous 30 %"}));
}

TEST_F(PanelProgram, F1ReleasesAndLatchesAndItsRepeatDoesNothing) {
  Configured();
  Engine engine;
  ASSERT_TRUE(engine.Start());
  const Outcome r = Panel(
      "answer\nwait 400\nprint status\n"
      "key F1 down\nkey F1 repeat\nkey F1 repeat\nkey F1 up\nprint status\n"
      "key F1 down\nkey F1 up\nprint status\nquit\n");
  ASSERT_EQ(r.status, 0) << r.err.toStdString();
  EXPECT_EQ(Lines(r.out, "status: "),
            (QStringList{"Simulation | E-stop latched | not homed | Offset set 1 | mm | Jog continuous 30 %",
                         "Simulation | E-stop released | not homed | Offset set 1 | mm | Jog continuous 30 %",
                         "Simulation | E-stop latched | not homed | Offset set 1 | mm | Jog continuous 30 %"}));
}

TEST_F(PanelProgram, TheStatusLineFollowsTheEngineFromNoneToFoundToLostAndBack) {
  Configured("Units=1\n");
  Engine engine;
  // No engine at start: no message box, the line says so; then one comes
  // and the silent retry finds it; then it is killed, and another comes.
  // Script (from about 0.2 s): prints at 0.7, 3.2, 5.7 and 8.7 s.
  const QString script =
      "answer\nwait 500\nprint status\nwait 2500\nprint status\nkey 4 down\nkey 4 up\nkey Minus down\n"
      "key Minus up\nprint status\nwait 2500\nprint status\nwait 3000\nprint status\nquit\n";
  // The engine: up at 1 s, killed at 4 s, up again at 6.5 s.
  std::thread life([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    EXPECT_TRUE(engine.Start());
    std::this_thread::sleep_for(std::chrono::milliseconds(3000));
    engine.Stop(SIGKILL);
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    EXPECT_TRUE(engine.Start());
  });
  const Outcome run = Panel(script);
  life.join();
  ASSERT_EQ(run.status, 0) << run.err.toStdString();
  EXPECT_EQ(Lines(run.out, "message: "), QStringList{}) << "never a message box";
  EXPECT_EQ(Lines(run.out, "status: "),
            (QStringList{QString(kNoEngine) + " | Offset set 1 | in | Jog continuous 30 %",
                         "Simulation | E-stop latched | not homed | Offset set 1 | in | Jog continuous 30 %",
                         "Simulation | E-stop latched | not homed | Offset set 1 | in | Jog 0.001 in 20 %",
                         "Engine lost | E-stop latched | not homed | Offset set 1 | in | Jog 0.001 in 20 %",
                         "Simulation | E-stop latched | not homed | Offset set 1 | in | Jog 0.001 in 20 %"}))
      << run.out.toStdString();
}

TEST_F(PanelProgram, F1LatchesFromAHotKeyPadAndFromTheMotorDialogWhereOtherKeysMoveNothing) {
  Configured();
  // A pad with the arrows as its hot keys swallows every key it is sent.
  const QString dir = QFileInfo(LayoutFile()).absolutePath();
  ASSERT_TRUE(QDir().mkpath(dir));
  QFile lay(LayoutFile());
  ASSERT_TRUE(lay.open(QIODevice::WriteOnly));
  lay.write("EMG#0 \n10\n138\n10\n106\n0\n0\n0\n0\nJOG#0 \n200\n360\n10\n170\n0\n1\n0\n1\n39\n37\n38\n40\n");
  lay.close();
  Engine engine;
  ASSERT_TRUE(engine.Start());
  // No answer: the motor dialog stays up until Escape closes it.
  const Outcome r = Panel(
      "wait 400\nkey F1 down\nkey F1 up\nwait 100\nprint status\n"
      "mouse down 280 120\nmouse up 280 120\n"  // the pad takes the focus
      "key F1 down\nkey F1 up\nprint status\n"
      "menu \"Machine/Motors...\"\nwait 300\nkey F1 down\nkey F1 up\nprint status\n"
      "key Right down\nwait 300\nkey Right up\nprint steps X\nkey Escape down\nkey Escape up\nwait 200\n"
      "key F1 down\nkey F1 up\nprint status\nquit\n");
  ASSERT_EQ(r.status, 0) << r.err.toStdString();
  EXPECT_EQ(Lines(r.out, "status: "),
            (QStringList{"Simulation | E-stop released | not homed | Offset set 1 | mm | Jog continuous 30 %",
                         "Simulation | E-stop latched | not homed | Offset set 1 | mm | Jog continuous 30 %",
                         "Simulation | E-stop latched | not homed | Offset set 1 | mm | Jog continuous 30 %",
                         "Simulation | E-stop released | not homed | Offset set 1 | mm | Jog continuous 30 %"}))
      << r.out.toStdString();
  EXPECT_EQ(Lines(r.out, "steps X: "), QStringList{"0"}) << "a key under a dialog moves nothing";
}

TEST_F(PanelProgram, HomingFromTheMachineMenuAndTheOffsetSetChooser) {
  // X searches "--" for its switch at -500 steps (2500 steps/s, a quarter of
  // 10 mm/s at 1000 steps/mm) and latches back at 2 mm/s; Y and Z have no
  // home input and home where they stand. Latched first: a home is refused,
  // and says why.
  Configured("Steps[0]=1000\nVel[0]=10\nAcc[0]=100\nHomeLatchVel[0]=2\nHomeX=1\nHomeXPin=12\nHomeXPort=1\n");
  Engine engine;
  ASSERT_TRUE(engine.Start({"--home", "X=-500"}));
  const Outcome r = Panel(
      "answer\nwait 400\nmenu \"Machine/Home X\"\nwait 100\nkey F1 down\nkey F1 up\n"
      "key Right down\nwait 300\nkey Right up\nwait 1000\nmenu \"Machine/Home X\"\nwait 3000\n"
      "print steps X\nprint status\nmenu \"Machine/Home All\"\nwait 4000\nprint status\n"
      "menu \"Machine/Offset set/4\"\nwait 200\nprint status\nquit\n");
  ASSERT_EQ(r.status, 0) << r.err.toStdString();
  EXPECT_EQ(Lines(r.out, "message: "), QStringList{"Home X refused: the e-stop is latched"}) << r.out.toStdString();
  // Jogged away from the switch first, so the search has a way to go;
  // homed, X reads the home position, 0.
  EXPECT_EQ(Lines(r.out, "steps X: "), QStringList{"0"}) << r.out.toStdString();
  EXPECT_EQ(Lines(r.out, "status: "),
            (QStringList{"Simulation | E-stop released | not homed | Offset set 1 | mm | Jog continuous 30 %",
                         "Simulation | E-stop released | Offset set 1 | mm | Jog continuous 30 %",
                         "Simulation | E-stop released | Offset set 4 | mm | Jog continuous 30 %"}))
      << r.out.toStdString();
}

TEST_F(PanelProgram, AChangedLayoutIsSavedOnCloseAndComesBack) {
  Configured();
  const Outcome first = Panel("answer\nwait 300\nmenu \"Layout/Add read-out\"\nwait 100\nquit\n");
  ASSERT_EQ(first.status, 0) << first.err.toStdString();
  const QByteArray saved = test::ReadFile(LayoutFile());
  EXPECT_TRUE(saved.contains("DRO#3 \n")) << saved.toStdString();
  // Loaded as it was: nothing changed, so the file stays byte for byte.
  const Outcome second = Panel("answer\nwait 300\nquit\n");
  ASSERT_EQ(second.status, 0) << second.err.toStdString();
  EXPECT_EQ(test::ReadFile(LayoutFile()), saved);
  EXPECT_EQ(Lines(second.out, "message: "), QStringList{});
}

TEST_F(PanelProgram, TheLayoutMenuAsksBeforeItRemovesAndAddsWhereThereIsRoom) {
  Configured();
  const Outcome r = Panel(
      "answer\nwait 300\nmenu \"Layout/Remove all...\"\nwait 100\nmenu \"Layout/Add e-stop button\"\n"
      "wait 100\nmenu \"Layout/Add read-out\"\nwait 100\nmenu \"Help/Keys\"\nwait 100\nquit\n");
  ASSERT_EQ(r.status, 0) << r.err.toStdString();
  const QStringList messages = Lines(r.out, "message: ");
  ASSERT_GE(messages.size(), 2) << r.out.toStdString();
  EXPECT_EQ(messages[0], "Remove every widget from the window?");
  EXPECT_EQ(messages[1], "F1: latch the e-stop (from anywhere); release it (main window, no dialog up)")
      << "Help > Keys, its first line";
  // What is left: the new button, and below it a read-out of X in mm.
  EXPECT_EQ(test::ReadFile(LayoutFile()),
            "EMG#0 \n10\n138\n10\n106\n0\n0\n0\n0\nDRO#0 \n66\n306\n114\n158\n0\n0\n0\n0\n");
}

TEST_F(PanelProgram, ALayoutPastTheLimitsGivesTheGeneratedOneAndAMessageNamingIt) {
  Configured();
  ASSERT_TRUE(QDir().mkpath(QFileInfo(LayoutFile()).absolutePath()));
  QFile lay(LayoutFile());
  ASSERT_TRUE(lay.open(QIODevice::WriteOnly));
  const QByteArray line(1000, '7');
  for (int i = 0; i < 5000; ++i) lay.write(line + "\n");
  lay.close();
  const Outcome r = Panel("answer\nwait 300\nquit\n");
  ASSERT_EQ(r.status, 0) << r.err.toStdString();
  EXPECT_EQ(Lines(r.out, "message: "),
            QStringList{"The layout " + LayoutFile() +
                        " could not be loaded (unreadable or past the limits); the panel's own layout is shown "
                        "instead."});
  EXPECT_TRUE(test::ReadFile(LayoutFile()).startsWith("DRO#0 \n")) << "the generated layout replaced it on exit";
}

TEST_F(PanelProgram, WithNoAxisEnabledOnlyTheEstopButtonIsPlaced) {
  Configured("XAxisOn=0\nYAxisOn=0\nZAxisOn=0\n");
  const Outcome r = Panel("answer\nwait 300\nquit\n");
  ASSERT_EQ(r.status, 0) << r.err.toStdString();
  const QByteArray saved = test::ReadFile(LayoutFile());
  EXPECT_TRUE(saved.startsWith("EMG#0 \n")) << saved.toStdString();
  EXPECT_FALSE(saved.contains("DRO#")) << saved.toStdString();
  EXPECT_FALSE(saved.contains("JOG#")) << saved.toStdString();
}

}  // namespace
}  // namespace quarn::panel
