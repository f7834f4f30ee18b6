// quarn-hal as a program: --write-hal on the real settings store, its
// refusals, and a machine without HAL.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../support/files.h"
#include "../support/programs.h"

namespace quarn::driver {
namespace {

namespace fs = std::filesystem;
using test::RunProgram;

// Runs the built program as a child process and checks its exit status, its exact error text and
// what it leaves on disk. A test first puts a settings file where the program looks for it, under
// XDG_CONFIG_HOME, then runs the program with an output path in the box directory. Both
// environment variables must be set before a test starts, and the box must be fresh for each test,
// since one of them compares its whole listing.
std::string Box() { return std::getenv("QUARN_TEST_BOX"); }
const QString kHal = test::kBin + "/quarn-hal";

std::string StoreFile() { return (fs::path(std::getenv("XDG_CONFIG_HOME")) / "Quarn" / "Quarnocx.conf").string(); }

// The store's file for the control module Quarnocx, from a fixture.
void Store(const std::string& fixture, const std::string& extra = "") {
  const fs::path dir = fs::path(std::getenv("XDG_CONFIG_HOME")) / "Quarn";
  fs::create_directories(dir);
  // Overwriting lets a test start from the plain fixture even if a settings file is already there;
  // without the option copy_file throws.
  fs::copy_file(std::string(QUARN_SOURCE_DIR) + "/tests/driver/hal/" + fixture, dir / "Quarnocx.conf",
                fs::copy_options::overwrite_existing);
  // Append mode keeps the fixture just copied and puts the extra lines after it; an empty extra
  // leaves the copy unchanged.
  std::ofstream(dir / "Quarnocx.conf", std::ios::app) << extra;
}

TEST(HalProcess, WritesTheFileFromTheStore) {
  Store("default.conf");
  const std::string out = Box() + "/machine.hal";
  // The clock has to be 1500 MHz because default.hal is also the expected text for 1500000000 Hz
  // in the HAL file test.
  const test::RunResult r = RunProgram(kHal, {"--write-hal", QString::fromStdString(out), "--clock-mhz", "1500"});
  ASSERT_EQ(r.status, 0) << r.err.toStdString();
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(test::ReadFile(out), test::ReadFile(std::string(QUARN_SOURCE_DIR) + "/tests/driver/hal/default.hal"));
}

TEST(HalProcess, RefusesWithOneLinePerFaultAndWritesNothing) {
  // Two different kinds of fault: 10 is a number but names an input pin, while abc is no number at
  // all. Both must be reported in the same run.
  Store("default.conf", "XStepPin=10\nYStepPin=abc\n");
  const std::string out = Box() + "/machine.hal";
  // Earlier content makes the check below meaningful: a refused run must neither truncate nor
  // replace the file that is already there.
  std::ofstream(out) << "the previous file\n";
  const test::RunResult r = RunProgram(kHal, {"--write-hal", QString::fromStdString(out), "--sim"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err.toStdString(),
            "quarn-hal: YStepPin: \"abc\" is not a number\n"
            "quarn-hal: port 1 pin 10: X Axis Step is an output on an input pin (10 to 13, 15)\n"
            "quarn-hal: settings read from " +
                StoreFile() + "\nquarn-hal: nothing written to " + out + "\n");
  EXPECT_EQ(test::ReadFile(out), "the previous file\n");
  EXPECT_FALSE(fs::exists(out + ".tmp"));
}

// The file halrun runs, often as root: it was written through a fixed
// <file>.tmp opened as a stream that follows links, so whoever could put a
// link there had a file of their choice overwritten.
TEST(HalProcess, ALinkBesideTheFileIsNeverFollowed) {
  Store("default.conf");
  const std::string out = Box() + "/machine.hal", victim = Box() + "/victim";
  std::ofstream(victim) << "the victim's bytes\n";
  fs::create_symlink(victim, out + ".tmp");
  const test::RunResult r = RunProgram(kHal, {"--write-hal", QString::fromStdString(out), "--clock-mhz", "1500"});
  ASSERT_EQ(r.status, 0) << r.err.toStdString();
  EXPECT_EQ(test::ReadFile(victim), "the victim's bytes\n");
  // The link must survive too: the program may neither replace nor remove what it finds under that
  // name.
  EXPECT_TRUE(fs::is_symlink(out + ".tmp"));
  EXPECT_EQ(test::ReadFile(out), test::ReadFile(std::string(QUARN_SOURCE_DIR) + "/tests/driver/hal/default.hal"));
  // The comparison covers all the mode bits, so extra write or execute permission fails as surely
  // as a missing read bit.
  EXPECT_EQ(fs::status(out).permissions() & fs::perms::mask, fs::perms(0644));
}

// --write-hal /dev/null as root replaced /dev/null by a regular file.
TEST(HalProcess, WhatIsNotARegularFileIsRefusedAndLeftAsItIs) {
  Store("default.conf");
  const std::string fifo = Box() + "/fifo.hal", link = Box() + "/link.hal", real = Box() + "/real.hal";
  // Opening a FIFO for writing normally blocks until a reader appears, and this test supplies
  // none, so the refusal has to come without such an open.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::ofstream(real) << "the real file\n";
  fs::create_symlink(real, link);
  // The link points to a regular file, so the second round shows that the path itself is judged
  // and not its target.
  for (const std::string& path : {fifo, link}) {
    const test::RunResult r = RunProgram(kHal, {"--write-hal", QString::fromStdString(path), "--sim"});
    EXPECT_EQ(r.status, 1) << path;
    EXPECT_EQ(r.err.toStdString(), "quarn-hal: cannot write " + path + ": not a regular file\n");
  }
  // symlink_status looks at the entry itself, where status would follow a link.
  EXPECT_TRUE(fs::is_fifo(fs::symlink_status(fifo)));
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(test::ReadFile(real), "the real file\n");
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(Box())) names.push_back(e.path().filename().string());
  // Directory iteration has no defined order, so the names are sorted before they are compared
  // with the alphabetical list.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names,
            (std::vector<std::string>{"config", "data", "devices", "fifo.hal", "link.hal", "real.hal", "runtime"}))
      << "no temporary file left";
}

TEST(HalProcess, AMachineNeverConfiguredSaysWhereToSetItAndWhichFileItRead) {
  const std::string conf = StoreFile();
  // The ports page applied, the input pins page never.
  Store("default.conf");
  std::string text = test::ReadFile(conf), kept;
  std::istringstream lines(text);
  // Dropping the lines that start with "Emergency" leaves the ports configured but no emergency
  // stop, which the program then reports as port 0.
  for (std::string line; std::getline(lines, line);)
    if (!line.starts_with("Emergency")) kept += line + "\n";
  std::ofstream(conf, std::ios::trunc) << kept;
  const std::string out = Box() + "/machine.hal";
  test::RunResult r = RunProgram(kHal, {"--write-hal", QString::fromStdString(out)});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err.toStdString(),
            "quarn-hal: Emergency Stop: port 0 does not exist (1 or 2); set the Emergency Stop port and pin on the "
            "input pins page\n"
            "quarn-hal: settings read from " +
                conf + "\nquarn-hal: nothing written to " + out + "\n");

