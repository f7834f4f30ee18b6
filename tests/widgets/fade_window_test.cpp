/*
 * Starts fades over a coloured widget, first where the platform has to yield no window and then
 * with the last argument of Start set, which gets one made all the same. The fade is held in a
 * QPointer because it deletes itself and a plain pointer would dangle. It advances only while
 * events are processed, hence the waits.
 */
#include "widgets/fade_window.h"

#include <QApplication>
#include <QPointer>
#include <QtTest/QTest>

#include <gtest/gtest.h>

namespace quarn::widgets {
namespace {

class FadeWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    target_.setGeometry(50, 60, 120, 80);
    target_.setAutoFillBackground(true);
    QPalette pal = target_.palette();
    pal.setColor(QPalette::Window, QColor(200, 10, 20));
    target_.setPalette(pal);
    target_.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&target_));
  }
  QWidget target_;
};

// The top-level count catches a window that was created and left behind although Start returned
// null. A null target gives null even with the last argument set.
TEST_F(FadeWindowTest, NothingWhereThePlatformHasNoTranslucentWindows) {
  ASSERT_EQ(QGuiApplication::platformName(), "offscreen");
  const auto before = QApplication::topLevelWidgets().size();
  EXPECT_EQ(FadeWindow::Start(&target_, 500, 255), nullptr);
  EXPECT_EQ(QApplication::topLevelWidgets().size(), before);
  EXPECT_EQ(FadeWindow::Start(nullptr, 500, 255, true), nullptr);
}

TEST_F(FadeWindowTest, FadesAPictureOfItsTargetAndGoesByItself) {
  QPointer<FadeWindow> fade = FadeWindow::Start(&target_, 500, 255, true);
  ASSERT_FALSE(fade.isNull());
  const Qt::WindowFlags flags = fade->windowFlags();
  EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Tool);
  EXPECT_TRUE(flags & Qt::FramelessWindowHint);
  EXPECT_TRUE(flags & Qt::WindowStaysOnTopHint);
  EXPECT_TRUE(flags & Qt::WindowTransparentForInput);
  EXPECT_TRUE(flags & Qt::WindowDoesNotAcceptFocus);
  EXPECT_EQ(fade->parent(), nullptr) << "outlives the dialog it shows";
  EXPECT_EQ(fade->geometry(), QRect(target_.mapToGlobal(QPoint(0, 0)), target_.size()));
  EXPECT_TRUE(fade->isVisible());
  EXPECT_EQ(fade->Opacity(), 255);
  EXPECT_EQ(fade->PeriodMs(), 9);
  EXPECT_EQ(fade->grab().toImage().pixel(60, 40) | 0xFF000000u, qRgb(200, 10, 20));

  // isNull is tested first because the fade may already be gone at a poll. 52 ticks of 9 ms take
  // about 468 ms, so both limits leave ample room.
  EXPECT_TRUE(QTest::qWaitFor([&] { return fade.isNull() || fade->Opacity() < 255; }, 2000));
  EXPECT_TRUE(QTest::qWaitFor([&] { return fade.isNull(); }, 5000)) << "deletes itself";
}

}  // namespace
}  // namespace quarn::widgets
