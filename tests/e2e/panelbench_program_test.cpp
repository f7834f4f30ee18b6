// The panelbench program as a process: how it ends without the control, and
// the demo session that ./quarn demo runs without a display.
#include <csignal>

#include <QImage>

#include "tests/hosts/panelbench/panelbench_test_support.h"

namespace quarn::panelbench {
namespace {

using namespace testing;

class PanelbenchProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    App();
    ASSERT_FALSE(Box().isEmpty()) << "run through tests/isolated.sh";
    dir_ = Box() + "/run";
    ASSERT_TRUE(QDir().mkpath(dir_));
  }

  Outcome Panelbench(const QString& script) {
    const QString path = Box() + "/demo.script";
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(script.toUtf8());
    f.close();
    RunOptions options;
    options.dir = dir_;
    options.env = {{"QUARN_DEMO_SCRIPT", path}};
    return RunProgram(kBin + "/panelbench", {}, options);
  }

  QString dir_;
};

TEST_F(PanelbenchProgram, WithoutTheControlItSaysWhyAndFails) {
  const Outcome r = Panelbench("quit\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(
      r.err.contains("panelbench: cannot create the control {F7348F3D-007D-40F1-9DB4-56627C0C991C} "
                     "(0x80040154)"))
      << r.err.toStdString();
}

TEST_F(PanelbenchProgram, ABadDemoScriptIsRefusedBeforeTheDialog) {
  ASSERT_TRUE(RegisterModule());
  const Outcome r = Panelbench("answer\nclick 1001\nwiat 10\n");
  EXPECT_EQ(r.status, 2);
  EXPECT_TRUE(r.err.contains("line 3: unknown command \"wiat\"")) << r.err.toStdString();
  EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
}

// Killed or interrupted: the dialog closes and the engine it started stops,
// as on an unload, rather than running on under a host that is gone.
TEST_F(PanelbenchProgram, SigtermAndSigintCloseTheDialogAndStopItsEngine) {
  ASSERT_TRUE(RegisterModule());
  Engine engine;
  ASSERT_TRUE(engine.Start());
  const QString path = Box() + "/held.script";
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("answer\nclick 1001\necho started\nwait 600000\n");
  f.close();
  int stops = 0;
  for (const int signal : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(signal);
    RunOptions options;
    options.dir = dir_;
    options.env = {{"QUARN_DEMO_SCRIPT", path}};
    const Outcome r = quarn::test::RunProgramUntilSignalled(kBin + "/panelbench", options, "started", signal);
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_EQ(engine.Count("0x222004"), ++stops);
  }
}

