// quarn-panel's window in this process on a real quarn-engine: whatever
// takes the keyboard away ends the keyboard's jog with the stop request
// written in that event's handler (the window deactivated, the application
// deactivated, a dialog opening, the window closing), and nothing of the
// key restarts it; the home keys and their refusals; a read-out's menu,
// its touch-off and the offset sets.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>

#include "control/host_access.h"
#include "engine/engine_block.h"
#include "hosts/panel/panel_window.h"
#include "hosts/panel/touch_off_dlg.h"
#include "hosts/shared/quarnocx_calls.h"
#include "platform/ui/control_id.h"
#include "platform/ui/prompt.h"
#include "tests/support/engine_process.h"
#include "tests/support/programs.h"
#include "tests/support/qt_app.h"
#include "tests/support/sandbox.h"
#include "tests/support/wait_for.h"

namespace quarn::panel {
namespace {

namespace eb = engine;

// Installs itself as the prompt handler for its own lifetime. Modal() returns IDCANCEL without
// running the dialog, so a test that opens one gets control back at once instead of hanging in a
// nested event loop.
class Silent : public ui::PromptHandler {
 public:
  Silent() { ui::SetPromptHandler(this); }
  ~Silent() override { ui::SetPromptHandler(nullptr); }
  int Message(const QString&, const QString&, int) override { return ui::IDOK; }
  std::optional<QString> File(const ui::FileDialogRequest&) override { return std::nullopt; }
  int Modal(QDialog&) override { return ui::IDCANCEL; }
};

// Drives the window with synthetic events and judges the result by the bytes of the engine block,
// not by the screen. The window writes a jog's stop request; the engine, a separate process,
// clears the active byte some time later, so the first can be asserted at once and the second has
// to be waited for.
class PanelWindowJogs : public ::testing::Test {
 protected:
  void SetUp() override {
    test::App();
    ASSERT_FALSE(test::Box().empty()) << "run through tests/isolated.sh";
    ASSERT_TRUE(test::RegisterModule());
    // The preferences are on disk before the engine and the window exist, so neither can start
    // from an unconfigured store. X and Y are switched on here because the tests jog and home
    // these two axes.
    const QString conf = qEnvironmentVariable("XDG_CONFIG_HOME") + "/Quarn";
    ASSERT_TRUE(QDir().mkpath(conf));
    QFile f(conf + "/Quarnocx.conf");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[Preferences]\nConfigured=1\nXAxisOn=1\nYAxisOn=1\n");
    f.close();
    ASSERT_TRUE(engine_.Start());
    window_ = std::make_unique<PanelWindow>(QString::fromStdString(test::Box()) + "/panel.lay");
    ASSERT_TRUE(window_->Created());
    filter_ = std::make_unique<PanelKeyFilter>(*window_);
    // An event filter on the application object sees an event before its receiver does. That
    // covers keys sent with sendEvent() too, so Key() takes the same way through the filter as a
    // real key.
    qApp->installEventFilter(filter_.get());
    window_->resize(640, 480);
    window_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
    QApplication::setActiveWindow(window_.get());
    window_->Start();
    auto access =
        automation::ComPtr<automation::IUnknown>(window_->Control().Control()).As<control::IQuarnocxHostAccess>();
    ASSERT_TRUE(access);
    // A bare pointer that owns nothing. The interface it came from is released when SetUp()
    // returns, and the tests read the block only while window_ still holds the window.
    block_ = access->EngineBlockData();
    // One F1 stroke takes the engine out of the e-stop it begins in. F1 toggles:
    // ARefusedHomeSaysWhy presses it again to latch the stop.
    Key(QEvent::KeyPress, Qt::Key_F1);
    Key(QEvent::KeyRelease, Qt::Key_F1);
    ASSERT_FALSE(Block().Emergency()) << "released from the main window";
  }
  // The filter was built on *window_, so it leaves the application before the window goes;
  // otherwise the events of the destruction would still pass through it. The test for null covers
  // a SetUp() that failed before the filter was made. The engine process outlives the window, as
  // engine_ is destroyed later with the fixture.
  void TearDown() override {
    if (filter_) qApp->removeEventFilter(filter_.get());
    window_.reset();
  }

