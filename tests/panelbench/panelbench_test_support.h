/*
 * Runs the pieces a panel test needs around the code under test and keeps what they observed. App
 * must exist before widgets or dialogs are made; RegisterModule and Engine then start child
 * processes, which inherit the test's environment. Answers has to stay alive while prompts may
 * appear. Assertions afterwards read the engine's log file and the lists in Answers.
 */
#pragma once
// What the panelbench tests share: the offscreen application, the module
// registered in the test's own class registry, quarn-engine as a child
// process with its request log, and prompt answers that record what the
// operator would have seen.
#include <chrono>
#include <deque>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <gtest/gtest.h>

#include "platform/ui/control_id.h"
#include "platform/ui/prompt.h"

// Defined outside the namespace because gtest finds PrintTo by argument-dependent lookup, which
// searches the namespace of QString.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace quarn::panelbench::testing {

inline const QString kBin = QStringLiteral(QUARN_BIN_DIR);
inline const QString kSource = QStringLiteral(QUARN_SOURCE_DIR);
inline const QString kEngineClass = QStringLiteral("{0D520929-42A4-4770-BF27-0521E80DF89E}");

// QApplication keeps references to argc and argv, so both are static. The object is created on the
// first call and not deleted, which avoids tearing Qt down among other static objects at exit.
inline QApplication& App() {
  static int argc = 1;
  static char name[] = "panelbench-test";
  static char* argv[] = {name, nullptr};
  static QApplication* app = [] {
    // Qt picks its platform plugin while the application is constructed, so this must come first.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return new QApplication(argc, argv);
  }();
  return *app;
}

inline QString Box() { return qEnvironmentVariable("QUARN_TEST_BOX"); }

// A status of -1 means there was no normal exit: the program did not start, timed out or crashed.
struct Outcome {
  int status = -1;
  QString out, err;
};

inline Outcome Exec(const QString& program, const QStringList& args, const QString& dir = {}) {
  QProcess p;
  if (!dir.isEmpty()) p.setWorkingDirectory(dir);
  p.start(program, args);
  if (!p.waitForStarted(10000)) return {-1, {}, "cannot start " + program};
  // After the kill, the second wait collects the child, so that the QProcess is not destroyed
  // while it still runs.
  if (!p.waitForFinished(60000)) {
    p.kill();
    p.waitForFinished();
    return {-1, QString::fromUtf8(p.readAllStandardOutput()), "timed out"};
  }
  Outcome r;
  r.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  r.out = QString::fromUtf8(p.readAllStandardOutput());
  r.err = QString::fromUtf8(p.readAllStandardError());
  return r;
}

inline ::testing::AssertionResult RegisterModule() {
  const Outcome r = Exec(kBin + "/quarn-regsvr", {kBin + "/Quarnocx.so"});
  if (r.status != 0) return ::testing::AssertionFailure() << "quarn-regsvr: " << r.err.toStdString();
  return ::testing::AssertionSuccess();
}

// quarn-engine on the test's device directory, logging its requests.
class Engine {
 public:
  Engine() = default;
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;
  ~Engine() {
    if (process_.state() == QProcess::NotRunning) return;
    process_.terminate();
    if (!process_.waitForFinished(5000)) {
      process_.kill();
      process_.waitForFinished();
    }
  }

  // Starts the engine and waits until its socket is there.
  ::testing::AssertionResult Start(const QStringList& options = {}) {
    log_ = Box() + "/engine.log";
    // Removing the old log makes Count cover this run only.
    QFile::remove(log_);
    process_.start(kBin + "/quarn-engine", QStringList{"--log", log_} + options);
    if (!process_.waitForStarted(10000)) return ::testing::AssertionFailure() << "cannot start quarn-engine";
    const QString socket = qEnvironmentVariable("QUARN_DEVICE_DIR") + "/" + kEngineClass + "/engine0";
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!QFileInfo::exists(socket)) {
      // An engine that exits early ends the wait at once instead of using up the ten seconds.
      if (process_.state() == QProcess::NotRunning || std::chrono::steady_clock::now() > end)
        return ::testing::AssertionFailure() << "no engine socket at " << socket.toStdString();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return ::testing::AssertionSuccess();
  }

  // The log's lines; each request is logged before it is answered.
  QStringList Log() const {
    QFile f(log_);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
  }
  int Count(const QString& code) const {
    int n = 0;
    for (const QString& line : Log())
      if (line.startsWith("code=" + code + " ")) ++n;
    return n;
  }

 private:
  QProcess process_;
  QString log_;
};

// Records every prompt. Messages are answered with OK, file dialogs from
// the queue (Cancel when it is empty), modal dialogs by pressing their
// control 1 (OK) once they are shown.
class Answers final : public ui::PromptHandler {
 public:
  // Registers this object's own address, and the destructor clears the handler instead of
  // restoring an earlier one, so two Answers must not overlap.
  Answers() { ui::SetPromptHandler(this); }
  ~Answers() override { ui::SetPromptHandler(nullptr); }

  struct Shown {
    QString text, caption;
    friend bool operator==(const Shown&, const Shown&) = default;
  };
  std::vector<Shown> messages;
  std::vector<ui::FileDialogRequest> fileRequests;
  std::deque<std::optional<QString>> fileAnswers;
  QStringList dialogs;  // captions, as shown

  int Message(const QString& text, const QString& caption, int) override {
    messages.push_back({text, caption});
    return ui::IDOK;
  }
  std::optional<QString> File(const ui::FileDialogRequest& request) override {
    fileRequests.push_back(request);
    // An empty optional is the Cancel answer, whether the queue has run out or a test queued one.
    if (fileAnswers.empty()) return std::nullopt;
    std::optional<QString> answer = fileAnswers.front();
    fileAnswers.pop_front();
    return answer;
  }
  int Modal(QDialog& dialog) override {
    QPointer<QDialog> guard(&dialog);
    // The timer is queued before exec and fires once its event loop runs. Naming the dialog as
    // context drops the call if the dialog is destroyed first.
    QTimer::singleShot(0, &dialog, [this, guard] {
      if (!guard) return;
      dialogs << guard->windowTitle();
      if (auto* ok = ui::FindControl<QAbstractButton>(guard.data(), 1)) ok->click();
      // The click may have closed or even destroyed the dialog, hence the second look at the
      // guard. If there is no OK button or the dialog stays open, rejecting it lets exec return
      // and the test go on.
      if (guard && guard->isVisible()) guard->reject();
    });
    const int result = dialog.exec();
    return result == QDialog::Rejected ? ui::IDCANCEL : result;
  }
};

// A file that can't be opened and an empty file both give an empty array.
inline QByteArray ReadAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace quarn::panelbench::testing
