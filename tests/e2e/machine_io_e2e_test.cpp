// The Machine I/O dialog, opened through IQuarnocxPanel's TestMachineIO on a
// running quarn-engine whose inputs the test raises and drops over its
// command socket: the lamps follow within a second, the wiring check walks
// and sums, the toggles reach the block and are refused while latched,
// closing puts the outputs back, and the axis test moves X by exactly its
// steps, stops at a raised limit, is refused while latched or with a field
// it cannot take, and ends as the dialog closes.
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest/QTest>

#include <chrono>
#include <cstring>
#include <string>

#include "control/module_settings.h"
#include "control/quarnocx_panel.h"
#include "engine/engine_block.h"
#include "platform/ui/control_id.h"
#include "settings/dialogs/machine_io_dlg.h"
#include "tests/control/test_support.h"
#include "tests/support/engine_process.h"
#include "tests/support/wait_for.h"

namespace quarn::control {
namespace {

namespace eb = quarn::engine;
using D = settings::MachineIoDlg;

constexpr auto kLampBound = std::chrono::seconds(1);

// One line to the engine's command socket; its answer.
std::string AskEngine(const std::string& line) {
  const std::string path = test::CommandSocketOf(test::EngineSocket());
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
  const int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
  const timeval bound{5, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &bound, sizeof bound);
  std::string answer = "(no answer)";
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0 &&
      ::send(fd, line.data(), line.size(), MSG_NOSIGNAL) == ssize_t(line.size())) {
    char buffer[512];
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n > 0) answer = std::string(buffer, size_t(n));
  }
  ::close(fd);
  return answer;
}

// Polls with the dialog's timer running, within `limit`.
bool Within(const std::function<bool()>& done, std::chrono::milliseconds limit = kLampBound) {
  return test::WaitFor(
      [&] {
        QCoreApplication::processEvents();
        return done();
      },
      limit);
}

class MachineIoE2e : public ::testing::Test {
 protected:
  void SetUp() override {
    ctrl_ = testing::NewControl();
    // X's -- limit on port 1 pin 11 and its home on pin 12, both active
    // high; Enable line 1 on pin 17.
    settings::SettingsStore& s = ModuleSettings();
    for (const auto& [key, value] : std::initializer_list<std::pair<const char*, int>>{{"Configured", 1},
                                                                                       {"Port1On", 1},
                                                                                       {"XAxisOn", 1},
                                                                                       {"LimitXMinus", 1},
                                                                                       {"LimitXMinusPin", 11},
                                                                                       {"LimitXMinusPort", 1},
                                                                                       {"HomeX", 1},
                                                                                       {"HomeXPin", 12},
                                                                                       {"HomeXPort", 1},
                                                                                       {"Enable1", 1},
                                                                                       {"Enable1Pin", 17},
                                                                                       {"Enable1Port", 1}})
      s.WriteInt(key, value);
    ASSERT_TRUE(engine_.Start());
    ASSERT_TRUE(ctrl_->InitEngine());
    ASSERT_TRUE(ctrl_->StartEngine());
    ctrl_->Block().SetEmergency(false);
  }
  void TearDown() override {
    if (ctrl_) ctrl_->StopEngine();
    engine_.Stop();
  }
  // Runs TestMachineIO through the panel interface with `body` on the shown dialog.
  void RunDialog(const std::function<void(QDialog&)>& body) {
    bool ran = false;
    prompt_.onModal = [&](QDialog& dialog) {
      ran = true;
      dialog.show();
      EXPECT_TRUE(QTest::qWaitForWindowExposed(&dialog));
      body(dialog);
      dialog.reject();
      return ui::IDCANCEL;
    };
    automation::ComPtr<automation::IDispatch> panel;
    ASSERT_EQ(ctrl_->QueryInterface(kIidQuarnocxPanel, panel.Out()), automation::S_OK);
    automation::DispParams none;
    automation::Variant result;
    ASSERT_EQ(panel->Invoke(dispidTestMachineIO, automation::DISPATCH_METHOD, none, &result, nullptr),
              automation::S_OK);
    EXPECT_TRUE(ran);
  }
  uint8_t Enable1() const { return ctrl_->Block().Byte(eb::OutputField(1, eb::output::kState)); }
  int32_t XPosition() const { return ctrl_->Block().AxisPosition(0); }
  bool XStepRequested() const { return ctrl_->Block().Byte(eb::AxisExtField(0, eb::ext::kStepRequest)) != 0; }

