// The control running a simulated machine through HAL: quarn-hal's HAL file
// written from the settings with --sim, run under halrun, and the control's
// engine methods, emergency button and jog fields driving stepgen.
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <QCoreApplication>
#include <QTest>
#include <QWidget>

#include "../control/test_support.h"
#include "../driver/hal_settings_fixture.h"
#include "../support/engine_process.h"
#include "../support/hal_session.h"
#include "../support/programs.h"
#include "../support/wait_for.h"
#include "control/module_settings.h"
#include "engine/engine_block.h"
#include "widgets/emerg_button.h"

namespace quarn::control {
namespace {

namespace eb = quarn::engine;
using namespace std::chrono_literals;

constexpr int X = 0;
constexpr int32_t k2000StepsPerSecond = 512000;  // 1/256 step/s
constexpr int32_t kAccel = 40;                   // 3906.25 steps/s^2

std::string Box() { return std::getenv("QUARN_TEST_BOX"); }

// The default machine written with --sim and run under halrun; the control
// started on it with an emergency button on its host window, released.
class HalMachine : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const auto missing = test::HalMissing()) GTEST_SKIP() << *missing;
    // The default machine, confirmed: X, Y and Z on port 1.
    driver::test::LoadConf(driver::test::HalFixture("default.conf"), &ModuleSettings());
    ModuleSettings().WriteInt("Configured", 1);
    for (const auto& [key, value] : extraSettings_) ModuleSettings().WriteString(key, value);
    const std::string hal = Box() + "/machine.hal";
    const test::RunResult written = test::RunProgram(
        test::kBin + "/quarn-hal", {"--write-hal", QString::fromStdString(hal), "--sim", "--application",
                                    QString::fromStdString(ModuleSettings().application())});
    ASSERT_EQ(written.status, 0) << written.err.toStdString();

    ASSERT_TRUE(session_.Start(hal, log_));
    ASSERT_TRUE(
        test::WaitFor([&] { return !session_.Running() || device::OpenDevice(test::EngineSocket()).Valid(); }, 30s));
    ASSERT_TRUE(session_.Running()) << test::ReadFile(log_);

    host_.resize(400, 300);
    host_.show();
    ctrl_.As<automation::IOleObject>()->SetClientSite(&site_);
    ASSERT_TRUE(ctrl_->InitEngine());
    ASSERT_TRUE(ctrl_->StartEngine());
    ASSERT_TRUE(ctrl_->AddEmergency(10, 10, 140, 44));
    button_ = host_.findChild<widgets::EmergButton*>();
    ASSERT_NE(button_, nullptr);

    // Released by the operator's click; quarn-hal shows it to HAL.
    ASSERT_TRUE(block_.Emergency()) << "a load latches the emergency";
    Click();
    ASSERT_FALSE(block_.Emergency());
    ASSERT_TRUE(test::WaitFor([&] { return session_.Get("quarn.estop") == "FALSE"; }));
    ASSERT_TRUE(test::WaitFor([&] { return session_.Get("stepgen.0.enable") == "TRUE"; }));
  }
  void TearDown() override {
    session_.Stop();
    ctrl_.As<automation::IOleObject>()->SetClientSite(nullptr);
  }

  void Click() { QTest::mouseClick(button_, Qt::LeftButton, {}, button_->rect().center()); }

  // The emergency button's watchdog after the engine went quiet: the first
  // silent sweep, nine more, and the eleventh latches.
  void ExpectTheEleventhSilentSweepLatches() {
    std::this_thread::sleep_for(50ms);
    // A beat written just before the engine went quiet may still be there.
    for (int i = 0; i < 2 && button_->MissedBeats() == 0; ++i) ctrl_->Sweep();
    ASSERT_EQ(button_->MissedBeats(), 1) << "the first silent sweep";
    for (int sweep = 2; sweep <= 10; ++sweep) {
      std::this_thread::sleep_for(20ms);
      ctrl_->Sweep();
      ASSERT_FALSE(block_.Emergency()) << "silent sweep " << sweep;
    }
    std::this_thread::sleep_for(20ms);
    ctrl_->Sweep();
    EXPECT_TRUE(block_.Emergency()) << "the eleventh silent sweep";
  }

  // Set by a derived fixture's constructor, before the HAL file is written.
  std::vector<std::pair<std::string, std::string>> extraSettings_;
  const std::string log_ = Box() + "/halrun.log";
  test::HalSession session_;
  automation::ComPtr<CQuarnocxCtrl> ctrl_ = testing::NewControl();
  testing::ScriptedPrompt prompt_;
  QWidget host_;
  testing::FakeSite site_{&host_, /*inPlace=*/false};
  widgets::EmergButton* button_ = nullptr;
  const eb::EngineBlock block_ = ctrl_->Block();
};

