#pragma once
// The project's programs run to their end as child processes of a Qt test,
// and the control module registered in the test's own class registry.
#include <signal.h>

#include <utility>

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QList>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

// Readable failures.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace quarn::test {

inline const QString kBin = QStringLiteral(QUARN_BIN_DIR);

struct RunOptions {
  QByteArray input;                        // its standard input, then end of file
  QString dir;                             // its working directory; the test's when empty
  QList<std::pair<QString, QString>> env;  // set on top of the test's environment
  bool merged = false;                     // standard error into out, in order
};

struct RunResult {
  int status = -1;  // the exit code; -1 when it did not start, did not end in time or crashed
  QString out, err;
};

inline RunResult RunProgram(const QString& program, const QStringList& args, const RunOptions& options = {}) {
  // QProcess needs an application object; a test without one gets a core one.
  if (!QCoreApplication::instance()) {
    static int argc = 1;
    static char name[] = "quarn-test";
    static char* argv[] = {name, nullptr};
    new QCoreApplication(argc, argv);  // lives to the end of the process
  }
  QProcess p;
  if (options.merged) p.setProcessChannelMode(QProcess::MergedChannels);
  if (!options.dir.isEmpty()) p.setWorkingDirectory(options.dir);
  if (!options.env.isEmpty()) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const auto& [name, value] : options.env) env.insert(name, value);
    p.setProcessEnvironment(env);
  }
  p.start(program, args);
  if (!p.waitForStarted(10000)) return {-1, {}, "cannot start " + program};
  p.write(options.input);
  p.closeWriteChannel();
  if (!p.waitForFinished(60000)) {
    p.kill();
    p.waitForFinished();
    return {-1, QString::fromUtf8(p.readAllStandardOutput()), "timed out"};
  }
  return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
          QString::fromUtf8(p.readAllStandardError())};
}

// The program run until its standard output shows `ready`, then sent
// `signal`; what it gave and how it ended, as RunProgram tells it.
inline RunResult RunProgramUntilSignalled(const QString& program, const RunOptions& options, const QByteArray& ready,
                                          int signal) {
  if (!QCoreApplication::instance()) return {-1, {}, "no application object"};
  QProcess p;
  if (!options.dir.isEmpty()) p.setWorkingDirectory(options.dir);
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  for (const auto& [name, value] : options.env) env.insert(name, value);
  p.setProcessEnvironment(env);
  p.start(program, {});
  if (!p.waitForStarted(10000)) return {-1, {}, "cannot start " + program};
  QByteArray out;
  for (QDeadlineTimer until(30000); !out.contains(ready) && !until.hasExpired();)
    if (p.waitForReadyRead(100)) out += p.readAllStandardOutput();
  const bool sent = out.contains(ready) && ::kill(pid_t(p.processId()), signal) == 0;
  if (!sent) p.kill();
  if (!p.waitForFinished(20000)) {
    p.kill();
    p.waitForFinished();
    return {-1, QString::fromUtf8(out), "timed out"};
  }
  out += p.readAllStandardOutput();
  const int status = sent && p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  return {status, QString::fromUtf8(out), QString::fromUtf8(p.readAllStandardError())};
}

// quarn-regsvr run on `module`.
inline ::testing::AssertionResult RegisterModule(const QString& module = kBin + "/Quarnocx.so") {
  const RunResult r = RunProgram(kBin + "/quarn-regsvr", {module});
  if (r.status != 0)
    return ::testing::AssertionFailure() << "quarn-regsvr " << module.toStdString() << ": "
                                         << (r.out + r.err).toStdString();
  return ::testing::AssertionSuccess();
}

}  // namespace quarn::test
