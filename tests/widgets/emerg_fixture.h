#pragma once
// A host window with emergency buttons on it over a block of our own. Modal
// dialogs are worked by test::ModalScript.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include <gtest/gtest.h>
#include <QWidget>
#include <QtTest/QTest>

#include "engine/engine_block.h"
#include "tests/support/modal_script.h"
#include "widgets/emerg_button.h"
#include "widgets/widget_paint.h"

namespace quarn::test {

class EmergFixture : public ::testing::Test {
 protected:
  // A 134 x 38 client area inside the 2-pixel border.
  static constexpr QRect kRect{40, 30, 138, 42};
  static constexpr size_t kHeartbeat = 33984;
  static constexpr size_t kEmergency = 33999;
  static constexpr size_t kOutputState0 = 33616;  // + 5 k for output k

  void SetUp() override {
    block_.fill(0);
    host_.resize(400, 300);
    host_.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host_));
  }

  // A button made as AddEmergency makes it.
  widgets::EmergButton* MakeButton(QRect rect = kRect, widgets::HeartbeatWatch* watch = nullptr) {
    auto button = std::make_unique<widgets::EmergButton>();
    button->SetEngineBlock(block_.data());
    button->SetHeartbeatWatch(watch);
    EXPECT_TRUE(button->Create(&host_, rect, 1));
    buttons_.push_back(std::move(button));
    return buttons_.back().get();
  }

  engine::EngineBlock Block() { return engine::EngineBlock(block_.data()); }
  uint8_t Flag() { return Block().Byte(kEmergency); }
  uint8_t OutputState(int k) { return Block().Byte(kOutputState0 + 5 * size_t(k)); }
  void SetHeartbeat(uint32_t v) { Block().SetU32(kHeartbeat, v); }

  // Widget coordinates of a point given in client coordinates.
  static QPoint AtClient(int x, int y) { return QPoint(x + widgets::kBorderWidth, y + widgets::kBorderWidth); }

  alignas(8) std::array<uint8_t, engine::kEngineBlockSize> block_{};
  QWidget host_;
  std::vector<std::unique_ptr<widgets::EmergButton>> buttons_;
};

}  // namespace quarn::test
