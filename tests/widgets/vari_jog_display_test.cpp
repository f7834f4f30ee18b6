// The jog pad on the offscreen platform: the drag, the start rule on the
// block, the border band and sizer, locking, hot keys and the picture.
#include "widgets/vari_jog_display.h"

#include <deque>
#include <functional>
#include <memory>
#include <string>

#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>

#include "platform/ui/control_id.h"
#include "tests/widgets/jog_fixture.h"
#include "widgets/hot_key_dlg.h"
#include "widgets/jog_options_dlg.h"

namespace quarn::test {
namespace {

namespace ax = engine::axis;
using widgets::HotKeyDlg;
using widgets::JogOptionsDlg;

// X: 1000 steps, velocity 2, acceleration 4; Y: 781 steps (the tuning defaults).
constexpr int32_t kXSpeed = 512000, kXAccel = 40, kYSpeed = 399872, kYAccel = 31;

TEST_F(JogFixture, ADragStartsBothAxesFollowsThePointerAndTheReleaseStopsBoth) {
  Block().SetByte(engine::AxisField(0, ax::kJogStop), 1);
  Press(90, 80);  // lower right: dx 30 (0.5), dy 30 (0.6)
  EXPECT_TRUE(pad_->Dragging());
  EXPECT_EQ(pad_->QuadrantBox(), (widgets::JogBox{120, 100, 60, 50}));
  EXPECT_EQ(I32(0, ax::kJogDir), 1);
  EXPECT_EQ(I32(0, ax::kJogSpeed), kXSpeed / 2);
  EXPECT_EQ(I32(0, ax::kJogTarget), kXSpeed);
  EXPECT_EQ(I32(0, ax::kJogAccel), kXAccel);
  EXPECT_EQ(Byte(0, ax::kJogStop), 0);
  EXPECT_EQ(Byte(0, ax::kJogActive), 1);
  EXPECT_EQ(I32(1, ax::kJogDir), 1);
  EXPECT_EQ(I32(1, ax::kJogSpeed), int32_t(kYSpeed * 0.6));
  EXPECT_EQ(I32(1, ax::kJogAccel), kYAccel);
  EXPECT_EQ(Byte(1, ax::kJogActive), 1);

  // Past the far corner and back across the centre: confined, never reversed.
  Move(500, 400);
  EXPECT_EQ(I32(0, ax::kJogSpeed), kXSpeed);
  EXPECT_EQ(I32(1, ax::kJogSpeed), kYSpeed);
  Move(-100, -100);
  EXPECT_EQ(pad_->Dx(), 0);
  EXPECT_EQ(I32(0, ax::kJogSpeed), 0);
  EXPECT_EQ(I32(0, ax::kJogDir), 1);
  // A drag move writes the speed whatever jog active says.
  ClearActive(0);
  Move(75, 60);
  EXPECT_EQ(I32(0, ax::kJogSpeed), kXSpeed / 4);
  EXPECT_EQ(Byte(0, ax::kJogActive), 0);

  Release(75, 60);
  EXPECT_FALSE(pad_->Dragging());
  EXPECT_EQ(pad_->Dx(), 0);
  EXPECT_EQ(pad_->HorizontalFraction(), 0.0);
  EXPECT_EQ(Byte(0, ax::kJogStop), 1);
  EXPECT_EQ(Byte(1, ax::kJogStop), 1);
  // After the release, moves do nothing.
  Move(100, 90);
  EXPECT_EQ(I32(0, ax::kJogSpeed), kXSpeed / 4);
}

TEST_F(JogFixture, PressesOnTheCentreLineAndInTheDeadZone) {
  Press(60, 80);  // x == cx
  EXPECT_EQ(I32(0, ax::kJogDir), 0);
  EXPECT_EQ(I32(0, ax::kJogSpeed), 0);
  EXPECT_EQ(Byte(0, ax::kJogActive), 1);
  EXPECT_EQ(pad_->QuadrantBox().left, 60);
  EXPECT_EQ(pad_->QuadrantBox().right, 120);
  Release(60, 80);
  ClearActive(0);
  ClearActive(1);
  Block().SetByte(engine::AxisField(0, ax::kJogStop), 0);
  Block().SetByte(engine::AxisField(1, ax::kJogStop), 0);

  Press(63, 47);  // 3 pixels off in both: nothing starts
  EXPECT_FALSE(pad_->Dragging());
  EXPECT_EQ(Byte(0, ax::kJogActive), 0);
  EXPECT_EQ(Byte(1, ax::kJogActive), 0);
  EXPECT_TRUE(pad_->hasFocus());
  Release(63, 47);  // still stops both
  EXPECT_EQ(Byte(0, ax::kJogStop), 1);
  EXPECT_EQ(Byte(1, ax::kJogStop), 1);
}

TEST_F(JogFixture, OneAxisForBothDirectionsStartsOnceAndTakesBothSpeeds) {
  pad_->SetAxes(0, 0);
  Press(90, 60);  // dx 30 (0.5), dy 10 (0.2)
  EXPECT_EQ(I32(0, ax::kJogSpeed), kXSpeed / 2) << "the vertical start was skipped: the axis is active";
  EXPECT_EQ(I32(0, ax::kJogAccel), kXAccel);
  Move(90, 70);  // dy 20 (0.4): horizontal first, then vertical, to the one axis
  EXPECT_EQ(I32(0, ax::kJogSpeed), int32_t(kXSpeed * 0.4));
}

TEST_F(JogFixture, AxesOutsideXToCJogNothing) {
  pad_->SetAxes(6, -1);
  EXPECT_EQ(pad_->HorizontalMouseSpeed(), 0);
  const auto before = block_;
  Press(90, 80);
  Move(100, 90);
  Release(100, 90);
  EXPECT_EQ(block_, before);
}

TEST_F(JogFixture, TheBorderBandTogglesTheSizerOfAnUnlockedPadOnly) {
  Press(2, 50);
  EXPECT_NE(pad_->Sizer(), nullptr);
  Release(2, 50);
  Press(2, 50);
  EXPECT_EQ(pad_->Sizer(), nullptr);
  Release(2, 50);

  pad_->SetLocked(1);
  pad_->clearFocus();
  Press(2, 50);
  EXPECT_EQ(pad_->Sizer(), nullptr);
  EXPECT_TRUE(pad_->hasFocus()) << "the press still takes the focus";
  Release(2, 50);
  Press(90, 80);  // jogging still works when locked
  EXPECT_EQ(Byte(0, ax::kJogActive), 1);
  Release(90, 80);
  Press(90, 80, Qt::RightButton);
  EXPECT_EQ(prompts_.modalRuns, 0) << "a locked pad opens no dialog";
}

// Keys as the platform delivers them to the focused pad; true when the
// host (the pad's parent) saw the key, that is the pad did not consume it.
class KeySpy : public QObject {
 public:
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease) ++seen;
    return false;
  }
  int seen = 0;
};

