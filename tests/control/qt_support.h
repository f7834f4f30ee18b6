#pragma once
// A Qt application for the tests and a prompt handler that answers without
// showing anything.
#include <functional>
#include <optional>
#include <vector>

#include <QApplication>
#include <QDialog>

#include "platform/ui/prompt.h"
#include "tests/support/qt_app.h"

namespace quarn::control::testing {

using quarn::test::App;

// Answers every prompt at once and remembers what was asked.
class ScriptedPrompt : public ui::PromptHandler {
 public:
  ScriptedPrompt() { ui::SetPromptHandler(this); }
  ~ScriptedPrompt() override { ui::SetPromptHandler(nullptr); }
  int Message(const QString& text, const QString&, int) override {
    messages.push_back(text);
    return ui::IDOK;
  }
  std::optional<QString> File(const ui::FileDialogRequest&) override { return std::nullopt; }
  int Modal(QDialog& dialog) override {
    modalTitles.push_back(dialog.windowTitle());
    if (onModal) return onModal(dialog);
    return ui::IDCANCEL;
  }
  std::vector<QString> messages;
  std::vector<QString> modalTitles;
  std::function<int(QDialog&)> onModal;
};

}  // namespace quarn::control::testing
