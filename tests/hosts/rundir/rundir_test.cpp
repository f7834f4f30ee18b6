// quarn-rundir as a program: the runtime directory it prints and makes,
// and the private fallback it refuses when it is not ours alone.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "../../support/programs.h"

namespace quarn::test {
namespace {

namespace fs = std::filesystem;

const QString kRundir = kBin + "/quarn-rundir";
// Read while the program's globals are set up, so the variable must be in the environment before
// the test starts; a string cannot be built from a null pointer.
const std::string kBox = std::getenv("QUARN_TEST_BOX");

// Uses lstat so that a symbolic link is reported as itself and not as its target. The mask keeps
// the set-id and sticky bits too, so a match with 0700 means no other bit is set. When lstat
// fails, the zeroed struct gives mode 0.
mode_t ModeOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

TEST(Rundir, TheRuntimeDirectorysQuarnFolderMadePrivate) {
  const std::string runtime = std::getenv("XDG_RUNTIME_DIR");
  const RunResult r = RunProgram(kRundir, {});
  ASSERT_EQ(r.status, 0) << r.err.toStdString();
  EXPECT_EQ(r.out.toStdString(), runtime + "/quarn\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(ModeOf(runtime + "/quarn"), 0700u);
  EXPECT_EQ(RunProgram(kRundir, {}).status, 0) << "an existing one is taken as it is";
}

TEST(Rundir, WithoutOneThePrivateFallbackOrNothing) {
  const std::string uid = std::to_string(::geteuid());
  // Such a directory would be found before the fallback, which could then not be tested.
  if (fs::exists("/run/user/" + uid)) GTEST_SKIP() << "this user has a runtime directory in /run/user";
  const std::string tmp = kBox + "/tmp", base = tmp + "/quarn-" + uid;
  fs::create_directories(tmp);
  RunOptions options;
  // An empty XDG_RUNTIME_DIR counts as not set, as the message expected below shows.
  options.env = {{"XDG_RUNTIME_DIR", ""}, {"TMPDIR", QString::fromStdString(tmp)}};
  const RunResult r = RunProgram(kRundir, {}, options);
  ASSERT_EQ(r.status, 0) << r.err.toStdString();
  EXPECT_EQ(r.out.toStdString(), base + "\n");
  EXPECT_EQ(ModeOf(base), 0700u);

  // Opens up the folder the first run made. The second run must refuse it with status 1 and print
  // no path, and must not repair the mode.
  ASSERT_EQ(::chmod(base.c_str(), 0755), 0);
  const RunResult open = RunProgram(kRundir, {}, options);
  EXPECT_EQ(open.status, 1);
  EXPECT_EQ(open.out, "");
  EXPECT_EQ(open.err.toStdString(), "quarn-rundir: no runtime directory (XDG_RUNTIME_DIR is not set) and " + base +
                                        ": open to other users (mode must be 0700)\n");
  EXPECT_EQ(ModeOf(base), 0755u) << "left as it is";
}

TEST(Rundir, TakesNoArguments) {
  // Wrong usage exits with 2, apart from the 1 of a refused directory.
  const RunResult r = RunProgram(kRundir, {"--sim"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "usage: quarn-rundir\n");
}

}  // namespace
}  // namespace quarn::test
