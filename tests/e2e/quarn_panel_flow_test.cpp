// The README's flow as a new user runs it: ./quarn panel first (the
// configuration sheet with no engine, then the line that says how to start
// one), an engine started in the user's device directory afterwards (what
// ./quarn machine --sim runs, here quarn-engine), found by the panel; and
// ./quarn panel --sim, which brings its own quarn-engine and stops it. A
// copy of the script whose build/bin is this build's, with stand-ins for the
// package check and cmake; the panel runs offscreen on its host script.
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include <QDir>
#include <QFile>

#include "tests/hosts/panelbench/panelbench_test_support.h"
#include "tests/support/hal_session.h"

namespace quarn::panel {
namespace {

namespace fs = std::filesystem;
using namespace panelbench::testing;

void Executable(const fs::path& path, const std::string& text) {
  std::ofstream(path) << text;
  fs::permissions(path, fs::perms(0755));
}

class QuarnPanelFlow : public ::testing::Test {
 protected:
  void SetUp() override {
    App();
    ASSERT_FALSE(Box().isEmpty()) << "run through tests/isolated.sh";
    fs::create_directories(repo_ / "build");
    fs::copy_file(std::string(QUARN_SOURCE_DIR) + "/quarn", repo_ / "quarn");
    fs::permissions(repo_ / "quarn", fs::perms(0755));
    fs::create_directory_symlink(kBin.toStdString(), repo_ / "build/bin");
    fs::create_directories(stubs_);
    Executable(stubs_ / "dpkg-query", "#!/bin/sh\nprintf 'install ok installed'\n");
    Executable(stubs_ / "cmake", "#!/bin/sh\nexit 0\n");
  }

  Outcome QuarnPanel(const QStringList& args, const QString& script) {
    const QString path = Box() + "/flow.script";
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(script.toUtf8());
    f.close();
    RunOptions options;
    options.env = {{"QUARN_DEMO_SCRIPT", path},
                   {"PATH", QString::fromStdString(stubs_.string()) + ":" + qEnvironmentVariable("PATH")}};
    return RunProgram(QString::fromStdString((repo_ / "quarn").string()), QStringList{"panel"} + args, options);
  }

  static QStringList Statuses(const QString& out) {
    QStringList found;
    for (const QString& line : out.split(u'\n'))
      if (line.startsWith("status: ")) found << line.mid(8);
    return found;
  }

  const fs::path repo_ = fs::path(Box().toStdString()) / "repo";
  const fs::path stubs_ = fs::path(Box().toStdString()) / "stubs";
};

TEST_F(QuarnPanelFlow, FirstTheSheetThenAnEngineStartedAfterwardsIsFound) {
  // The first start: the sheet, and no engine yet.
  const Outcome first = QuarnPanel({}, "answer\nwait 300\nprint status\nquit\n");
  ASSERT_EQ(first.status, 0) << first.out.toStdString() << first.err.toStdString();
  EXPECT_TRUE(first.out.contains("dialog:  Engine Configuration")) << first.out.toStdString();
  EXPECT_EQ(
      Statuses(first.out),
      QStringList{"No engine: start quarn-engine or ./quarn machine --sim | Offset set 1 | mm | Jog continuous 30 %"});

  // Again, with the engine coming a second in: found by the silent retry.
  Engine engine;
  std::thread later([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    EXPECT_TRUE(engine.Start());
  });
  const Outcome second = QuarnPanel({}, "answer\nwait 300\nprint status\nwait 3000\nprint status\nquit\n");
  later.join();
  ASSERT_EQ(second.status, 0) << second.err.toStdString();
  EXPECT_FALSE(second.out.contains("dialog: ")) << "confirmed once: no sheet again";
  EXPECT_EQ(
      Statuses(second.out),
      (QStringList{"No engine: start quarn-engine or ./quarn machine --sim | Offset set 1 | mm | Jog continuous 30 %",
                   "Simulation | E-stop latched | not homed | Offset set 1 | mm | Jog continuous 30 %"}));
}

// The machine side for real: the default machine's settings, quarn-hal's
// HAL file written with --sim and run under halrun, as ./quarn machine --sim
// does; the panel finds it, names it a simulation and jogs X from the keys.
TEST_F(QuarnPanelFlow, OnQuarnHalUnderHalrunThePanelFindsTheMachineAndJogsIt) {
  if (const auto missing = test::HalMissing()) GTEST_SKIP() << *missing;
  const QString conf = qEnvironmentVariable("XDG_CONFIG_HOME") + "/Quarn";
  ASSERT_TRUE(QDir().mkpath(conf));
  ASSERT_TRUE(QFile::copy(kSource + "/tests/driver/hal/default.conf", conf + "/Quarnocx.conf"));
  {
    QFile f(conf + "/Quarnocx.conf");
    ASSERT_TRUE(f.open(QIODevice::Append));
    f.write("Configured=1\n");
  }
  const std::string hal = Box().toStdString() + "/machine.hal";
  const Outcome written = RunProgram(kBin + "/quarn-hal", {"--write-hal", QString::fromStdString(hal), "--sim"});
  ASSERT_EQ(written.status, 0) << written.err.toStdString();
  test::HalSession session;
  const std::string log = Box().toStdString() + "/hal.log";
  ASSERT_TRUE(session.Start(hal, log));
  ASSERT_TRUE(quarn::test::WaitFor(
      [&] { return !session.Running() || device::OpenDevice(quarn::test::EngineSocket()).Valid(); },
      std::chrono::seconds(30)));
  ASSERT_TRUE(session.Running()) << test::ReadFile(log);
  const Outcome r = QuarnPanel({},
                               "answer\nwait 500\nkey F1 down\nkey F1 up\nprint status\n"
                               "key Right down\nwait 700\nkey Right up\nwait 800\nprint steps X\nquit\n");
  ASSERT_EQ(r.status, 0) << r.out.toStdString() << r.err.toStdString();
  EXPECT_EQ(Statuses(r.out),
            QStringList{"Simulation | E-stop released | not homed | Offset set 1 | mm | Jog continuous 30 %"});
  const QStringList steps = r.out.split(u'\n').filter(QStringLiteral("steps X: "));
  ASSERT_EQ(steps.size(), 1) << r.out.toStdString();
  EXPECT_GT(steps[0].mid(9).toInt(), 0) << "stepgen counted the keyboard's jog";
}

TEST_F(QuarnPanelFlow, WithSimItBringsItsOwnEngineAndStopsIt) {
  const Outcome r = QuarnPanel({"--sim"}, "answer\nwait 500\nprint status\nquit\n");
  ASSERT_EQ(r.status, 0) << r.out.toStdString() << r.err.toStdString();
  EXPECT_EQ(Statuses(r.out),
            QStringList{"Simulation | E-stop latched | not homed | Offset set 1 | mm | Jog continuous 30 %"});
  // Gone with the panel: its socket is removed as it ends.
  const QString socket = qEnvironmentVariable("QUARN_DEVICE_DIR") + "/{0D520929-42A4-4770-BF27-0521E80DF89E}/engine0";
  bool gone = false;
  for (int i = 0; i < 40 && !gone; ++i) {
    gone = !QFile::exists(socket);
    if (!gone) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_TRUE(gone) << "quarn-engine still listens";
}

}  // namespace
}  // namespace quarn::panel