  eb::EngineBlock Block() const { return eb::EngineBlock(block_); }
  // Jog byte of axis 0: 1 from the key press until the engine has ended the jog, so after a stop
  // it needs WaitFor().
  uint8_t Active() const { return Block().Byte(eb::AxisField(0, eb::axis::kJogActive)); }
  // The stop request for axis 0, written by the window's side. It reads 0 again once a new jog has
  // begun, which the rows of the first test rely on.
  uint8_t Stop() const { return Block().Byte(eb::AxisField(0, eb::axis::kJogStop)); }
  // sendEvent() returns after the filter and the handlers have run, so what they wrote to the
  // block can be checked on the next line. Without a focus widget the key goes to the window's
  // area.
  void Key(QEvent::Type type, Qt::Key key, bool repeat = false, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QKeyEvent e(type, key, modifiers, QString(), repeat);
    QWidget* to = QApplication::focusWidget() ? QApplication::focusWidget() : &window_->Area();
    QApplication::sendEvent(to, &e);
  }

  Silent silent_;
  test::EngineProcess engine_;
  std::unique_ptr<PanelWindow> window_;
  std::unique_ptr<PanelKeyFilter> filter_;
  uint8_t* block_ = nullptr;
};

// Each row starts a jog with the Right key, lets one event take the keyboard away and reads the
// stop byte straight afterwards. A stop written later, from a timer for instance, would fail the
// rows that run no event loop.
TEST_F(PanelWindowJogs, WhatTakesTheKeyboardAwayStopsTheKeyboardJogInItsHandler) {
  const struct {
    const char* label;
    std::function<void()> event;
  } rows[] = {
      {"the window deactivated",
       [this] {
         // Sent directly, so the row does not depend on a window manager moving the activation.
         QEvent e(QEvent::WindowDeactivate);
         QApplication::sendEvent(window_.get(), &e);
       }},
      {"the application deactivated",
       [] {
         QEvent e(QEvent::ApplicationDeactivate);
         QApplication::sendEvent(qApp, &e);
       }},
      {"a dialog of the control", [this] { hosts::calls::AboutBox(window_->Control().Dispatch()); }},
      {"Escape", [this] { Key(QEvent::KeyPress, Qt::Key_Escape); }},
      {"a menu opened",
       [this] {
         auto* menu = new QMenu(window_.get());
         // The menu frees itself on closing, so the row leaves no child behind on the window for
         // the rows after it.
         menu->setAttribute(Qt::WA_DeleteOnClose);
         menu->addAction(QStringLiteral("item"));
         menu->popup(window_->mapToGlobal(QPoint(50, 50)));
         // popup() returns at once; the wait runs the event loop while the menu is open. In this
         // row the stop byte is therefore read after those 50 ms and not directly after the
         // opening.
         QTest::qWait(50);
         menu->close();
       }},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.label);
    QApplication::setActiveWindow(window_.get());
    // The engine must have ended the previous row's jog, or the press below would not prove that a
    // new one started.
    ASSERT_TRUE(test::WaitFor([&] { return Active() == 0; }));
    Key(QEvent::KeyPress, Qt::Key_Right);
    ASSERT_EQ(Active(), 1);
    // With the request at 0 before the event, the 1 read after it can only come from the event.
    ASSERT_EQ(Stop(), 0);
    row.event();
    EXPECT_EQ(Stop(), 1) << "written in the handler";
    ASSERT_TRUE(test::WaitFor([&] { return Active() == 0; }));
    // The key's own repeat and release restart nothing.
    Key(QEvent::KeyPress, Qt::Key_Right, /*repeat=*/true);
    Key(QEvent::KeyRelease, Qt::Key_Right);
    EXPECT_EQ(Active(), 0);
  }
}

TEST_F(PanelWindowJogs, WhileAMenuIsOpenTheArrowsWalkItAndJogNothing) {
  // On the stack although it has a parent: it is destroyed at the end of the test body, before
  // TearDown() deletes the window, so the parent does not delete it a second time.
  QMenu menu(window_.get());
  menu.addAction(QStringLiteral("first"));
  menu.addAction(QStringLiteral("second"));
  menu.popup(window_->mapToGlobal(QPoint(50, 50)));
  // Until Qt names the menu as the active popup, the arrows would still belong to the machine and
  // start a jog.
  ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activePopupWidget() == &menu; }));
  for (const Qt::Key key : {Qt::Key_Down, Qt::Key_Up, Qt::Key_Right, Qt::Key_Left}) {
    Key(QEvent::KeyPress, key);
    Key(QEvent::KeyRelease, key);
  }
  EXPECT_EQ(Active(), 0);
  EXPECT_EQ(Block().Byte(eb::AxisField(1, eb::axis::kJogActive)), 0);
  // The positions catch what the active bytes can't: a short jog that had already ended would read
  // 0 there but could have moved the axis.
  EXPECT_EQ(Block().AxisPosition(0), 0);
  EXPECT_EQ(Block().AxisPosition(1), 0);
  menu.close();
  // Closed, the keys are the machine's again.
  Key(QEvent::KeyPress, Qt::Key_Right);
  EXPECT_EQ(Active(), 1);
  Key(QEvent::KeyRelease, Qt::Key_Right);
  EXPECT_EQ(Stop(), 1);
}