void Key(QWidget* w, QEvent::Type type, Qt::Key key, bool autoRepeat = false) {
  QKeyEvent e(type, key, Qt::NoModifier, QString(), autoRepeat);
  QApplication::sendEvent(w, &e);
}

// Runs the pad's dialog: captures `keys` (button id, key) and closes it
// with OK when `ok`, else with its close box.
void WorkDialog(ModalScript& prompts, const std::vector<std::pair<int, Qt::Key>>& keys, bool ok,
                const std::function<void(QDialog&)>& more = {}) {
  auto pending = std::make_shared<std::deque<Qt::Key>>();
  prompts.onModal = [keys, ok, more, pending](QDialog& d) {
    if (d.windowTitle() == HotKeyDlg::kCaption) {
      if (pending->empty()) return;  // closed with its close box
      const Qt::Key key = pending->front();
      pending->pop_front();
      QTest::keyPress(ui::FindControl<QLineEdit>(&d, HotKeyDlg::kIdEdit), key);
      QTRY_VERIFY(!d.isVisible());
      return;
    }
    for (auto [id, key] : keys) {
      pending->push_back(key);
      ui::FindControl<QAbstractButton>(&d, id)->click();
    }
    if (more) more(d);
    if (ok) ui::FindControl<QAbstractButton>(&d, JogOptionsDlg::kIdOk)->click();
  };
}

