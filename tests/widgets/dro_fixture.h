#pragma once
// A host window with one DRO on it, over a block of our own and settings in
// memory. Modal dialogs are worked by test::ModalScript.
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>

#include <gtest/gtest.h>
#include <QWidget>
#include <QtTest/QTest>

#include "engine/engine_block.h"
#include "settings/memory_settings.h"
#include "tests/support/modal_script.h"
#include "widgets/led_display.h"
#include "widgets/segment_display.h"

namespace quarn::test {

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