  test::EngineProcess engine_;
  automation::ComPtr<CQuarnocxCtrl> ctrl_;
  testing::ScriptedPrompt prompt_;
};

template <class T>
T* Find(QDialog& d, int id) {
  return ui::FindControl<T>(&d, id);
}

TEST_F(MachineIoE2e, LampsFollowTheEnginesInputs) {
  RunDialog([&](QDialog& d) {
    QCheckBox* lamp = Find<QCheckBox>(d, D::kIdLampBase + 1);
    ASSERT_NE(lamp, nullptr);
    EXPECT_FALSE(Find<QLabel>(d, D::kIdNoEngine)->isVisible());
    EXPECT_FALSE(lamp->isChecked());
    ASSERT_EQ(AskEngine("input x-limit-minus 1"), "ok");
    EXPECT_TRUE(Within([&] { return lamp->isChecked(); }));
    EXPECT_TRUE(Find<QLabel>(d, D::kIdRowTextBase + 1)->text().endsWith("  changed"));
    ASSERT_EQ(AskEngine("input x-limit-minus 0"), "ok");
    EXPECT_TRUE(Within([&] { return !lamp->isChecked(); }));
    // A raw pin: the home on pin 12 follows it.
    ASSERT_EQ(AskEngine("pin 1 12 1"), "ok");
    EXPECT_TRUE(Within([&] { return Find<QCheckBox>(d, D::kIdLampBase + 2)->isChecked(); }));
    ASSERT_EQ(AskEngine("pin 1 12 none"), "ok");
    EXPECT_TRUE(Within([&] { return !Find<QCheckBox>(d, D::kIdLampBase + 2)->isChecked(); }));
  });
}

TEST_F(MachineIoE2e, TheWiringCheckPassesSkipsAndNamesAnInputActiveFromTheStart) {
  ASSERT_EQ(AskEngine("input x-home 1"), "ok");
  ASSERT_TRUE(test::WaitFor([&] { return ctrl_->Block().Byte(eb::InputField(2, eb::input::kDriver8)) == 1; }));
  RunDialog([&](QDialog& d) {
    QLabel* prompt = Find<QLabel>(d, D::kIdPrompt);
    QTest::mouseClick(Find<QPushButton>(d, D::kIdCheckWiring), Qt::LeftButton);
    EXPECT_EQ(prompt->text(), "Press Limit X --");
    ASSERT_EQ(AskEngine("input x-limit-minus 1"), "ok");
    EXPECT_TRUE(Within([&] { return prompt->text() == "Release Limit X --"; }));
    ASSERT_EQ(AskEngine("input x-limit-minus 0"), "ok");
    EXPECT_TRUE(Within([&] { return prompt->text() == "Press Emergency Stop"; }));
    EXPECT_TRUE(Find<QLabel>(d, D::kIdRowTextBase + 1)->text().endsWith("  passed"));
    QTest::mouseClick(Find<QPushButton>(d, D::kIdSkip), Qt::LeftButton);
    EXPECT_EQ(Find<QLabel>(d, D::kIdSummary)->text(),
              "Passed: Limit X --\n"
              "Never seen: Emergency Stop\n"
              "Home X is active now: is it wired normally closed? Its Low Active box is not ticked");
  });
}

TEST_F(MachineIoE2e, TogglesReachTheBlockAreRefusedWhileLatchedAndClosingPutsThemBack) {
  const eb::EngineBlock b = ctrl_->Block();
  b.SetOutputState(1, false);
  RunDialog([&](QDialog& d) {
    QCheckBox* toggle = Find<QCheckBox>(d, D::kIdToggleBase + 1);
    ASSERT_NE(toggle, nullptr);
    toggle->click();
    EXPECT_EQ(Enable1(), 1);
    // Latched as an e-stop button latches: the outputs off with it.
    b.SetEmergency(true);
    b.SetOutputState(1, false);
    EXPECT_TRUE(Within([&] { return !toggle->isEnabled(); }));
    toggle->click();  // greyed: the click changes nothing
    EXPECT_EQ(Enable1(), 0);
    b.SetEmergency(false);
    EXPECT_TRUE(Within([&] { return toggle->isEnabled(); }));
    toggle->click();
    EXPECT_EQ(Enable1(), 1);
  });
  EXPECT_EQ(Enable1(), 0) << "back as it was when the dialog opened";
}

