// ./quarn machine as a user runs it, up to halrun: a copy of the script
// whose build/bin is this build's, with stand-ins for the package check,
// cmake and halrun (which keeps a copy of the file it was given). Without
// XDG_RUNTIME_DIR, as under sudo, the machine file goes to the engines'
// private directory, and a directory there that is not ours alone is
// refused with nothing written or run.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "../support/files.h"
#include "../support/programs.h"

namespace quarn::test {
namespace {

namespace fs = std::filesystem;

const std::string kBox = std::getenv("QUARN_TEST_BOX");

void Executable(const fs::path& path, const std::string& text) {
  std::ofstream(path) << text;
  fs::permissions(path, fs::perms(0755));
}

class QuarnMachine : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::access((kBin + "/quarn-hal").toLocal8Bit().constData(), X_OK) != 0) GTEST_SKIP() << "no quarn-hal";
    const std::string uid = std::to_string(::geteuid());
    if (fs::exists("/run/user/" + uid)) GTEST_SKIP() << "this user has a runtime directory in /run/user";
    fs::create_directories(repo_ / "build");
    fs::copy_file(std::string(QUARN_SOURCE_DIR) + "/quarn", repo_ / "quarn");
    fs::permissions(repo_ / "quarn", fs::perms(0755));
    fs::create_directory_symlink(kBin.toStdString(), repo_ / "build/bin");
    fs::create_directories(stubs_);
    Executable(stubs_ / "dpkg-query", "#!/bin/sh\nprintf 'install ok installed'\n");
    Executable(stubs_ / "cmake", "#!/bin/sh\nexit 0\n");
    Executable(stubs_ / "halrun",
               "#!/bin/sh\necho \"$@\" > \"$QUARN_TEST_BOX/halrun.args\"\ncp \"$3\" \"$QUARN_TEST_BOX/ran.hal\"\n");
    fs::create_directories(tmp_);
    // The default machine's settings, as in the driver's tests.
    const fs::path conf = fs::path(std::getenv("XDG_CONFIG_HOME")) / "Quarn";
    fs::create_directories(conf);
    fs::copy_file(std::string(QUARN_SOURCE_DIR) + "/tests/driver/hal/default.conf", conf / "Quarnocx.conf");
    private_ = tmp_.string() + "/quarn-" + uid;
  }

  RunResult Machine() {
    RunOptions options;
    options.env = {{"XDG_RUNTIME_DIR", ""},
                   {"TMPDIR", QString::fromStdString(tmp_.string())},
                   {"PATH", QString::fromStdString(stubs_.string()) + ":" + qEnvironmentVariable("PATH")}};
    return RunProgram(QString::fromStdString((repo_ / "quarn").string()), {"machine", "--sim", "--clock-mhz", "1500"},
                      options);
  }

  std::string Expected() {
    const std::string path = kBox + "/expected.hal";
    const RunResult r =
        RunProgram(kBin + "/quarn-hal", {"--write-hal", QString::fromStdString(path), "--sim", "--clock-mhz", "1500"});
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    return ReadFile(path);
  }

  const fs::path repo_ = fs::path(kBox) / "repo";
  const fs::path stubs_ = fs::path(kBox) / "stubs";
  const fs::path tmp_ = fs::path(kBox) / "tmp";
  std::string private_;
};

TEST_F(QuarnMachine, WithoutARuntimeDirectoryTheFileGoesToThePrivateOne) {
  const RunResult r = Machine();
  ASSERT_EQ(r.status, 0) << r.out.toStdString() << r.err.toStdString();
  const std::string hal = private_ + "/machine.hal";
  EXPECT_EQ(ReadFile(kBox + "/halrun.args"), "-I -f " + hal + "\n");
  EXPECT_EQ(ReadFile(kBox + "/ran.hal"), Expected());
  struct stat st {};
  ASSERT_EQ(::lstat(private_.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_uid, ::geteuid());
  EXPECT_EQ(st.st_mode & 07777, 0700u);
  // Again: the directory and the file of the first run are taken as they are.
  ASSERT_EQ(Machine().status, 0);
  EXPECT_EQ(ReadFile(kBox + "/ran.hal"), Expected());
}

// Another user who made the directory (mode 777) and a link machine.hal.tmp
// had a root-owned file of their choice overwritten, and halrun ran what
// they then wrote into the machine file.
TEST_F(QuarnMachine, APrivateDirectoryThatIsNotOursAloneIsRefused) {
  const std::string victim = kBox + "/victim";
  std::ofstream(victim) << "root's file\n";
  ASSERT_EQ(::mkdir(private_.c_str(), 0777), 0);
  ASSERT_EQ(::chmod(private_.c_str(), 0777), 0);
  fs::create_symlink(victim, private_ + "/machine.hal.tmp");
  std::ofstream(private_ + "/machine.hal") << "loadusr /their/script\n";
  for (const bool others : {false, true}) {
    if (others) {
      if (::geteuid() != 0) GTEST_SKIP() << "giving the directory to another user needs root";
      ASSERT_EQ(::chown(private_.c_str(), 65534, 65534), 0);
    }
    SCOPED_TRACE(others ? "another user's" : "ours, mode 777");
    const RunResult r = Machine();
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err.toStdString(),
              "quarn-rundir: no runtime directory (XDG_RUNTIME_DIR is not set) and " + private_ +
                  (others ? ": owned by another user\n" : ": open to other users (mode must be 0700)\n"));
    EXPECT_FALSE(fs::exists(kBox + "/halrun.args")) << "halrun is not run";
    EXPECT_EQ(ReadFile(victim), "root's file\n");
    EXPECT_EQ(ReadFile(private_ + "/machine.hal"), "loadusr /their/script\n");
    struct stat st {};
    ASSERT_EQ(::lstat(private_.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0777u) << "mkdir -p -m 700 on it changed nothing, nor do we";
  }
  // A link in its place is no directory of ours either.
  const std::string elsewhere = kBox + "/elsewhere";
  ASSERT_EQ(::mkdir(elsewhere.c_str(), 0700), 0);
  fs::remove_all(private_);
  fs::create_directory_symlink(elsewhere, private_);
  const RunResult r = Machine();
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err.toStdString(),
            "quarn-rundir: no runtime directory (XDG_RUNTIME_DIR is not set) and " + private_ + ": not a directory\n");
  EXPECT_TRUE(fs::is_empty(elsewhere));
}

}  // namespace
}  // namespace quarn::test