// What ./quarn demo does offscreen: start, release, watch the read-outs move.
TEST_F(PanelbenchProgram, TheDemoSessionShowsTheEngineMoving) {
  ASSERT_TRUE(RegisterModule());
  ASSERT_TRUE(QFile::copy(kSource + "/examples/default.lay", dir_ + "/default.lay"));
  Engine engine;
  ASSERT_TRUE(engine.Start());
  const Outcome r = Panelbench(
      "answer\n"
      "click 1001\n"
      "wait 200\n"
      "picture latched.png\n"
      "click-at 329 87\n"  // the example's emergency button
      "jog X 5000 10\n"
      "wait 700\n"
      "picture one.png\n"
      "wait 500\n"
      "picture two.png\n"
      "click 1\n");
  ASSERT_EQ(r.status, 0) << r.err.toStdString();
  // The sheet's OK on a fresh store: the pin-plan check's message, kept.
  EXPECT_EQ(
      r.out,
      "message: X Axis Step: port 0 does not exist (1 or 2); set the X Axis Step port and pin on the output pins page\n"
      "X Axis Direction: port 0 does not exist (1 or 2); set the X Axis Direction port and pin on the output pins "
      "page\n"
      "Y Axis Step: port 0 does not exist (1 or 2); set the Y Axis Step port and pin on the output pins page\n"
      "Y Axis Direction: port 0 does not exist (1 or 2); set the Y Axis Direction port and pin on the output pins "
      "page\n"
      "Z Axis Step: port 0 does not exist (1 or 2); set the Z Axis Step port and pin on the output pins page\n"
      "Z Axis Direction: port 0 does not exist (1 or 2); set the Z Axis Direction port and pin on the output pins "
      "page\n"
      "Emergency Stop: port 0 does not exist (1 or 2); set the Emergency Stop port and pin on the input pins page\n"
      "dialog:  Engine Configuration... Ports & Pins (OK)\n"
      "picture: " +
          dir_ +
          "/latched.png\n"
          "picture: " +
          dir_ +
          "/one.png\n"
          "picture: " +
          dir_ + "/two.png\n");
  EXPECT_EQ(engine.Count("0x222014"), 1);
  EXPECT_EQ(engine.Count("0x222004"), 1) << "ExitTest stops the engine it started";

  const QImage latched(dir_ + "/latched.png"), one(dir_ + "/one.png"), two(dir_ + "/two.png");
  ASSERT_FALSE(one.isNull());
  ASSERT_EQ(one.size(), two.size());
  // X (10..230, 10..58) moves; Y below it is not jogged.
  const QRect x(10, 10, 220, 48), y(10, 66, 220, 48);
  EXPECT_NE(one.copy(x), two.copy(x)) << "the X read-out shows the engine's position live";
  EXPECT_EQ(one.copy(y), two.copy(y));
  // Released: E-Stop on green at the left of the picture. Latched: one of the
  // two blinking Reset pictures, yellow or black at the left, never green.
  const QPoint left(266, 87);
  const auto isGreen = [](QRgb c) { return qGreen(c) > 0xC0 && qRed(c) < 0x60; };
  EXPECT_TRUE(isGreen(one.pixel(left)));
  EXPECT_FALSE(isGreen(latched.pixel(left)));
}

// ./quarn demo without a display, in a demo folder of this test's own.
TEST_F(PanelbenchProgram, DemoScriptOffscreen) {
  const QString demo = Box() + "/demo";
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QUARN_DEMO_DIR", demo);
  env.remove("DISPLAY");
  env.remove("WAYLAND_DISPLAY");
  p.setProcessEnvironment(env);
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.start(kSource + "/examples/demo.sh", {kBin});
  ASSERT_TRUE(p.waitForStarted(10000));
  ASSERT_TRUE(p.waitForFinished(60000));
  const QString out = QString::fromUtf8(p.readAll());
  ASSERT_EQ(p.exitCode(), 0) << out.toStdString();
  EXPECT_TRUE(out.contains("dialog:  Engine Configuration... Ports & Pins (OK)\n")) << out.toStdString();
  EXPECT_TRUE(out.contains("demo: picture of the window: " + demo + "/demo.png\n")) << out.toStdString();
  EXPECT_TRUE(out.contains("demo: quarn-engine stopped\n")) << out.toStdString();
  EXPECT_EQ(ReadFile(demo + "/default.lay"), ReadFile(kSource + "/examples/default.lay"));

  const QImage picture(demo + "/demo.png");
  ASSERT_FALSE(picture.isNull());
  EXPECT_GT(qGreen(picture.pixel(266, 87)), 0xC0) << "the machine was released";
  EXPECT_LT(qRed(picture.pixel(266, 87)), 0x60);
  // The jog pad the demo placed beside the read-outs: its red frame (it
  // lost the focus to nothing else, so it may be green) and its white crosshair.
  const QRgb frame = picture.pixel(423, 100);
  EXPECT_TRUE(frame == qRgb(255, 0, 0) || frame == qRgb(0, 255, 0)) << std::hex << frame;
  EXPECT_EQ(picture.pixel(485, 80), qRgb(255, 255, 255));
  EXPECT_FALSE(out.contains("demo: no jog pad")) << out.toStdString();
  // The demo's own store; nothing was written to the test's.
  EXPECT_TRUE(QFileInfo::exists(demo + "/config/Quarn/Quarnocx.conf"));
  EXPECT_FALSE(QFileInfo::exists(qEnvironmentVariable("XDG_CONFIG_HOME") + "/Quarn/Quarnocx.conf"));
}

}  // namespace
}  // namespace quarn::panelbench
