// The Machine I/O dialog, opened through IQuarnocxPanel's TestMachineIO on a
// running quarn-engine whose inputs the test raises and drops over its
// command socket: the lamps follow within a second, the wiring check walks
// and sums, the toggles reach the block and are refused while latched, and
// closing puts the outputs back.
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QDialog>
#include <QLabel>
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
  });
}

}  // namespace
}  // namespace quarn::control
