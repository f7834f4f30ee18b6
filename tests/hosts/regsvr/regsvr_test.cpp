// quarn-regsvr run as a program against the test server module.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>

#include "platform/automation/class_registry.h"
#include "tests/platform/automation/fixture_ids.h"
#include "tests/support/files.h"
#include "tests/support/sandbox.h"

using namespace quarn::automation;
namespace fs = std::filesystem;

namespace {

using quarn::test::ReadFile;

// The two module paths below are built from this one, so it has to be initialised first, as the
// order within a source file ensures.
const std::string kBin = QUARN_BIN_DIR;
const std::string kFixture = kBin + "/automation_fixture.so";
const std::string kNoEntry = kBin + "/automation_noentry.so";

// The status is the program's exit code, or -1 if it did not exit normally.
struct Outcome {
  int status;
  std::string out, err;
};

class Regsvr : public ::testing::Test {
 protected:
  // An empty path means there is no test registry. The fatal check then keeps the test body from
  // running, so the program is not started.
  void SetUp() override {
    const fs::path registry = quarn::test::UseTestRegistry();
    ASSERT_FALSE(registry.empty()) << "run through tests/isolated.sh";
    dir_ = registry.parent_path();
  }

  // The command goes through the shell, so args is split at blanks and paths must hold no blanks
  // or shell characters. Each run overwrites the output files of the one before.
  Outcome Run(const std::string& args) {
    const fs::path out = dir_ / "out", err = dir_ / "err";
    const std::string cmd = kBin + "/quarn-regsvr " + args + " >" + out.string() + " 2>" + err.string();
    int raw = std::system(cmd.c_str());
    // std::system returns a wait status, not an exit code, and WEXITSTATUS has meaning only after
    // a normal exit.
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, ReadFile(out), ReadFile(err)};
  }

  fs::path dir_;
};

}  // namespace

TEST_F(Regsvr, RegistersAndUnregistersTheFixture) {
  Outcome r = Run(kFixture);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "quarn-regsvr: registered " + kFixture + "\n");
  EXPECT_EQ(r.err, "");
  // The child process registered the class; this lookup runs in the test's own process.
  auto e = LookupClass(fixture::kClsid);
  ASSERT_TRUE(e) << "the registration is seen by another process at once";
  EXPECT_EQ(e->serverPath, kFixture);
  CLSID clsid;
  EXPECT_EQ(CLSIDFromProgID(fixture::kProgId, &clsid), S_OK);

  r = Run("-u " + kFixture);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "quarn-regsvr: unregistered " + kFixture + "\n");
  EXPECT_FALSE(LookupClass(fixture::kClsid));
  EXPECT_FALSE(LookupTypeLib(fixture::kLibId));
}

TEST_F(Regsvr, FailuresAndBadUsage) {
  const std::string missing = (dir_ / "missing.so").string();
  const std::string usage = "usage: quarn-regsvr [-u] PATH\n";
  // Bad usage exits with 2, a module that cannot be loaded or lacks the entry point with 1. Either
  // way standard output stays empty.
  struct Row {
    std::string args;
    int status;
    std::string err;
  } rows[] = {
      {"", 2, usage},
      {"-u", 2, usage},
      {"-x " + kFixture, 2, usage},
      {kFixture + " " + kNoEntry, 2, usage},
      {"-u -u " + kFixture, 2, usage},
      {missing, 1, "quarn-regsvr: cannot load " + missing + ": No such file or directory (0x8007007E)\n"},
      {kNoEntry, 1, "quarn-regsvr: " + kNoEntry + " has no DllRegisterServer entry point (0x800401F9)\n"},
      {"-u " + kNoEntry, 1, "quarn-regsvr: " + kNoEntry + " has no DllUnregisterServer entry point (0x800401F9)\n"},
  };
  for (const Row& row : rows) {
    Outcome r = Run(row.args);
    EXPECT_EQ(r.status, row.status) << row.args;
    EXPECT_EQ(r.err, row.err) << row.args;
    EXPECT_EQ(r.out, "") << row.args;
  }
  // None of the failed runs may have created the registry file.
  EXPECT_FALSE(fs::exists(dir_ / "registry.ini"));
}

TEST_F(Regsvr, ReportsARegistryThatCannotBeWritten) {
  // The temporary stream closes the file at the end of the statement. A path below a plain file
  // cannot be created even by root, which a test based on permissions could not rely on.
  std::ofstream(dir_ / "blocker") << "a file\n";
  // The child inherits this environment, so the path reaches quarn-regsvr.
  setenv("QUARN_AUTOMATION_REGISTRY", (dir_ / "blocker/registry.ini").c_str(), 1);
  Outcome r = Run(kFixture);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "quarn-regsvr: DllRegisterServer in " + kFixture + " could not register the type library (0x80040200)\n");
}
