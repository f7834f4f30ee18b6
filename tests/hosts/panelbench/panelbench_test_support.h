#pragma once
// What the panelbench tests share: the offscreen application, the module
// registered in the test's own class registry, quarn-engine as a child
// process with its request log, and prompt answers that record what the
// operator would have seen.
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>

#include "platform/ui/control_id.h"
#include "platform/ui/prompt.h"
#include "tests/support/engine_process.h"
#include "tests/support/files.h"
#include "tests/support/programs.h"
#include "tests/support/qt_app.h"
#include "tests/support/sandbox.h"

namespace quarn::panelbench::testing {

using quarn::test::kBin;
inline const QString kSource = QStringLiteral(QUARN_SOURCE_DIR);

using quarn::test::App;

inline QString Box() { return QString::fromStdString(quarn::test::Box()); }

using Outcome = quarn::test::RunResult;
using quarn::test::RegisterModule;
using quarn::test::RunOptions;
using quarn::test::RunProgram;

// quarn-engine on the test's device directory; its requests are logged in
// the box, one log for the test.
class Engine : public quarn::test::EngineProcess {
 public:
  ::testing::AssertionResult Start(const std::vector<std::string>& options = {}) {
    return StartLogged(Box().toStdString() + "/engine.log", options);
  }
};

// The configuration sheet's pin-plan check after OK on a fresh store: the
// ports page saved port 1 with X, Y and Z, but no pin page was applied.
inline const QString kFreshPinPlan = QStringLiteral(
    "X Axis Step: port 0 does not exist (1 or 2); set the X Axis Step port and pin on the output pins page\n"
    "X Axis Direction: port 0 does not exist (1 or 2); set the X Axis Direction port and pin on the output pins page\n"
    "Y Axis Step: port 0 does not exist (1 or 2); set the Y Axis Step port and pin on the output pins page\n"
    "Y Axis Direction: port 0 does not exist (1 or 2); set the Y Axis Direction port and pin on the output pins page\n"
    "Z Axis Step: port 0 does not exist (1 or 2); set the Z Axis Step port and pin on the output pins page\n"
    "Z Axis Direction: port 0 does not exist (1 or 2); set the Z Axis Direction port and pin on the output pins page\n"
    "Emergency Stop: port 0 does not exist (1 or 2); set the Emergency Stop port and pin on the input pins page");

// Records every prompt. Messages are answered with OK, file dialogs from
// the queue (Cancel when it is empty), modal dialogs by pressing their
// control 1 (OK) once they are shown.
class Answers final : public ui::PromptHandler {
 public:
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
    if (fileAnswers.empty()) return std::nullopt;
    std::optional<QString> answer = fileAnswers.front();
    fileAnswers.pop_front();
    return answer;
  }
  int Modal(QDialog& dialog) override {
    QPointer<QDialog> guard(&dialog);
    QTimer::singleShot(0, &dialog, [this, guard] {
      if (!guard) return;
      dialogs << guard->windowTitle();
      if (auto* ok = ui::FindControl<QAbstractButton>(guard.data(), 1)) ok->click();
      if (guard && guard->isVisible()) guard->reject();
    });
    const int result = dialog.exec();
    return result == QDialog::Rejected ? ui::IDCANCEL : result;
  }
};

using quarn::test::ReadFile;

}  // namespace quarn::panelbench::testing
