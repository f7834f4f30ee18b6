// The keyboard, slider and wait actions carried out on a real dialog: keys
// reach the focus widget and travel on as the platform's would, a slide is
// a redraw at the new position and then the release.
#include "hosts/quarnsh/dialog_driver.h"

#include <gtest/gtest.h>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <QtTest/QTest>

#include <string>
#include <vector>

#include "hosts/quarnsh/dialog_actions.h"
#include "platform/ui/control_id.h"
#include "tests/support/qt_app.h"

namespace quarn::quarnsh {
namespace {

// Records what it was shown and when, in one log with the release.
class LoggingSlider : public QSlider {
 public:
  LoggingSlider(QWidget* parent, std::vector<std::string>& log) : QSlider(Qt::Vertical, parent), log_(log) {}

 protected:
  // Logs the value at the time of painting, so an entry shows which position was really drawn and
  // not just which was set.
  void paintEvent(QPaintEvent* e) override {
    log_.push_back("paint " + std::to_string(value()));
    QSlider::paintEvent(e);
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    log_.push_back("release " + std::to_string(value()));
    QSlider::mouseReleaseEvent(e);
  }

 private:
  // Refers to the dialog's log, so slider entries and key entries share one order.
  std::vector<std::string>& log_;
};

class KeyDialog : public QDialog {
 public:
  // Positions are fixed by hand, with no layout, so each shown control has a real size to be drawn
  // and clicked in. The second slider is hidden explicitly, as it would otherwise appear with the
  // dialog.
  KeyDialog() {
    first = new QLineEdit(this);
    first->setGeometry(10, 10, 100, 20);
    second = new QLineEdit(this);
    second->setGeometry(10, 40, 100, 20);
    slider = new LoggingSlider(this, log);
    slider->setGeometry(150, 10, 20, 120);
    slider->setRange(1, 1000);
    hidden = new QSlider(this);
    hidden->hide();
    ok = new QPushButton("OK", this);
    ok->setGeometry(10, 140, 60, 24);
    // Return is passed on by the line edit to the dialog, which then clicks its default button.
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    ui::SetControlId(first, 10);
    ui::SetControlId(second, 11);
    ui::SetControlId(slider, 20);
    ui::SetControlId(hidden, 21);
    ui::SetControlId(ok, 1);
    first->installEventFilter(this);
    resize(200, 180);
  }
  // Watches only the first field and passes the event on, so the logged key still has its normal
  // effect.
  bool eventFilter(QObject* o, QEvent* e) override {
    if (o == first && (e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease)) {
      auto* k = static_cast<QKeyEvent*>(e);
      log.push_back(std::string(e->type() == QEvent::KeyPress ? "press " : "release ") + std::to_string(k->key()));
    }
    return QDialog::eventFilter(o, e);
  }

  std::vector<std::string> log;
  QLineEdit* first;
  QLineEdit* second;
  LoggingSlider* slider;
  QSlider* hidden;
  QPushButton* ok;
};

// Applies the actions in order and stops at the first that fails, returning its reason. No value
// means that all were carried out.
std::optional<std::string> Do(QDialog& d, std::vector<std::string> words) {
  Result<std::vector<DialogAction>> actions = ParseDialogActions(words);
  EXPECT_TRUE(actions.ok()) << actions.error();
  for (const DialogAction& a : actions.value())
    if (std::optional<std::string> why = ApplyDialogAction(d, a)) return why;
  return std::nullopt;
}

class DialogKeys : public ::testing::Test {
 protected:
  // Keys go to the focus widget, and there is one only while a window of the application is
  // active, so the focus is set after the wait. The log is cleared last to drop the entries from
  // the first painting.
  void SetUp() override {
    dialog.show();
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    dialog.first->setFocus();
    dialog.log.clear();
  }
  QApplication& app = test::App();
  KeyDialog dialog;
};

TEST_F(DialogKeys, KeysGoToTheFocusWidget) {
  EXPECT_EQ(Do(dialog, {"key", "Up", "down", "key", "Up", "up", "key", "A", "down"}), std::nullopt);
  EXPECT_EQ(dialog.log,
            (std::vector<std::string>{"press " + std::to_string(Qt::Key_Up), "release " + std::to_string(Qt::Key_Up),
                                      "press " + std::to_string(Qt::Key_A)}));
  // The name A stands for the key without Shift, so a small letter is typed.
  EXPECT_EQ(dialog.first->text(), "a") << "a key that types, types";
  // Tab moves the focus when it goes down, so its release already belongs to the second field.
  EXPECT_EQ(Do(dialog, {"key", "Tab", "down", "key", "Tab", "up"}), std::nullopt);
  EXPECT_EQ(QApplication::focusWidget(), dialog.second);
}

TEST_F(DialogKeys, ReturnAndEscapeReachTheDialog) {
  EXPECT_EQ(Do(dialog, {"key", "Return", "down"}), std::nullopt);
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_EQ(dialog.result(), QDialog::Accepted);

  // Return has closed the dialog, so it must be shown and active again before Escape can be sent
  // to it.
  dialog.show();
  dialog.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
  EXPECT_EQ(Do(dialog, {"key", "Escape", "down"}), std::nullopt);
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_EQ(dialog.result(), QDialog::Rejected);
}

TEST_F(DialogKeys, SlideRedrawsThenReleases) {
  dialog.slider->setValue(80);
  // Lets the redraw for 80 happen now. Left pending, it could mix with the entries that the slide
  // itself makes.
  QApplication::processEvents();
  dialog.log.clear();
  EXPECT_EQ(Do(dialog, {"slide", "20", "300"}), std::nullopt);
  EXPECT_EQ(dialog.slider->value(), 300);
  // Exactly one redraw comes before the release, both at the new value, so a handler acting on the
  // release finds the slider already drawn at 300.
  EXPECT_EQ(dialog.log, (std::vector<std::string>{"paint 300", "release 300"}));

  // Positions 0 and 1001 lie just outside the range of 1 to 1000 set in the dialog. A refusal
  // leaves the slider where it was, as the check after the loop confirms.
  const struct {
    std::vector<std::string> words;
    const char* reason;
  } refused[] = {
      {{"slide", "20", "0"}, "control 20 takes positions 1 to 1000"},
      {{"slide", "20", "1001"}, "control 20 takes positions 1 to 1000"},
      {{"slide", "10", "5"}, "control 10 is not a slider"},
      {{"slide", "21", "5"}, "control 21 is not shown"},
      {{"slide", "99", "5"}, "no control 99"},
  };
  for (const auto& c : refused) EXPECT_EQ(Do(dialog, c.words), c.reason);
  EXPECT_EQ(dialog.slider->value(), 300);
}

TEST_F(DialogKeys, WaitRunsTheEventLoop) {
  bool fired = false;
  // The timer can fire only if events are processed during the 60 ms. A wait that merely slept
  // would leave the flag false.
  QTimer::singleShot(5, &dialog, [&] { fired = true; });
  EXPECT_EQ(Do(dialog, {"wait", "60"}), std::nullopt);
  EXPECT_TRUE(fired);
}

}  // namespace
}  // namespace quarn::quarnsh
