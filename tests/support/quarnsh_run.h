#pragma once
// quarnsh run on a script, as scripts run it, against the control module
// registered in the test's own class registry.
#include <QFileInfo>

#include "programs.h"

namespace quarn::test {

struct ShellOutcome {
  int status = -1;
  QString output;  // stdout and stderr, in order
  QStringList Lines() const { return output.split('\n', Qt::SkipEmptyParts); }
};

// `program` with `input` on its standard input.
inline ShellOutcome RunMerged(const QString& program, const QStringList& args, const QByteArray& input = {}) {
  RunOptions options;
  options.input = input;
  options.merged = true;
  const RunResult r = RunProgram(program, args, options);
  return {r.status, r.err.isEmpty() ? r.out : r.err + ": " + r.out};
}

inline ShellOutcome Quarnsh(const QString& script, const QStringList& args = {}) {
  return RunMerged(kBin + "/quarnsh", args, script.toUtf8());
}

// Tests that need the control module: registered before each, skipped
// where it or quarn-regsvr is not built.
class ControlModuleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!QFileInfo::exists(module_) || !QFileInfo::exists(kBin + "/quarn-regsvr"))
      GTEST_SKIP() << "Quarnocx.so or quarn-regsvr is not built";
    ASSERT_TRUE(RegisterModule(module_));
  }
  const QString module_ = kBin + "/Quarnocx.so";
};

}  // namespace quarn::test
