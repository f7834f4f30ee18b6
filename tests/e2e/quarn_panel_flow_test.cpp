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
  EXPECT_EQ(Statuses(first.out),
            QStringList{"No engine: start quarn-engine or ./quarn machine --sim | mm | Jog continuous 30 %"});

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
  EXPECT_EQ(Statuses(second.out),
            (QStringList{"No engine: start quarn-engine or ./quarn machine --sim | mm | Jog continuous 30 %",
                         "Simulation | E-stop latched | mm | Jog continuous 30 %"}));
}

TEST_F(QuarnPanelFlow, WithSimItBringsItsOwnEngineAndStopsIt) {
  const Outcome r = QuarnPanel({"--sim"}, "answer\nwait 500\nprint status\nquit\n");
  ASSERT_EQ(r.status, 0) << r.out.toStdString() << r.err.toStdString();
  EXPECT_EQ(Statuses(r.out), QStringList{"Simulation | E-stop latched | mm | Jog continuous 30 %"});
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
