#include "widgets/widget_sizer.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPixmap>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include "platform/ui/control_id.h"

namespace quarn::widgets {
namespace {

// A host window with one 120 x 40 widget at (100, 100).
class SizerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host_.resize(500, 400);
    owner_ = new QWidget(&host_);
    owner_->setGeometry(100, 100, 120, 40);
    host_.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host_));
  }

  WidgetSizer* Open() {
    slot_.Open(owner_);
    return slot_.Get();
  }

  // The pointer resting at `pos` in the sizer with no button held.
  static void Hover(WidgetSizer* sizer, QPoint pos) {
    QMouseEvent move(QEvent::MouseMove, pos, sizer->mapToGlobal(pos), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(sizer, &move);
  }

  // Hover, press, drag to a point of the host's client area, release: the
  // operator's whole gesture.
  static void Drag(WidgetSizer* sizer, QPoint grab, QPoint hostTarget) {
    Hover(sizer, grab);
    QTest::mousePress(sizer, Qt::LeftButton, {}, grab);
    const QPoint local = sizer->mapFromParent(hostTarget);
    QTest::mouseMove(sizer, local);
    QTest::mouseRelease(sizer, Qt::LeftButton, {}, sizer->mapFromParent(hostTarget));
  }

  QWidget host_;
  QWidget* owner_ = nullptr;
  SizerSlot slot_;
};

TEST_F(SizerTest, SitsSixPixelsAroundItsOwnerAndBelowIt) {
  WidgetSizer* sizer = Open();
  ASSERT_NE(sizer, nullptr);
  EXPECT_EQ(sizer->parentWidget(), &host_);
  EXPECT_EQ(sizer->Owner(), owner_);
  EXPECT_EQ(sizer->geometry(), QRect(94, 94, 132, 52));
  EXPECT_EQ(owner_->geometry(), QRect(100, 100, 120, 40)) << "the owner stays put";
  EXPECT_TRUE(sizer->isVisible());
  EXPECT_EQ(sizer->objectName(), "CWIDGETSIZER");
  EXPECT_EQ(ui::ControlId(sizer), 100);
  EXPECT_EQ(sizer->CursorShape(), Qt::SizeAllCursor);
  EXPECT_EQ(sizer->cursor().shape(), Qt::SizeAllCursor);
  EXPECT_EQ(sizer->DragMode(), 0);
  EXPECT_EQ(sizer->Frame(), (SizerRect{0, 0, 132, 52})) << "frame laid out at creation";
  EXPECT_EQ(sizer->Handles()[7], (SizerRect{126, 46, 132, 52}));
  // The owner keeps the mouse over its own area, the sizer gets the ring.
  EXPECT_EQ(host_.childAt(95, 95), sizer);
  EXPECT_EQ(host_.childAt(225, 145), sizer);
  EXPECT_EQ(host_.childAt(101, 101), owner_);
  EXPECT_EQ(host_.childAt(160, 120), owner_);
}

// The sizer goes to the bottom of its siblings, not just below its owner: a
// widget made earlier that the ring overlaps keeps the mouse there.
TEST_F(SizerTest, LiesBelowEveryOtherWidgetOfTheHost) {
  auto* neighbour = new QWidget(&host_);
  neighbour->setGeometry(60, 96, 38, 20);  // under the ring's left side
  neighbour->stackUnder(owner_);
  neighbour->show();
  WidgetSizer* sizer = Open();
  EXPECT_EQ(host_.childAt(96, 100), neighbour);
  EXPECT_EQ(host_.childAt(96, 130), sizer) << "the ring outside the neighbour";
  EXPECT_EQ(host_.childAt(101, 101), owner_);
}

