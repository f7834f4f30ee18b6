#pragma once
// A host window with a jog pad on it over a block of our own, its jogs
// going through jog owners of its own as a control's do, motor settings in
// memory (the tuning defaults), and modal dialogs worked by
// test::ModalScript.
#include <array>
#include <cstdint>
#include <memory>

#include <gtest/gtest.h>
#include <QWidget>
#include <QtTest/QTest>

#include "engine/engine_block.h"
#include "engine/jog_owners.h"
#include "settings/memory_settings.h"
#include "tests/support/modal_script.h"
#include "widgets/vari_jog_display.h"
#include "widgets/widget_paint.h"

namespace quarn::test {

// Widget coordinates of a point in a pad's client coordinates.
inline QPoint JogClientPoint(int x, int y) { return QPoint(x + widgets::kBorderWidth, y + widgets::kBorderWidth); }

class JogFixture : public ::testing::Test {
 protected:
  // A 120 x 100 client area inside the 2-pixel border: centre (60, 50).
  static constexpr QRect kRect{40, 30, 124, 104};

  void SetUp() override {
    host_.resize(400, 300);
    host_.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host_));
    pad_ = std::make_unique<widgets::VariJogDisplay>(settings_);
    pad_->SetEngineBlock(block_.data());
    pad_->SetJogGate(&jogs_);
    pad_->ReadSpeedTables();
    ASSERT_TRUE(pad_->Create(&host_, kRect, 1300));
    QTest::qWait(0);
  }

  engine::EngineBlock Block() { return engine::EngineBlock(block_.data()); }
  int32_t I32(int axis, size_t field) { return Block().I32(engine::AxisField(axis, field)); }
  uint8_t Byte(int axis, size_t field) { return Block().Byte(engine::AxisField(axis, field)); }
  // As the driver does once an axis has stopped.
  void ClearActive(int axis) { Block().SetByte(engine::AxisField(axis, engine::axis::kJogActive), 0); }

  static QPoint At(int x, int y) { return JogClientPoint(x, y); }
  void Press(int x, int y, Qt::MouseButton b = Qt::LeftButton) { QTest::mousePress(pad_.get(), b, {}, At(x, y)); }
  void Move(int x, int y) {
    QMouseEvent e(QEvent::MouseMove, QPointF(At(x, y)), QPointF(pad_->mapToGlobal(At(x, y))), Qt::NoButton,
                  Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(pad_.get(), &e);
  }
  void Release(int x, int y) { QTest::mouseRelease(pad_.get(), Qt::LeftButton, {}, At(x, y)); }

  alignas(8) std::array<uint8_t, engine::kEngineBlockSize> block_{};
  engine::JogOwners jogs_{block_.data(), {}};
  settings::MemorySettings settings_;
  QWidget host_;
  ModalScript prompts_;
  std::unique_ptr<widgets::VariJogDisplay> pad_;
};

}  // namespace quarn::test