TEST_F(PanelWindowJogs, ClosingTheWindowStopsARunningJogFirst) {
  Key(QEvent::KeyPress, Qt::Key_Up);
  ASSERT_EQ(Block().Byte(eb::AxisField(1, eb::axis::kJogActive)), 1);
  // close() delivers the close event before it returns, and window_ still owns the window
  // afterwards, so the block can be read on the next line.
  window_->close();
  EXPECT_EQ(Block().Byte(eb::AxisField(1, eb::axis::kJogStop)), 1);
}

// Records what the window tells the operator and answers its dialogs.
class Answers : public ui::PromptHandler {
 public:
  // Being installed last, it replaces the fixture's Silent for the rest of the test body.
  Answers() { ui::SetPromptHandler(this); }
  ~Answers() override { ui::SetPromptHandler(nullptr); }
  int Message(const QString& text, const QString&, int) override {
    messages.push_back(text.toStdString());
    return ui::IDOK;
  }
  std::optional<QString> File(const ui::FileDialogRequest&) override { return std::nullopt; }
  int Modal(QDialog& dialog) override {
    // The caption is recorded before the callback runs, so a dialog counts as opened whatever the
    // answer is. With no callback set, the answer is IDCANCEL and the dialog is never run.
    dialogs.push_back(dialog.windowTitle().toStdString());
    return modal ? modal(dialog) : ui::IDCANCEL;
  }

  std::vector<std::string> messages;
  std::vector<std::string> dialogs;  // captions
  std::function<int(QDialog&)> modal;
};

class PanelWindowMachine : public PanelWindowJogs {
 protected:
  static constexpr Qt::KeyboardModifiers kCtrlShift = Qt::ControlModifier | Qt::ShiftModifier;