TEST_F(JogFixture, HotKeysActOnlyOnceTheDialogHasBeenClosed) {
  KeySpy spy;
  host_.installEventFilter(&spy);
  pad_->setFocus();
  Key(pad_.get(), QEvent::KeyPress, Qt::Key_Up);
  EXPECT_EQ(spy.seen, 1) << "before the dialog keys take their usual way";
  EXPECT_EQ(Byte(0, ax::kJogActive), 0);

  WorkDialog(prompts_, {{JogOptionsDlg::kIdHorizontalPlus, Qt::Key_Up}, {JogOptionsDlg::kIdVerticalMinus, Qt::Key_Up}},
             /*ok=*/true);
  Press(90, 80, Qt::RightButton);
  EXPECT_TRUE(pad_->HotKeysSet());
  EXPECT_EQ(pad_->Keys(), (widgets::HotKeys{0x26, 0, 0, 0x26}));

  spy.seen = 0;
  Key(pad_.get(), QEvent::KeyPress, Qt::Key_Up);  // in two slots: the first wins
  EXPECT_EQ(Byte(0, ax::kJogActive), 1);
  EXPECT_EQ(I32(0, ax::kJogDir), 1);
  EXPECT_EQ(I32(0, ax::kJogSpeed), kXSpeed);
  EXPECT_EQ(I32(0, ax::kJogTarget), kXSpeed);
  EXPECT_EQ(I32(0, ax::kJogAccel), kXAccel);
  EXPECT_EQ(Byte(1, ax::kJogActive), 0);
  // An auto-repeated key's release between its presses is not the release.
  Key(pad_.get(), QEvent::KeyRelease, Qt::Key_Up, /*autoRepeat=*/true);
  EXPECT_EQ(Byte(0, ax::kJogStop), 0);
  Key(pad_.get(), QEvent::KeyRelease, Qt::Key_Up);
  EXPECT_EQ(Byte(0, ax::kJogStop), 1);
  Key(pad_.get(), QEvent::KeyPress, Qt::Key_B);  // matched or not, consumed
  Key(pad_.get(), QEvent::KeyRelease, Qt::Key_B);
  EXPECT_EQ(spy.seen, 0);
}

TEST_F(JogFixture, TheDialogsCloseBoxKeepsAxesAndFlagsButTheCapturedKeys) {
  pad_->SetKeys({0x41, 0x42, 0x43, 0x44});
  WorkDialog(prompts_, {{JogOptionsDlg::kIdHorizontalMinus, Qt::Key_F5}}, /*ok=*/false, [](QDialog& d) {
    ui::FindControl<QAbstractButton>(&d, JogOptionsDlg::kHorizontalIds[2])->click();
    ui::FindControl<QAbstractButton>(&d, JogOptionsDlg::kIdLock)->click();
    ui::FindControl<QAbstractButton>(&d, JogOptionsDlg::kIdDelete)->click();
  });
  Press(90, 80, Qt::RightButton);
  EXPECT_EQ(prompts_.modalRuns, 2);
  EXPECT_EQ(pad_->HorizontalAxis(), 0);
  EXPECT_EQ(pad_->VerticalAxis(), 1);
  EXPECT_EQ(pad_->Locked(), 0);
  EXPECT_EQ(pad_->DeleteRequested(), 0);
  EXPECT_EQ(pad_->Keys(), (widgets::HotKeys{0x41, 0x74, 0x43, 0x44}));
  EXPECT_TRUE(pad_->HotKeysSet());

  // With OK: the new axis, its speeds, lock and delete.
  WorkDialog(prompts_, {}, /*ok=*/true, [](QDialog& d) {
    ui::FindControl<QAbstractButton>(&d, JogOptionsDlg::kVerticalIds[3])->click();
    ui::FindControl<QAbstractButton>(&d, JogOptionsDlg::kIdLock)->click();
  });
  Press(90, 80, Qt::RightButton);
  EXPECT_EQ(pad_->VerticalAxis(), 3);
  EXPECT_EQ(pad_->VerticalMouseSpeed(), 282 * 2 * 256);
  EXPECT_EQ(pad_->Locked(), 1);
}

