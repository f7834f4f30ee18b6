// Every scripts/NAME.qsh, fed to quarnsh on its standard input against the
// real control module registered in the test's own class registry, must print
// exactly scripts/NAME.expected (standard output and error, in order).
//
// The exit status follows from the expected output: a script that ends in an
// "error: " line stops with status 1, any other ends with 0. When
// scripts/NAME.engine exists, quarn-engine runs for the script with the
// arguments that file holds (none when it is empty).
//
// Adding a case is adding its files; the script runs by hand the same way:
//   quarnsh < tests/e2e/quarnsh/scripts/NAME.qsh
#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <string>
#include <vector>

#include "tests/support/engine_process.h"
#include "tests/support/quarnsh_run.h"

namespace {

const QString kScripts = QStringLiteral(QUARN_SOURCE_DIR "/tests/e2e/quarnsh/scripts");

std::vector<std::string> ScriptNames() {
  std::vector<std::string> names;
  for (const QFileInfo& f : QDir(kScripts).entryInfoList({"*.qsh"}, QDir::Files, QDir::Name))
    names.push_back(f.completeBaseName().toStdString());
  return names;
}

QByteArray ReadFile(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class QuarnshScript : public quarn::test::ControlModuleTest, public ::testing::WithParamInterface<std::string> {
 protected:
  void TearDown() override { engine_.Stop(); }
  quarn::test::EngineProcess engine_;
};

TEST_P(QuarnshScript, PrintsItsExpectedOutput) {
  const QString base = kScripts + "/" + QString::fromStdString(GetParam());
  ASSERT_TRUE(QFileInfo::exists(base + ".expected")) << "no " << base.toStdString() << ".expected";
  if (QFileInfo::exists(base + ".engine")) {
    if (!QFileInfo::exists(quarn::test::kBin + "/quarn-engine")) GTEST_SKIP() << "quarn-engine is not built";
    std::vector<std::string> args;
    for (const QString& a :
         QString::fromUtf8(ReadFile(base + ".engine")).split(QRegularExpression("\\s+"), Qt::SkipEmptyParts))
      args.push_back(a.toStdString());
    ASSERT_TRUE(engine_.Start(args));
  }
  const QString expected = QString::fromUtf8(ReadFile(base + ".expected"));
  const quarn::test::ShellOutcome r = quarn::test::Quarnsh(QString::fromUtf8(ReadFile(base + ".qsh")));
  const QStringList lines = expected.split('\n', Qt::SkipEmptyParts);
  const int status = !lines.isEmpty() && lines.back().startsWith("error: ") ? 1 : 0;
  EXPECT_EQ(r.status, status) << r.output.toStdString();
  EXPECT_EQ(r.output, expected);
}

INSTANTIATE_TEST_SUITE_P(Scripts, QuarnshScript, ::testing::ValuesIn(ScriptNames()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace
