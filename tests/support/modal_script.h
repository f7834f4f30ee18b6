#pragma once
// A prompt handler for widget tests: message boxes are counted and answered
// with OK; a modal dialog is shown, handed to `onModal`, and rejected if
// `onModal` left it open.
#include <functional>
#include <optional>

#include <gtest/gtest.h>
#include <QDialog>
#include <QtTest/QTest>

#include "platform/ui/prompt.h"

namespace quarn::test {

// Installed for its lifetime.
class ModalScript : public ui::PromptHandler {
 public:
  ModalScript() { ui::SetPromptHandler(this); }
  ~ModalScript() override { ui::SetPromptHandler(nullptr); }

  int Message(const QString&, const QString&, int) override {
    ++messages;
    return ui::IDOK;
  }
  std::optional<QString> File(const ui::FileDialogRequest&) override { return std::nullopt; }
  int Modal(QDialog& dialog) override {
    ++modalRuns;
    dialog.setResult(0);
    dialog.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    if (onModal) onModal(dialog);
    if (dialog.isVisible()) dialog.reject();
    return dialog.result() == QDialog::Rejected ? ui::IDCANCEL : dialog.result();
  }

  std::function<void(QDialog&)> onModal;
  int modalRuns = 0;
  int messages = 0;
};

}  // namespace quarn::test