  void TearDown() override {
    // Gives up the panel interface while the control still exists; the base class then destroys
    // the window that holds it.
    panel_ = nullptr;
    PanelWindowJogs::TearDown();
  }
  automation::IDispatch* Panel() {
    // Queried on first use and kept, so repeated calls share one reference. If the query fails the
    // result is null.
    if (!panel_) window_->Control().Control()->QueryInterface(hosts::kIidQuarnocxPanel, panel_.Out());
    return panel_.Get();
  }
  bool Homed(int axis) { return Block().Byte(eb::AxisExtField(axis, eb::ext::kHomed)) == 1; }
  // The repeat flag applies to the down stroke alone. Note that modifiers come before repeat here,
  // the other way round than in Key().
  void Press(Qt::Key key, Qt::KeyboardModifiers modifiers, bool repeat = false) {
    Key(QEvent::KeyPress, key, repeat, modifiers);
    Key(QEvent::KeyRelease, key, false, modifiers);
  }
  bool StatusHas(const char* text) const { return window_->StatusText().contains(QString::fromLatin1(text)); }
  // The item of the menu bar, "Machine/Offset set/3", titles without & marks.
  QAction* Item(const QStringList& path) {
    QList<QAction*> actions = window_->menuBar()->actions();
    QAction* found = nullptr;
    for (const QString& name : path) {
      found = nullptr;
      for (QAction* a : actions)
        if (a->text().remove(u'&') == name) found = a;
      if (!found) return nullptr;
      // An item without a submenu leaves an empty list, so a path that goes on below it ends in
      // null.
      actions = found->menu() ? found->menu()->actions() : QList<QAction*>();
    }
    return found;
  }
  // The window of the first read-out of `source`, and what it shows.
  QWidget* ReadOut(int source, std::string* text = nullptr) {
    auto access =
        automation::ComPtr<automation::IUnknown>(window_->Control().Control()).As<control::IQuarnocxHostAccess>();
    for (int i = 0; i < access->WidgetCount(); ++i) {
      std::string kind, state;
      QWidget* w = nullptr;
      if (!access->DescribeWidget(i, &kind, &w, &state) || kind != "DRO") continue;
      // The blank after the number keeps source 1 from matching a state that begins with
      // "source=10 ".
      if (state.find("source=" + std::to_string(source) + " ") != 0) continue;
      // text="..." ends the state.
      const size_t from = state.find("text=\"") + 6;
      // Cuts the value out of its quotes. For text="  10.0000" at the start of a string, from is 6
      // and the size 16, so 16 - 6 - 1 = 9 characters remain and the closing quote is dropped.
      if (text && from < state.size()) *text = state.substr(from, state.size() - from - 1);
      return w;
    }
    return nullptr;
  }
  std::string Shown(int source) {
    std::string text;
    ReadOut(source, &text);
    return text;
  }
  // A right click on the read-out's digits; the menu it opened.
  QMenu* RightClick(QWidget* readOut) {
    const QPoint centre = readOut->rect().center();
    // A real click lands on the innermost widget, so the event goes to the child under the centre
    // if there is one, with the point mapped into its coordinates.
    QWidget* target = readOut->childAt(centre) ? readOut->childAt(centre) : readOut;
    const QPoint at = target->mapFrom(readOut, centre);
    QMouseEvent press(QEvent::MouseButtonPress, at, target->mapToGlobal(at), Qt::RightButton, Qt::RightButton,
                      Qt::NoModifier);
    QApplication::sendEvent(target, &press);
    // Null if the click opened no menu. The menu has to be opened without blocking, as sendEvent()
    // must return before this line can look for it.
    return qobject_cast<QMenu*>(QApplication::activePopupWidget());
  }
  static QAction* MenuItem(QMenu* menu, const char* text) {
    for (QAction* a : menu->actions())
      if (a->text().remove(u'&') == QString::fromLatin1(text)) return a;
    return nullptr;
  }

  automation::ComPtr<automation::IDispatch> panel_;
};

TEST_F(PanelWindowMachine, AHomeKeyHomesOnAFreshPressFromTheMainWindowOnly) {
  Answers answers;
  ASSERT_TRUE(hosts::calls::AxisEnabled(Panel(), 0));
  ASSERT_TRUE(QTest::qWaitFor([&] { return StatusHas("not homed"); }));
  // Under a dialog the key is the dialog's; repeated or without Ctrl it is
  // nobody's. X has no home input: a home would end at once where it stands.
  answers.modal = [&](QDialog& dialog) {
    // The timer fires inside the loop that exec() runs below, so the key arrives while the dialog
    // is up. reject() then ends that loop.
    QTimer::singleShot(0, &dialog, [&] {
      Press(Qt::Key_X, kCtrlShift);
      dialog.reject();
    });
    return dialog.exec() == QDialog::Accepted ? ui::IDOK : ui::IDCANCEL;
  };
  hosts::calls::AboutBox(window_->Control().Dispatch());
  ASSERT_EQ(answers.dialogs.size(), 1u);
  Press(Qt::Key_X, kCtrlShift, /*repeat=*/true);
  Press(Qt::Key_X, Qt::ShiftModifier);
  Press(Qt::Key_H, kCtrlShift | Qt::AltModifier);
  // Homing is the engine's work and takes effect later; without the wait, the checks below would
  // pass even if a key had started a home.
  QTest::qWait(300);
  for (int a = 0; a < 6; ++a) EXPECT_FALSE(Homed(a)) << a;

  Press(Qt::Key_X, kCtrlShift);
  ASSERT_TRUE(QTest::qWaitFor([&] { return Homed(0); }));
  EXPECT_FALSE(Homed(1));
  QTest::qWait(200);
  EXPECT_TRUE(StatusHas("not homed")) << "Y is enabled and not homed";
  Press(Qt::Key_H, kCtrlShift);
  ASSERT_TRUE(QTest::qWaitFor([&] {
    for (int16_t a = 0; a < 6; ++a)
      if (hosts::calls::AxisEnabled(Panel(), a) && !Homed(a)) return false;
    return true;
  }));
  EXPECT_TRUE(QTest::qWaitFor([&] { return !StatusHas("not homed"); })) << window_->StatusText().toStdString();
  EXPECT_EQ(answers.messages, std::vector<std::string>{});
}