TEST_F(SizerTest, HoverChoosesCursorAndDragMode) {
  WidgetSizer* sizer = Open();
  struct Row {
    const char* label;
    QPoint at;
    Qt::CursorShape cursor;
    int mode;
  };
  const Row rows[] = {
      {"top-left", {3, 3}, Qt::SizeFDiagCursor, 1},
      {"top-middle", {66, 2}, Qt::SizeVerCursor, 2},
      {"top-right", {129, 3}, Qt::SizeBDiagCursor, 3},
      {"middle-left", {2, 26}, Qt::SizeHorCursor, 4},
      {"middle-right", {130, 26}, Qt::SizeHorCursor, 5},
      {"bottom-left", {3, 49}, Qt::SizeBDiagCursor, 6},
      {"bottom-middle", {66, 50}, Qt::SizeVerCursor, 7},
      {"bottom-right", {129, 49}, Qt::SizeFDiagCursor, 8},
      {"ring between handles", {30, 3}, Qt::ArrowCursor, 0},
      {"right edge of the top-left handle", {6, 2}, Qt::ArrowCursor, 0},
  };
  for (const Row& row : rows) {
    Hover(sizer, row.at);
    EXPECT_EQ(sizer->cursor().shape(), row.cursor) << row.label;
    EXPECT_EQ(sizer->DragMode(), row.mode) << row.label;
  }
  // Hovering over the body shows the arrow; pressing there the four-way cursor.
  Hover(sizer, {30, 3});
  QTest::mousePress(sizer, Qt::LeftButton, {}, QPoint(30, 3));
  EXPECT_EQ(sizer->cursor().shape(), Qt::SizeAllCursor);
  EXPECT_EQ(sizer->GrabPoint(), QPoint(30, 3));
  QTest::mouseRelease(sizer, Qt::LeftButton, {}, QPoint(30, 3));
  // Pressing a handle shows its cursor and leaves the grab point alone.
  Hover(sizer, {129, 49});
  QTest::mousePress(sizer, Qt::LeftButton, {}, QPoint(129, 49));
  EXPECT_EQ(sizer->cursor().shape(), Qt::SizeFDiagCursor);
  EXPECT_EQ(sizer->GrabPoint(), QPoint(30, 3));
  QTest::mouseRelease(sizer, Qt::LeftButton, {}, QPoint(129, 49));
}

// Through the window system: the pointer moving over the ring with no
// button reaches the sizer (mouse tracking), not the host or the owner.
TEST_F(SizerTest, PointerOverTheRingReachesTheSizer) {
  WidgetSizer* sizer = Open();
  QTest::mouseMove(&host_, QPoint(223, 143));  // bottom-right handle
  QTRY_COMPARE(sizer->DragMode(), 8);
  QTest::mouseMove(&host_, QPoint(97, 97));  // top-left handle
  QTRY_COMPARE(sizer->DragMode(), 1);
  EXPECT_EQ(sizer->cursor().shape(), Qt::SizeFDiagCursor);
}

TEST_F(SizerTest, BottomRightHandleResizesSizerAndOwner) {
  WidgetSizer* sizer = Open();
  Drag(sizer, {129, 49}, {300, 200});
  // Right and bottom edges at 304 and 204; the owner 12 pixels smaller each way.
  EXPECT_EQ(sizer->geometry(), QRect(QPoint(94, 94), QPoint(303, 203)));
  EXPECT_EQ(owner_->geometry(), QRect(100, 100, 198, 98));
  EXPECT_EQ(sizer->Frame(), (SizerRect{0, 0, 210, 110}));
  EXPECT_EQ(sizer->Handles()[7], (SizerRect{204, 104, 210, 110}));
}

TEST_F(SizerTest, ResizeRefusesAxesBelowTwentyPixels) {
  WidgetSizer* sizer = Open();
  // Middle-left dragged past the right edge: the horizontal extent stays.
  Drag(sizer, {2, 26}, {300, 120});
  EXPECT_EQ(sizer->geometry(), QRect(94, 94, 132, 52));
  EXPECT_EQ(owner_->geometry(), QRect(100, 100, 120, 40));
  // Top-left where only the width would fall below 20: the top still moves.
  Drag(sizer, {3, 3}, {220, 50});
  EXPECT_EQ(sizer->geometry(), QRect(94, 46, 132, 100));
  EXPECT_EQ(owner_->geometry(), QRect(100, 52, 120, 88));
  // Down to the minimum: a 20 x 20 sizer around an 8 x 8 owner.
  Drag(sizer, {129, 97}, {110, 62});
  EXPECT_EQ(sizer->geometry(), QRect(94, 46, 20, 20));
  EXPECT_EQ(owner_->geometry(), QRect(100, 52, 8, 8));
}

TEST_F(SizerTest, DraggingTheRingMovesSizerAndOwnerLive) {
  WidgetSizer* sizer = Open();
  Hover(sizer, {30, 3});
  QTest::mousePress(sizer, Qt::LeftButton, {}, QPoint(30, 3));
  QTest::mouseMove(sizer, sizer->mapFromParent(QPoint(200, 150)));
  EXPECT_EQ(sizer->pos(), QPoint(170, 147));
  EXPECT_EQ(owner_->geometry(), QRect(176, 153, 120, 40)) << "the owner follows each step";
  QTest::mouseMove(sizer, sizer->mapFromParent(QPoint(250, 180)));
  QTest::mouseRelease(sizer, Qt::LeftButton, {}, sizer->mapFromParent(QPoint(250, 180)));
  EXPECT_EQ(sizer->geometry(), QRect(220, 177, 132, 52));
  EXPECT_EQ(owner_->geometry(), QRect(226, 183, 120, 40));
  // Still stacked below its owner after moving.
  EXPECT_EQ(host_.childAt(221, 178), sizer);
  EXPECT_EQ(host_.childAt(230, 190), owner_);
}