TEST_F(HalMachine, TheControlRunsASimulatedMachineThroughHal) {
  // quarn-hal names its socket as quarn-engine does, on halrun's output.
  EXPECT_EQ(session_.DriverLines(), std::vector<std::string>{"quarn-hal: listening on " + test::EngineSocket()});

  // A jog written into the X record as the jog pad writes it.
  block_.StartJog(X, k2000StepsPerSecond, k2000StepsPerSecond, kAccel, 1);
  EXPECT_TRUE(test::WaitFor([&] { return session_.GetNumber("quarn.x.velocity-cmd") == 2000.0; }));
  EXPECT_EQ(session_.GetNumber("quarn.x.max-accel"), 3906.25);
  EXPECT_TRUE(test::WaitFor([&] { return session_.GetNumber("stepgen.0.counts") > 500; }, 20s));
  EXPECT_TRUE(test::WaitFor([&] { return block_.AxisPosition(X) > 500; }));

  // A stop brings it to rest; the position is stepgen's count.
  block_.SetByte(eb::AxisField(X, eb::axis::kJogStop), 1);
  EXPECT_TRUE(test::WaitFor([&] { return block_.Byte(eb::AxisField(X, eb::axis::kJogActive)) == 0; }, 20s));
  const double counts = session_.GetNumber("stepgen.0.counts");
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(session_.GetNumber("stepgen.0.counts"), counts) << "at rest";
  EXPECT_TRUE(test::WaitFor([&] { return block_.AxisPosition(X) == int32_t(counts); }));

  // The emergency: every velocity command and every enable to 0.
  block_.StartJog(X, k2000StepsPerSecond, k2000StepsPerSecond, kAccel, 0);
  block_.StartJog(1, k2000StepsPerSecond, k2000StepsPerSecond, kAccel, 1);
  EXPECT_TRUE(test::WaitFor([&] { return session_.GetNumber("quarn.y.velocity-cmd") == 2000.0; }));
  Click();
  ASSERT_TRUE(block_.Emergency());
  EXPECT_TRUE(test::WaitFor([&] { return session_.Get("quarn.estop") == "TRUE"; }));
  for (const char* axis : {"x", "y", "z", "a", "b", "c", "s"}) {
    EXPECT_EQ(session_.GetNumber(std::string("quarn.") + axis + ".velocity-cmd"), 0.0) << axis;
    EXPECT_EQ(session_.Get(std::string("quarn.") + axis + ".enable"), "FALSE") << axis;
  }
  // Through the and2 with the guard, on the next servo period.
  EXPECT_TRUE(test::WaitFor([&] { return session_.Get("stepgen.1.enable") == "FALSE"; }));

  // Threads stopped: no more heartbeats, and the eleventh silent sweep latches.
  Click();
  ASSERT_FALSE(block_.Emergency());
  ctrl_->Sweep();
  EXPECT_EQ(button_->MissedBeats(), 0) << "the threads still run";
  session_.Command("stop");
  ExpectTheEleventhSilentSweepLatches();

  // halrun's end takes quarn-hal and its socket with it.
  session_.Stop();
  EXPECT_FALSE(std::filesystem::exists(test::EngineSocket()));
}

