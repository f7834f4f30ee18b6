// The control running a simulated machine through HAL: quarn-hal's HAL file
// written from the settings with --sim, run under halrun, and the control's
// engine methods, emergency button and jog fields driving stepgen.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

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

TEST(HalMachine, TheControlRunsASimulatedMachineThroughHal) {
  if (const auto missing = test::HalMissing()) GTEST_SKIP() << *missing;

  // The default machine, confirmed: X, Y and Z on port 1.
  driver::test::LoadConf(driver::test::HalFixture("default.conf"), &ModuleSettings());
  ModuleSettings().WriteInt("Configured", 1);
  const std::string hal = Box() + "/machine.hal";
  const test::RunResult written =
      test::RunProgram(test::kBin + "/quarn-hal",
                       {"--write-hal", QString::fromStdString(hal), "--sim", "--application",
                        QString::fromStdString(ModuleSettings().application())});
  ASSERT_EQ(written.status, 0) << written.err.toStdString();

  test::HalSession session;
  const std::string log = Box() + "/halrun.log";
  ASSERT_TRUE(session.Start(hal, log));
  ASSERT_TRUE(test::WaitFor([&] { return !session.Running() || device::OpenDevice(test::EngineSocket()).Valid(); },
                            30s));
  ASSERT_TRUE(session.Running()) << test::ReadFile(log);

  auto ctrl = testing::NewControl();
  testing::ScriptedPrompt prompt;
  QWidget host;
  host.resize(400, 300);
  host.show();
  testing::FakeSite site(&host, /*inPlace=*/false);
  ctrl.As<automation::IOleObject>()->SetClientSite(&site);
  ASSERT_TRUE(ctrl->InitEngine());
  ASSERT_TRUE(ctrl->StartEngine());
  ASSERT_TRUE(ctrl->AddEmergency(10, 10, 140, 44));
  auto* button = host.findChild<widgets::EmergButton*>();
  ASSERT_NE(button, nullptr);
  const eb::EngineBlock block = ctrl->Block();
  const auto click = [&] { QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center()); };

  // Released by the operator's click; quarn-hal shows it to HAL.
  ASSERT_TRUE(block.Emergency()) << "a load latches the emergency";
  click();
  ASSERT_FALSE(block.Emergency());
  EXPECT_TRUE(test::WaitFor([&] { return session.Get("quarn.estop") == "FALSE"; }));
  EXPECT_EQ(session.Get("stepgen.0.enable"), "TRUE");

  // A jog written into the X record as the jog pad writes it.
  block.StartJog(X, k2000StepsPerSecond, k2000StepsPerSecond, kAccel, 1);
  EXPECT_TRUE(test::WaitFor([&] { return session.GetNumber("quarn.x.velocity-cmd") == 2000.0; }));
  EXPECT_EQ(session.GetNumber("quarn.x.max-accel"), 3906.25);
  EXPECT_TRUE(test::WaitFor([&] { return session.GetNumber("stepgen.0.counts") > 500; }, 20s));
  EXPECT_TRUE(test::WaitFor([&] { return block.AxisPosition(X) > 500; }));

  // A stop brings it to rest; the position is stepgen's count.
  block.SetByte(eb::AxisField(X, eb::axis::kJogStop), 1);
  EXPECT_TRUE(test::WaitFor([&] { return block.Byte(eb::AxisField(X, eb::axis::kJogActive)) == 0; }, 20s));
  const double counts = session.GetNumber("stepgen.0.counts");
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(session.GetNumber("stepgen.0.counts"), counts) << "at rest";
  EXPECT_TRUE(test::WaitFor([&] { return block.AxisPosition(X) == int32_t(counts); }));

  // The emergency: every velocity command and every enable to 0.
  block.StartJog(X, k2000StepsPerSecond, k2000StepsPerSecond, kAccel, 0);
  block.StartJog(1, k2000StepsPerSecond, k2000StepsPerSecond, kAccel, 1);
  EXPECT_TRUE(test::WaitFor([&] { return session.GetNumber("quarn.y.velocity-cmd") == 2000.0; }));
  click();
  ASSERT_TRUE(block.Emergency());
  EXPECT_TRUE(test::WaitFor([&] { return session.Get("quarn.estop") == "TRUE"; }));
  for (const char* axis : {"x", "y", "z", "a", "b", "c", "s"}) {
    EXPECT_EQ(session.GetNumber(std::string("quarn.") + axis + ".velocity-cmd"), 0.0) << axis;
    EXPECT_EQ(session.Get(std::string("quarn.") + axis + ".enable"), "FALSE") << axis;
  }
  EXPECT_EQ(session.Get("stepgen.1.enable"), "FALSE");

  // Threads stopped: no more heartbeats, and the eleventh silent sweep latches.
  click();
  ASSERT_FALSE(block.Emergency());
  ctrl->Sweep();
  EXPECT_EQ(button->MissedBeats(), 0) << "the threads still run";
  session.Command("stop");
  std::this_thread::sleep_for(50ms);
  // A beat written just before the threads stopped may still be there.
  for (int i = 0; i < 2 && button->MissedBeats() == 0; ++i) ctrl->Sweep();
  ASSERT_EQ(button->MissedBeats(), 1) << "the first silent sweep";
  for (int sweep = 2; sweep <= 10; ++sweep) {
    std::this_thread::sleep_for(20ms);
    ctrl->Sweep();
    ASSERT_FALSE(block.Emergency()) << "silent sweep " << sweep;
  }
  std::this_thread::sleep_for(20ms);
  ctrl->Sweep();
  EXPECT_TRUE(block.Emergency()) << "the eleventh silent sweep";

  // halrun's end takes quarn-hal and its socket with it.
  session.Stop();
  EXPECT_FALSE(std::filesystem::exists(test::EngineSocket()));
  ctrl.As<automation::IOleObject>()->SetClientSite(nullptr);
}

}  // namespace
}  // namespace quarn::control