TEST_F(JogFixture, TheHotKeyDialogsCloseBoxClearsThatKey) {
  pad_->SetKeys({0x41, 0x42, 0x43, 0x44});
  // The hot-key dialog is closed without a key.
  WorkDialog(prompts_, {}, /*ok=*/false,
             [](QDialog& d) { ui::FindControl<QAbstractButton>(&d, JogOptionsDlg::kIdVerticalPlus)->click(); });
  Press(90, 80, Qt::RightButton);
  EXPECT_EQ(pad_->Keys(), (widgets::HotKeys{0x41, 0x42, 0, 0x44}));
}

QRgb PixelAt(QWidget& w, int x, int y) { return w.grab().toImage().pixel(JogClientPoint(x, y)); }

TEST_F(JogFixture, TheFrameShowsFocusAndLockAndTheQuadrantShowsWhileDragging) {
  QWidget other(&host_);
  other.setFocusPolicy(Qt::StrongFocus);
  other.setGeometry(300, 200, 20, 20);
  other.show();
  other.setFocus();
  QTRY_VERIFY(!pad_->HasFocusFlag());
  EXPECT_EQ(PixelAt(*pad_, 1, 20), qRgb(255, 0, 0));
  EXPECT_EQ(PixelAt(*pad_, 60, 75), qRgb(255, 255, 255)) << "the crosshair";
  EXPECT_EQ(PixelAt(*pad_, 3, 3), qRgb(0, 0, 0)) << "the picture's black corner";

  Press(90, 80);
  EXPECT_EQ(PixelAt(*pad_, 1, 20), qRgb(0, 255, 0));
  EXPECT_EQ(PixelAt(*pad_, 60, 75), qRgb(0, 255, 255)) << "the quadrant box's left edge";
  EXPECT_EQ(PixelAt(*pad_, 75, 65), qRgb(0, 0, 255)) << "the deflection line";
  Release(90, 80);
  EXPECT_EQ(PixelAt(*pad_, 60, 75), qRgb(255, 255, 255));

  pad_->SetLocked(1);
  pad_->update();
  EXPECT_EQ(PixelAt(*pad_, 1, 20), qRgb(0, 0, 255));
}