  // No file at all: every key has its default, so no port is on.
  fs::remove(conf);
  r = RunProgram(kHal, {"--write-hal", QString::fromStdString(out)});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err.toStdString(),
            "quarn-hal: no port is enabled (Port1On, Port2On); enable a port on the ports page\n"
            "quarn-hal: no settings file " +
                conf + ": every setting has its default\nquarn-hal: nothing written to " + out + "\n");
  // Checked once after both refusals, so neither run may have created the file.
  EXPECT_FALSE(fs::exists(out));
}

TEST(HalProcess, WithoutHalOneLineSaysWhatToInstall) {
  test::RunOptions options;
  // A library path that does not exist gives the same result whether or not the test machine has
  // HAL installed.
  options.env = {{"QUARN_HAL_LIBRARY", QString::fromStdString(Box() + "/no-such-hal.so")}};
  const test::RunResult r = RunProgram(kHal, {}, options);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "quarn-hal: HAL is not installed: install the Debian package linuxcnc-uspace\n");
}

TEST(HalProcess, BadCommandLines) {
  const test::RunResult r = RunProgram(kHal, {"--sim=1"});
  // A bad command line exits with 2, unlike the refusals above, which exit with 1. Only the start
  // of the output is compared, since the usage text continues after it.
  EXPECT_EQ(r.status, 2);
  EXPECT_TRUE(r.err.startsWith("quarn-hal: --sim takes no value\nusage: quarn-hal")) << r.err.toStdString();
}

}  // namespace
}  // namespace quarn::driver