// The engine's process, from its socket's peer credentials.
pid_t EnginePid() {
  const int fd = ::socket(AF_UNIX, SOCK_SEQPACKET, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  const std::string path = test::EngineSocket();
  std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
  ucred cred{};
  socklen_t len = sizeof cred;
  const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
                  ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0;
  ::close(fd);
  return ok ? cred.pid : -1;
}

TEST_F(HalMachine, KilledQuarnHalStopsTheAxesAndLatchesTheEstop) {
  block_.StartJog(X, k2000StepsPerSecond, k2000StepsPerSecond, kAccel, 1);
  ASSERT_TRUE(test::WaitFor([&] { return session_.GetNumber("stepgen.0.counts") > 200; }, 20s));
  const pid_t engine = EnginePid();
  ASSERT_GT(engine, 0);
  ctrl_->Sweep();
  ASSERT_EQ(::kill(engine, SIGKILL), 0);

  // Its last values stay on the signals, but the real-time side stops the axis.
  EXPECT_TRUE(test::WaitFor([&] { return session_.Get("stepgen.0.enable") == "FALSE"; }));
  EXPECT_TRUE(test::WaitFor([&] { return session_.GetNumber("stepgen.0.velocity-cmd") == 0.0; }));
  const double counts = session_.GetNumber("stepgen.0.counts");
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(session_.GetNumber("stepgen.0.counts"), counts) << "no more steps";
  EXPECT_EQ(session_.Get("charge-pump.enable"), "FALSE");
  ExpectTheEleventhSilentSweepLatches();
}

// The default machine's Z plus limit is active low on port 1 pin 13: pulled
// low (sim_parport's fake input) while Z jogs "++", stepgen's velocity
// command drops to 0, the jog ends and the e-stop latches; "--" backs off.
TEST_F(HalMachine, ARaisedLimitStopsStepgenAndLetsTheAxisBackOff) {
  constexpr int Z = 2;
  block_.StartJog(Z, k2000StepsPerSecond, k2000StepsPerSecond, kAccel, 1);
  ASSERT_TRUE(test::WaitFor([&] { return session_.GetNumber("stepgen.2.velocity-cmd") > 0.0; }, 5s));
  session_.Command("setp parport.0.pin-13-in-fake 0");
  EXPECT_TRUE(test::WaitFor([&] { return session_.GetNumber("stepgen.2.velocity-cmd") == 0.0; }, 1s));
  EXPECT_TRUE(test::WaitFor([&] { return block_.Byte(eb::AxisField(Z, eb::axis::kJogActive)) == 0; }, 1s));
  EXPECT_EQ(block_.Byte(eb::AxisExtField(Z, eb::ext::kStopReason)), eb::ext::kPlusLimit);
  EXPECT_TRUE(block_.Emergency());

  Click();  // released on the switch
  ASSERT_FALSE(block_.Emergency());
  block_.StartJog(Z, k2000StepsPerSecond, k2000StepsPerSecond, kAccel, 0);
  EXPECT_TRUE(test::WaitFor([&] { return session_.GetNumber("stepgen.2.velocity-cmd") < 0.0; }, 5s));
  EXPECT_FALSE(block_.Emergency()) << "already on the switch: no new latch";
}

// X's home switch on port 1 pin 15, active high, and a travel of 0 to 2 mm
// (2000 steps). The test plays the switch: the fake input is high while the
// axis stands at or below -300 steps of where it started.
class HalHoming : public HalMachine {
 protected:
  HalHoming() {
    extraSettings_ = {{"HomeX", "1"},    {"HomeXPin", "15"},    {"HomeXPort", "1"},
                      {"HomeXNeg", "0"}, {"TravelMin[0]", "0"}, {"TravelMax[0]", "2"}};
  }
  // Polls with the control's timers running (lease, homing watch), the
  // switch following the axis.
  bool Within(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    return test::WaitFor(
        [&] {
          QCoreApplication::processEvents();
          const bool on = block_.AxisPosition(X) - start_ <= -300;
          if (on != switchOn_ && !homed_) {
            session_.Command(std::string("setp parport.0.pin-15-in-fake ") + (on ? "1" : "0"));
            switchOn_ = on;
          }
          return done();
        },
        limit);
  }
  bool AtRest() const {
    return block_.Byte(eb::AxisField(X, eb::axis::kJogActive)) == 0 &&
           block_.Byte(eb::AxisExtField(X, eb::ext::kMotionState)) == eb::ext::kStill;
  }

  int32_t start_ = 0;
  bool switchOn_ = false;
  bool homed_ = false;
};

TEST_F(HalHoming, HomingOnTheRaisedInputThenTheSoftLimitHoldsStepgen) {
  start_ = block_.AxisPosition(X);
  ASSERT_TRUE(ctrl_->HomeAxis(X));
  ASSERT_TRUE(Within([&] { return ctrl_->AxisHomed(X) && AtRest(); }, 20s))
      << "stop reason " << int(block_.Byte(eb::AxisExtField(X, eb::ext::kStopReason)));
  homed_ = true;
  EXPECT_EQ(block_.AxisPosition(X), 0) << "the home position";
  const double home = session_.GetNumber("stepgen.0.counts");

  ASSERT_TRUE(ctrl_->JogStart(X, 1, 1.0));
  ASSERT_TRUE(Within([&] { return AtRest(); }, 20s));
  ctrl_->JogStop(X);
  EXPECT_EQ(block_.Byte(eb::AxisExtField(X, eb::ext::kStopReason)), eb::ext::kSoftLimit);
  const double counts = session_.GetNumber("stepgen.0.counts");
  EXPECT_LE(counts - home, 2000) << "stepgen inside the travel";
  EXPECT_GE(counts - home, 1990) << "braked onto its end";
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(session_.GetNumber("stepgen.0.counts"), counts) << "at rest";
  // Further "++" is refused at the end.
  ASSERT_TRUE(ctrl_->JogStep(X, 1, 0.5, 1.0));
  ASSERT_TRUE(Within([&] { return AtRest() && block_.Byte(eb::AxisExtField(X, eb::ext::kStepRequest)) == 0; }, 5s));
  EXPECT_EQ(session_.GetNumber("stepgen.0.counts"), counts);
}

}  // namespace
}  // namespace quarn::control
