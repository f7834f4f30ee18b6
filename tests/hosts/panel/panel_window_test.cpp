// quarn-panel's window in this process on a real quarn-engine: whatever
// takes the keyboard away ends the keyboard's jog with the stop request
// written in that event's handler (the window deactivated, the application
// deactivated, a dialog opening, the window closing), and nothing of the
// key restarts it.
#include <functional>

#include <gtest/gtest.h>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QTest>

#include "control/host_access.h"
#include "engine/engine_block.h"
#include "hosts/panel/panel_window.h"
#include "hosts/shared/quarnocx_calls.h"
#include "platform/ui/prompt.h"
#include "tests/support/engine_process.h"
#include "tests/support/programs.h"
#include "tests/support/qt_app.h"
#include "tests/support/sandbox.h"
#include "tests/support/wait_for.h"

namespace quarn::panel {
namespace {

namespace eb = engine;

class Silent : public ui::PromptHandler {
 public:
  Silent() { ui::SetPromptHandler(this); }
  ~Silent() override { ui::SetPromptHandler(nullptr); }
  int Message(const QString&, const QString&, int) override { return ui::IDOK; }
  std::optional<QString> File(const ui::FileDialogRequest&) override { return std::nullopt; }
  int Modal(QDialog&) override { return ui::IDCANCEL; }
};

class PanelWindowJogs : public ::testing::Test {
 protected:
  void SetUp() override {
    test::App();
    ASSERT_FALSE(test::Box().empty()) << "run through tests/isolated.sh";
    ASSERT_TRUE(test::RegisterModule());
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
    qApp->installEventFilter(filter_.get());
    window_->resize(640, 480);
    window_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
    QApplication::setActiveWindow(window_.get());
    window_->Start();
    auto access =
        automation::ComPtr<automation::IUnknown>(window_->Control().Control()).As<control::IQuarnocxHostAccess>();
    ASSERT_TRUE(access);
    block_ = access->EngineBlockData();
    Key(QEvent::KeyPress, Qt::Key_F1);
    Key(QEvent::KeyRelease, Qt::Key_F1);
    ASSERT_FALSE(Block().Emergency()) << "released from the main window";
  }
  void TearDown() override {
    if (filter_) qApp->removeEventFilter(filter_.get());
    window_.reset();
  }

  eb::EngineBlock Block() const { return eb::EngineBlock(block_); }
  uint8_t Active() const { return Block().Byte(eb::AxisField(0, eb::axis::kJogActive)); }
  uint8_t Stop() const { return Block().Byte(eb::AxisField(0, eb::axis::kJogStop)); }
  void Key(QEvent::Type type, Qt::Key key, bool repeat = false) {
    QKeyEvent e(type, key, Qt::NoModifier, QString(), repeat);
    QWidget* to = QApplication::focusWidget() ? QApplication::focusWidget() : &window_->Area();
    QApplication::sendEvent(to, &e);
  }

  Silent silent_;
  test::EngineProcess engine_;
  std::unique_ptr<PanelWindow> window_;
  std::unique_ptr<PanelKeyFilter> filter_;
  uint8_t* block_ = nullptr;
};

TEST_F(PanelWindowJogs, WhatTakesTheKeyboardAwayStopsTheKeyboardJogInItsHandler) {
  const struct {
    const char* label;
    std::function<void()> event;
  } rows[] = {
      {"the window deactivated",
       [this] {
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
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.label);
    QApplication::setActiveWindow(window_.get());
    ASSERT_TRUE(test::WaitFor([&] { return Active() == 0; }));
    Key(QEvent::KeyPress, Qt::Key_Right);
    ASSERT_EQ(Active(), 1);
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

TEST_F(PanelWindowJogs, ClosingTheWindowStopsARunningJogFirst) {
  Key(QEvent::KeyPress, Qt::Key_Up);
  ASSERT_EQ(Block().Byte(eb::AxisField(1, eb::axis::kJogActive)), 1);
  window_->close();
  EXPECT_EQ(Block().Byte(eb::AxisField(1, eb::axis::kJogStop)), 1);
}

}  // namespace
}  // namespace quarn::panel
