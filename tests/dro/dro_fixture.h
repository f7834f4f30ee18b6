#pragma once
// A host window with one DRO on it, over a block of our own and settings in
// memory, and a prompt handler that acts on modal dialogs once shown.
#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>

#include <QDialog>
#include <QWidget>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include "engine/engine_block.h"
#include "platform/ui/prompt.h"
#include "settings/memory_settings.h"
#include "widgets/led_display.h"
#include "widgets/segment_display.h"

namespace quarn::test {

// Installed for its lifetime. A modal dialog is shown, handed to `onModal`,
// and closed with Cancel if `onModal` left it open.
class DialogScript : public ui::PromptHandler {
 public:
  DialogScript() { ui::SetPromptHandler(this); }
  ~DialogScript() override { ui::SetPromptHandler(nullptr); }

  int Message(const QString&, const QString&, int) override {
    ++messages;
    return ui::IDOK;
  }
  std::optional<QString> File(const ui::FileDialogRequest&) override { return std::nullopt; }
  int Modal(QDialog& dialog) override {
    ++modalRuns;
    dialog.setResult(0);
    dialog.show();
    if (onModal) onModal(dialog);
    if (dialog.isVisible()) dialog.reject();
    return dialog.result() == QDialog::Rejected ? ui::IDCANCEL : dialog.result();
  }

  std::function<void(QDialog&)> onModal;
  int modalRuns = 0;
  int messages = 0;
};

class DroFixture : public ::testing::Test {
 protected:
  static constexpr QRect kRect{10, 20, 200, 40};

  void SetUp() override {
    block_.fill(0);
    host_.resize(400, 300);
    host_.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host_));
  }

  // A DRO made as AddDRO makes it, after the settings of the test are in.
  widgets::LedDisplay* MakeDro(QRect rect = kRect) {
    dro_ = std::make_unique<widgets::LedDisplay>(settings_);
    dro_->SetEngineBlock(block_.data());
    EXPECT_TRUE(dro_->Create(&host_, rect, 1024));
    return dro_.get();
  }

  engine::EngineBlock Block() { return engine::EngineBlock(block_.data()); }
  std::string Text() const { return dro_->Digits()->Text(); }

  // Mode and source as the layout loader sets them.
  void Select(int32_t source, int32_t mode, int32_t incremental = 0) {
    dro_->SetSource(source);
    dro_->SetDisplayMode(mode);
    dro_->SetIncremental(incremental);
    dro_->SelectSource();
  }

  alignas(8) std::array<uint8_t, engine::kEngineBlockSize> block_{};
  settings::MemorySettings settings_;
  QWidget host_;
  std::unique_ptr<widgets::LedDisplay> dro_;
};

}  // namespace quarn::test