TEST_F(SizerTest, APressDecidesTheDragEvenWithoutHover) {
  WidgetSizer* sizer = Open();
  Hover(sizer, {30, 3});  // last hover: the body
  QTest::mousePress(sizer, Qt::LeftButton, {}, QPoint(129, 49));
  EXPECT_EQ(sizer->DragMode(), 8);
  QTest::mouseMove(sizer, sizer->mapFromParent(QPoint(300, 200)));
  QTest::mouseRelease(sizer, Qt::LeftButton, {}, sizer->mapFromParent(QPoint(300, 200)));
  EXPECT_EQ(sizer->geometry(), QRect(QPoint(94, 94), QPoint(303, 203)));
}

TEST_F(SizerTest, OtherButtonsNeitherMoveNorResize) {
  WidgetSizer* sizer = Open();
  Hover(sizer, {30, 3});
  QTest::mousePress(sizer, Qt::RightButton, {}, QPoint(30, 3));
  QTest::mouseMove(sizer, QPoint(60, 40));
  QTest::mouseRelease(sizer, Qt::RightButton, {}, QPoint(60, 40));
  EXPECT_EQ(sizer->geometry(), QRect(94, 94, 132, 52));
}

TEST_F(SizerTest, PaintsBlueBorderWhiteBarsAndHatching) {
  WidgetSizer* sizer = Open();
  const QImage image = sizer->grab().toImage();
  ASSERT_EQ(image.size(), QSize(132, 52));
  const QRgb blue = qRgb(0, 0, 255), white = qRgb(255, 255, 255);
  auto px = [&](int x, int y) { return image.pixel(x, y) | 0xFF000000u; };
  EXPECT_EQ(px(0, 0), blue) << "top-left handle";
  EXPECT_EQ(px(5, 5), blue);
  EXPECT_EQ(px(65, 3), blue) << "top-middle handle";
  EXPECT_EQ(px(131, 51), blue) << "bottom-right handle";
  EXPECT_EQ(px(2, 26), blue) << "middle-left handle";
  // Top bar: white, hatched at (k, 2) and (k - 2, 4) for k = 6, 10, ...
  EXPECT_EQ(px(21, 2), white);
  EXPECT_EQ(px(21, 0), white);
  EXPECT_EQ(px(22, 2), blue);
  EXPECT_EQ(px(20, 4), blue);
  EXPECT_EQ(px(22, 4), white);
  // Bottom bar at b - 2 and b - 4, left and right bars likewise.
  EXPECT_EQ(px(22, 50), blue);
  EXPECT_EQ(px(20, 48), blue);
  EXPECT_EQ(px(23, 50), white);
  EXPECT_EQ(px(2, 10), blue);
  EXPECT_EQ(px(4, 8), blue);
  EXPECT_EQ(px(3, 10), white);
  EXPECT_EQ(px(130, 14), blue);
  EXPECT_EQ(px(128, 12), blue);
  EXPECT_EQ(px(131, 14), white);
}

TEST_F(SizerTest, SlotTogglesAndClosesOnce) {
  slot_.Toggle(owner_);
  ASSERT_TRUE(slot_.IsShown());
  EXPECT_EQ(host_.findChildren<WidgetSizer*>().size(), 1);
  slot_.Open(owner_);
  EXPECT_EQ(host_.findChildren<WidgetSizer*>().size(), 1) << "one sizer at a time";
  slot_.Toggle(owner_);
  EXPECT_FALSE(slot_.IsShown());
  EXPECT_TRUE(host_.findChildren<WidgetSizer*>().isEmpty());
  slot_.Close();  // CloseSizer with none shown

  // The host's window may delete the sizer before its owner does.
  slot_.Open(owner_);
  delete slot_.Get();
  EXPECT_FALSE(slot_.IsShown());
  slot_.Close();

  {
    SizerSlot scoped;
    scoped.Open(owner_);
    EXPECT_EQ(host_.findChildren<WidgetSizer*>().size(), 1);
  }
  EXPECT_TRUE(host_.findChildren<WidgetSizer*>().isEmpty()) << "the owner's slot deletes it";

  QWidget topLevel;
  SizerSlot orphan;
  orphan.Open(&topLevel);
  EXPECT_FALSE(orphan.IsShown()) << "no parent window to put it in";
}

TEST_F(SizerTest, OutlivingItsOwnerIsHarmless) {
  WidgetSizer* sizer = Open();
  delete owner_;
  owner_ = nullptr;
  EXPECT_EQ(sizer->Owner(), nullptr);
  Drag(sizer, {30, 3}, {200, 150});
  EXPECT_EQ(sizer->pos(), QPoint(170, 147));
}

}  // namespace
}  // namespace quarn::widgets
