#pragma once
// What the dialog tests share: one QApplication for the whole program, and a
// prompt handler that answers message boxes and runs modal dialogs through a
// script instead of a nested event loop.
#include <functional>
#include <optional>
#include <vector>

#include <gtest/gtest.h>
#include <QApplication>
#include <QDialog>
#include <QString>

#include "platform/ui/prompt.h"
#include "tests/support/qt_app.h"

namespace quarn::test {

class QtAppEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { App(); }
};

inline const ::testing::Environment* const kQtAppEnvironment =
    ::testing::AddGlobalTestEnvironment(new QtAppEnvironment);

struct PromptMessage {
  QString text;
  QString caption;
  int buttons;
};

// Installed for its lifetime. Message boxes are recorded and answered with
// `answer`; a modal dialog is shown, handed to `onModal` (which presses its
// buttons), and closed with Cancel if the script left it open.
class ScriptedPrompts : public ui::PromptHandler {
 public:
  ScriptedPrompts() { ui::SetPromptHandler(this); }
  ~ScriptedPrompts() override { ui::SetPromptHandler(nullptr); }

  int Message(const QString& text, const QString& caption, int buttons) override {
    messages.push_back({text, caption, buttons});
    if (onMessage) onMessage(text);
    return answer;
  }
  std::optional<QString> File(const ui::FileDialogRequest&) override { return std::nullopt; }
  int Modal(QDialog& dialog) override {
    dialog.setResult(0);
    dialog.show();
    if (onModal) onModal(dialog);
    if (dialog.isVisible()) dialog.reject();
    modalRuns++;
    return dialog.result();
  }

  std::vector<QString> Texts() const {
    std::vector<QString> texts;
    for (const auto& m : messages) texts.push_back(m.text);
    return texts;
  }

  std::vector<PromptMessage> messages;
  std::function<void(const QString&)> onMessage;
  std::function<void(QDialog&)> onModal;
  int answer = ui::IDOK;
  int modalRuns = 0;
};

}  // namespace quarn::test