// Every way the operator's hold can go away, for a drag and for a hot key:
// the pad's own jogs get their stop requests in the handler of that event,
// a drag is dropped, and nothing restarts once the engine has ended them.
TEST_F(JogFixture, EveryLossOfTheHoldEndsThePadsJogsAndNothingRestartsThem) {
  enum class Hold { Drag, HotKey };
  enum class Cause { FocusElsewhere, Hidden, WindowDeactivated, OptionsDialog, Destroyed, ControlWide };
  const struct {
    const char* label;
    Cause cause;
  } causes[] = {
      {"focus to another widget", Cause::FocusElsewhere},
      {"the pad hidden", Cause::Hidden},
      {"the window deactivated", Cause::WindowDeactivated},
      {"the options dialog opened, and it changes the axes", Cause::OptionsDialog},
      {"the pad destroyed", Cause::Destroyed},
      {"the control ends every jog", Cause::ControlWide},
  };
  QWidget other(&host_);
  other.setFocusPolicy(Qt::StrongFocus);
  other.setGeometry(300, 200, 20, 20);
  other.show();
  for (const Hold hold : {Hold::Drag, Hold::HotKey}) {
    for (const auto& c : causes) {
      SCOPED_TRACE(std::string(hold == Hold::Drag ? "drag, " : "hot key, ") + c.label);
      block_.fill(0);
      if (!pad_) {
        pad_ = std::make_unique<widgets::VariJogDisplay>(settings_);
        pad_->SetEngineBlock(block_.data());
        pad_->SetJogGate(&jogs_);
        pad_->ReadSpeedTables();
        ASSERT_TRUE(pad_->Create(&host_, kRect, 1300));
      }
      pad_->SetAxes(0, 1);
      pad_->show();
      QApplication::setActiveWindow(&host_);
      pad_->SetHotKeysSet(true);
      pad_->SetKeys({0x27, 0x25, 0x26, 0x28});  // Right, Left, Up, Down
      pad_->setFocus();
      QTRY_VERIFY(pad_->hasFocus());
      if (hold == Hold::Drag) {
        Press(90, 80);
        ASSERT_TRUE(pad_->Dragging());
      } else {
        Key(pad_.get(), QEvent::KeyPress, Qt::Key_Right);
      }
      ASSERT_EQ(Byte(0, ax::kJogActive), 1);
      ASSERT_EQ(jogs_.OwnerOf(0), pad_.get());
      const uint8_t yStop = hold == Hold::Drag ? 1 : 0;  // a hot key jogs X alone

      uint8_t stopAtOpening = 0;
      switch (c.cause) {
        case Cause::FocusElsewhere: other.setFocus(); break;
        case Cause::Hidden: pad_->hide(); break;
        case Cause::WindowDeactivated: QApplication::setActiveWindow(nullptr); break;
        case Cause::OptionsDialog:
          WorkDialog(prompts_, {}, /*ok=*/true, [&](QDialog& d) {
            stopAtOpening = Byte(0, ax::kJogStop);
            ui::FindControl<QAbstractButton>(&d, JogOptionsDlg::kHorizontalIds[2])->click();
          });
          Press(90, 80, Qt::RightButton);
          EXPECT_EQ(stopAtOpening, 1) << "stopped before the dialog opened";
          EXPECT_EQ(pad_->HorizontalAxis(), 2);
          EXPECT_EQ(Byte(2, ax::kJogActive), 0) << "the new axis never started";
          break;
        case Cause::Destroyed: pad_.reset(); break;
        case Cause::ControlWide: jogs_.EndAll(); break;
      }
      EXPECT_EQ(Byte(0, ax::kJogStop), 1);
      EXPECT_EQ(Byte(1, ax::kJogStop), yStop);
      EXPECT_EQ(jogs_.OwnerOf(0), nullptr);
      if (!pad_) continue;
      EXPECT_FALSE(pad_->Dragging());

      // The engine ends the jogs; the hold comes back but no new press does.
      ClearActive(0);
      ClearActive(1);
      pad_->SetAxes(0, 1);
      pad_->show();
      QApplication::setActiveWindow(&host_);
      pad_->setFocus();
      QTRY_VERIFY(pad_->hasFocus());
      Move(100, 90);
      Key(pad_.get(), QEvent::KeyPress, Qt::Key_Right, /*autoRepeat=*/true);
      EXPECT_EQ(Byte(0, ax::kJogActive), 0) << "an auto-repeated press starts nothing";
      EXPECT_EQ(Byte(1, ax::kJogActive), 0);
      Key(pad_.get(), QEvent::KeyRelease, Qt::Key_Right);
      if (hold == Hold::Drag) Release(100, 90);
      jogs_.Tick();
    }
  }
}

TEST_F(JogFixture, AnotherPadsLossOfFocusLeavesThisPadsJogAlone) {
  widgets::VariJogDisplay second(settings_);
  second.SetEngineBlock(block_.data());
  second.SetJogGate(&jogs_);
  second.ReadSpeedTables();
  ASSERT_TRUE(second.Create(&host_, QRect(200, 30, 124, 104), 1301));
  second.SetAxes(2, 3);
  second.setFocus();
  QTRY_VERIFY(second.hasFocus());
  Press(90, 80);  // takes the focus from the second pad
  ASSERT_FALSE(second.hasFocus());
  EXPECT_EQ(Byte(0, ax::kJogStop), 0);
  EXPECT_EQ(Byte(0, ax::kJogActive), 1);
  second.hide();
  EXPECT_EQ(Byte(0, ax::kJogStop), 0);
  EXPECT_EQ(Byte(2, ax::kJogStop), 0);
  Release(90, 80);
  EXPECT_EQ(Byte(0, ax::kJogStop), 1);
}

}  // namespace
}  // namespace quarn::test