TEST_F(MachineIoE2e, AStoppedEngineIsNotLive) {
  ASSERT_TRUE(ctrl_->StopEngine());
  RunDialog([&](QDialog& d) {
    EXPECT_TRUE(Find<QLabel>(d, D::kIdNoEngine)->isVisible());
    EXPECT_FALSE(Find<QCheckBox>(d, D::kIdToggleBase + 1)->isEnabled());
    for (int id : {D::kIdAxisList, D::kIdDistance, D::kIdSpeed, D::kIdMovePlus, D::kIdMoveMinus, D::kIdStop})
      EXPECT_FALSE(ui::FindControlWidget(&d, id)->isEnabled()) << id;
  });
}

// The axis test's fields and buttons on the shown dialog. X's motor
// settings are the defaults: 1000 steps per unit, at most 2 units/s.
struct AxisTest {
  explicit AxisTest(QDialog& d)
      : axes(Find<QComboBox>(d, D::kIdAxisList)),
        distance(Find<QLineEdit>(d, D::kIdDistance)),
        speed(Find<QLineEdit>(d, D::kIdSpeed)),
        plus(Find<QPushButton>(d, D::kIdMovePlus)),
        minus(Find<QPushButton>(d, D::kIdMoveMinus)),
        stop(Find<QPushButton>(d, D::kIdStop)),
        moved(Find<QLabel>(d, D::kIdStepsMoved)) {}
  QString Moved() const { return moved->text(); }
  QComboBox* axes;
  QLineEdit* distance;
  QLineEdit* speed;
  QPushButton* plus;
  QPushButton* minus;
  QPushButton* stop;
  QLabel* moved;
};

// A move's end: the ramps of the simulation at 2000 steps/s take well under this.
constexpr auto kMoveBound = std::chrono::seconds(5);

TEST_F(MachineIoE2e, TheAxisTestMovesExactlyTheAskedSteps) {
  RunDialog([&](QDialog& d) {
    AxisTest t(d);
    ASSERT_GE(t.axes->count(), 1);
    EXPECT_EQ(t.axes->itemText(0), "X");
    EXPECT_EQ(t.distance->text(), "10");
    EXPECT_EQ(t.speed->text(), "0.5") << "a quarter of X's limit";
    EXPECT_FALSE(t.stop->isEnabled());

    const int32_t before = XPosition();
    t.distance->setText("0.4");
    t.speed->setText("2");
    t.plus->click();
    EXPECT_EQ(t.Moved(), "Moved 0 of 400 steps");
    // One move at a time: a second is greyed while it runs.
    EXPECT_FALSE(t.plus->isEnabled());
    EXPECT_FALSE(t.minus->isEnabled());
    EXPECT_TRUE(t.stop->isEnabled());
    ASSERT_TRUE(Within([&] { return t.plus->isEnabled(); }, kMoveBound)) << t.Moved().toStdString();
    EXPECT_EQ(XPosition() - before, 400);
    EXPECT_EQ(t.Moved(), "Moved 400 of 400 steps");

    t.minus->click();
    ASSERT_TRUE(Within([&] { return t.plus->isEnabled(); }, kMoveBound));
    EXPECT_EQ(XPosition(), before);
    EXPECT_EQ(t.Moved(), "Moved 400 of 400 steps");
    EXPECT_TRUE(prompt_.messages.empty());
  });
}

TEST_F(MachineIoE2e, TheAxisTestStopsAtARaisedLimitAndAtStop) {
  RunDialog([&](QDialog& d) {
    AxisTest t(d);
    t.speed->setText("2");
    // 10 units: 10000 steps, some 5 s, cut short both times.
    const int32_t start = XPosition();
    t.plus->click();
    ASSERT_TRUE(Within([&] { return XPosition() - start > 200; }, kMoveBound));
    t.stop->click();
    ASSERT_TRUE(Within([&] { return t.plus->isEnabled(); }, kMoveBound));
    const int32_t stopped = XPosition();
    EXPECT_LT(stopped - start, 10000);
    EXPECT_EQ(t.Moved(), QString("Moved %1 of 10000 steps").arg(stopped - start)) << "Stop is no early end";

    t.minus->click();
    ASSERT_TRUE(Within([&] { return stopped - XPosition() > 200; }, kMoveBound));
    ASSERT_EQ(AskEngine("input x-limit-minus 1"), "ok");
    ASSERT_TRUE(Within([&] { return !t.stop->isEnabled(); }, kMoveBound));
    const int32_t moved = stopped - XPosition();
    EXPECT_LT(moved, 10000);
    EXPECT_EQ(ctrl_->Block().Byte(eb::AxisExtField(0, eb::ext::kStopReason)), eb::ext::kMinusLimit);
    EXPECT_EQ(t.Moved(), QString("Moved %1 of 10000 steps: ended by Limit X --").arg(moved));
    ASSERT_EQ(AskEngine("input x-limit-minus 0"), "ok");
  });
}