TEST_F(PanelWindowMachine, ARefusedHomeSaysWhy) {
  Answers answers;
  const struct {
    const char* label;
    std::function<void()> home;
  } rows[] = {
      {"Ctrl+Shift+X", [this] { Press(Qt::Key_X, kCtrlShift); }},
      {"Machine > Home All",
       [this] {
         Item({"Machine", "Home All"})->trigger();
       }},
  };
  Press(Qt::Key_F1, Qt::NoModifier);
  ASSERT_TRUE(Block().Emergency());
  for (const auto& row : rows) {
    SCOPED_TRACE(row.label);
    // Each row must produce exactly one message of its own, and the last row's stays for the full
    // comparison after the loop.
    answers.messages.clear();
    row.home();
    ASSERT_EQ(answers.messages.size(), 1u);
    // The text before " refused" differs with the way the home was asked for, so only the rest is
    // compared here.
    EXPECT_EQ(answers.messages[0].substr(answers.messages[0].find(" refused")), " refused: the e-stop is latched");
  }
  EXPECT_EQ(answers.messages[0], "Home All refused: the e-stop is latched");
  EXPECT_FALSE(Homed(0));
}

TEST_F(PanelWindowMachine, TouchOffFromTheReadOutsMenuAndEachOffsetSetKeepsItsOwn) {
  Answers answers;
  // X 1 mm off where it started, by one step move of increment 2.
  Press(Qt::Key_2, Qt::NoModifier);
  Key(QEvent::KeyPress, Qt::Key_Right);
  Key(QEvent::KeyRelease, Qt::Key_Right);
  Press(Qt::Key_1, Qt::NoModifier);
  QWidget* x = ReadOut(0);
  ASSERT_NE(x, nullptr);
  // The text is padded to nine characters, so the leading blanks are part of the comparison.
  ASSERT_TRUE(QTest::qWaitFor([&] { return Shown(0) == "   1.0000"; })) << Shown(0);

  QMenu* menu = RightClick(x);
  ASSERT_NE(menu, nullptr) << "the read-out's menu, not its options dialog";
  EXPECT_TRUE(answers.dialogs.empty());
  // A value the read-out does not show, so the check below fails if the callback never ran or
  // found no entry field.
  double started = -1;
  answers.modal = [&](QDialog& dialog) {
    auto* value = ui::FindControl<QDoubleSpinBox>(&dialog, TouchOffDlg::kIdValue);
    if (!value) return ui::IDCANCEL;
    started = value->value();
    value->setValue(10);
    return ui::IDOK;
  };
  // trigger() runs the dialog's callback before it returns, so caption and start value can be
  // checked without waiting; the read-out follows later and is polled.
  MenuItem(menu, "Touch off...")->trigger();
  EXPECT_EQ(answers.dialogs, std::vector<std::string>{"Touch off"});
  EXPECT_EQ(started, 1.0) << "the entry starts at what the read-out shows";
  EXPECT_TRUE(QTest::qWaitFor([&] { return Shown(0) == "  10.0000"; })) << Shown(0);
  EXPECT_TRUE(answers.messages.empty());

  // Set 3 holds nothing for X: the machine position; set 1 its touch-off.
  const struct {
    // Set 3 comes first on purpose: going back to set 1 then shows that its touch-off survived the
    // change, 10.0000 for the same machine position that set 3 shows as 1.0000.
    int set;
    const char* shown;
  } sets[] = {{3, "   1.0000"}, {1, "  10.0000"}};
  for (const auto& row : sets) {
    SCOPED_TRACE(row.set);
    QAction* item = Item({"Machine", "Offset set", QString::number(row.set)});
    ASSERT_NE(item, nullptr);
    item->trigger();
    EXPECT_EQ(hosts::calls::ActiveOffsetSet(Panel()), row.set);
    EXPECT_TRUE(item->isChecked());
    EXPECT_TRUE(StatusHas(("Offset set " + std::to_string(row.set)).c_str())) << window_->StatusText().toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return Shown(0) == row.shown; })) << Shown(0);
  }

  // The read-out's own dialog is still one right click and an item away.
  answers.modal = nullptr;
  menu = RightClick(x);
  ASSERT_NE(menu, nullptr);
  MenuItem(menu, "Read-out options...")->trigger();
  EXPECT_EQ(answers.dialogs.back(), "DRO Display Options");
}

}  // namespace
}  // namespace quarn::panel