TEST_F(MachineIoE2e, TheAxisTestIsRefusedWhileLatched) {
  const eb::EngineBlock b = ctrl_->Block();
  RunDialog([&](QDialog& d) {
    AxisTest t(d);
    t.distance->setText("0.4");
    b.SetEmergency(true);
    EXPECT_TRUE(Within([&] { return !t.plus->isEnabled() && !t.minus->isEnabled(); }));
    // A click between the latch and the next refresh is refused all the same.
    t.plus->setEnabled(true);
    const int32_t before = XPosition();
    t.plus->click();
    EXPECT_EQ(t.Moved(), "Refused: the e-stop is latched");
    EXPECT_FALSE(XStepRequested());
    QTest::qWait(300);
    EXPECT_EQ(XPosition(), before);
    b.SetEmergency(false);
    EXPECT_TRUE(Within([&] { return t.plus->isEnabled(); }));
  });
}

TEST_F(MachineIoE2e, TheAxisTestRefusesAFieldItCannotTakeAndMovesNothing) {
  const struct {
    const char* label;
    const char* distance;
    const char* speed;
    const char* message;
  } rows[] = {
      {"distance 0", "0", "0.5", "Please enter a number between 0.001 and 2147483.647."},
      {"distance -1", "-1", "0.5", "Please enter a number between 0.001 and 2147483.647."},
      {"half a step", "0.0005", "0.5", "Please enter a number between 0.001 and 2147483.647."},
      {"distance abc", "abc", "0.5", "Please enter a number."},
      {"speed above the limit", "0.4", "2.5", "Please enter a number above 0 and at most 2."},
      {"speed 0", "0.4", "0", "Please enter a number above 0 and at most 2."},
      // Below the engine's speed unit: a move that would never advance.
      {"speed 0.000001", "0.4", "0.000001", "Please enter a number above 0 and at most 2."},
  };
  RunDialog([&](QDialog& d) {
    AxisTest t(d);
    const int32_t before = XPosition();
    for (const auto& row : rows) {
      prompt_.messages.clear();
      t.distance->setText(row.distance);
      t.speed->setText(row.speed);
      t.plus->click();
      ASSERT_EQ(prompt_.messages.size(), 1u) << row.label;
      EXPECT_EQ(prompt_.messages[0], row.message) << row.label;
      EXPECT_FALSE(XStepRequested()) << row.label;
      EXPECT_EQ(t.Moved(), "") << row.label;
      EXPECT_TRUE(t.plus->isEnabled()) << row.label;
    }
    QTest::qWait(200);
    EXPECT_EQ(XPosition(), before);
  });
}

TEST_F(MachineIoE2e, ClosingTheDialogMidMoveStopsTheAxis) {
  const int32_t start = XPosition();
  RunDialog([&](QDialog& d) {
    AxisTest t(d);
    t.speed->setText("2");
    t.plus->click();
    ASSERT_TRUE(Within([&] { return XPosition() - start > 200; }, kMoveBound));
    QTest::mouseClick(Find<QPushButton>(d, D::kIdClose), Qt::LeftButton);
  });
  // The ramp down, then still well short of the 10000 steps asked. Events
  // run meanwhile as in a host, so the lease is kept: the stop request
  // ended it, not the engine's fail-safe.
  ASSERT_TRUE(Within([&] { return !XStepRequested(); }, kMoveBound));
  const int32_t ended = XPosition();
  EXPECT_LT(ended - start, 5000);
  EXPECT_EQ(ctrl_->Block().Byte(eb::AxisExtField(0, eb::ext::kStopReason)), eb::ext::kNotEarly);
  QTest::qWait(200);
  EXPECT_EQ(XPosition(), ended);
}

}  // namespace
}  // namespace quarn::control
