// Homing, soft limits and a touch-off kept across a restart, through the
// control's panel rows on a real quarn-engine whose X has limit switches at
// -1000 and 20000 steps and its home switch at -500 (active at or below).
// X is 1000 steps per mm at 2 mm/s; its travel is 0 to 3 mm once homed.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QWidget>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "control/module_settings.h"
#include "engine/engine_block.h"
#include "tests/control/test_support.h"
#include "tests/support/engine_process.h"
#include "tests/support/wait_for.h"
#include "widgets/led_display.h"
#include "widgets/segment_display.h"

namespace quarn::control {
namespace {

namespace eb = quarn::engine;
using namespace std::chrono_literals;

constexpr int16_t X = 0;
const std::vector<std::string> kSwitches = {"--limits", "X=-1000:20000", "--home", "X=-500"};

// Polls with the control's timers running (its lease and homing watch).
bool Within(const std::function<bool()>& done, std::chrono::milliseconds limit = 20s) {
  return test::WaitFor(
      [&] {
        QCoreApplication::processEvents();
        return done();
      },
      limit);
}

class HomingE2e : public ::testing::Test {
 protected:
  void SetUp() override {
    settings::SettingsStore& s = ModuleSettings();
    for (const auto& [key, value] : std::initializer_list<std::pair<const char*, const char*>>{{"Configured", "1"},
                                                                                               {"Port1On", "1"},
                                                                                               {"XAxisOn", "1"},
                                                                                               {"HomeX", "1"},
                                                                                               {"HomeXPin", "12"},
                                                                                               {"HomeXPort", "1"},
                                                                                               {"TravelMin[0]", "0"},
                                                                                               {"TravelMax[0]", "3"}})
      s.WriteString(key, value);
    ASSERT_TRUE(engine_.Start(kSwitches));
    Open();
  }
  void TearDown() override {
    Close();
    engine_.Stop();
  }

  // A control started on the engine with one X read-out in mm, e-stop released.
  void Open() {
    ctrl_ = testing::NewControl();
    host_ = std::make_unique<QWidget>();
    host_->resize(300, 100);
    host_->show();
    site_ = std::make_unique<testing::FakeSite>(host_.get(), /*inPlace=*/false);
    ctrl_.As<automation::IOleObject>()->SetClientSite(site_.get());
    ASSERT_TRUE(ctrl_->InitEngine());
    ASSERT_TRUE(ctrl_->StartEngine());
    ASSERT_TRUE(ctrl_->AddDRO(10, 10, 200, 40));
    auto* dro = host_->findChild<widgets::LedDisplay*>();
    ASSERT_NE(dro, nullptr);
    dro->SetDisplayMode(0);  // millimetres
    dro->SelectSource();
    ctrl_->Block().SetEmergency(false);
  }
  void Close() {
    if (!ctrl_) return;
    ctrl_->StopEngine();
    ctrl_.As<automation::IOleObject>()->SetClientSite(nullptr);
    ctrl_ = {};
    site_.reset();
    host_.reset();
  }

  eb::EngineBlock Block() const { return ctrl_->Block(); }
  int32_t Position() const { return Block().AxisPosition(X); }
  uint8_t StopReason() const { return Block().Byte(eb::AxisExtField(X, eb::ext::kStopReason)); }
  bool AtRest() const {
    const eb::EngineBlock b = Block();
    return b.Byte(eb::AxisField(X, eb::axis::kJogActive)) == 0 &&
           b.Byte(eb::AxisExtField(X, eb::ext::kStepRequest)) == 0 &&
           b.Byte(eb::AxisExtField(X, eb::ext::kMotionState)) == eb::ext::kStill;
  }
  // The read-out's digits after a sweep, blanks taken off.
  std::string ReadOut() {
    ctrl_->Sweep();
    auto* dro = host_->findChild<widgets::LedDisplay*>();
    if (!dro) return "(no read-out)";
    std::string text = dro->Digits()->Text();
    text.erase(0, text.find_first_not_of(' '));
    return text;
  }
  void Home() {
    ASSERT_TRUE(ctrl_->HomeAxis(X));
    ASSERT_TRUE(Within([&] { return ctrl_->AxisHomed(X) && AtRest(); })) << "stop reason " << int(StopReason());
    EXPECT_EQ(Position(), 0) << "the home position, 0 mm";
  }
  void StepTo(int32_t steps) {
    const int32_t from = Position();
    ASSERT_NE(from, steps);
    ASSERT_TRUE(ctrl_->JogStep(X, steps > from ? 1 : 0, std::abs(steps - from) / 1000.0, 1.0));
    ASSERT_TRUE(Within([&] { return Position() == steps && AtRest(); })) << Position();
  }

  test::EngineProcess engine_;
  automation::ComPtr<CQuarnocxCtrl> ctrl_;
  std::unique_ptr<QWidget> host_;
  std::unique_ptr<testing::FakeSite> site_;
  testing::ScriptedPrompt prompt_;
};

TEST_F(HomingE2e, HomedTheTravelHoldsAndATouchOffSurvivesARestart) {
  EXPECT_FALSE(ctrl_->AxisHomed(X));
  Home();

  // A jog toward the travel's end brakes onto it.
  ASSERT_TRUE(ctrl_->JogStart(X, 1, 1.0));
  ASSERT_TRUE(Within([&] { return AtRest(); }));
  ctrl_->JogStop(X);
  EXPECT_EQ(Position(), 3000);
  EXPECT_EQ(StopReason(), eb::ext::kSoftLimit);
  // A step move that would pass it does not move at all.
  ASSERT_TRUE(ctrl_->JogStep(X, 1, 0.5, 1.0));
  ASSERT_TRUE(Within([&] { return AtRest(); }));
  EXPECT_EQ(Position(), 3000);
  EXPECT_EQ(StopReason(), eb::ext::kSoftLimit);

  // "This edge is X 10", 2 mm from home.
  StepTo(2000);
  ASSERT_TRUE(ctrl_->TouchOff(X, 10));
  EXPECT_EQ(ReadOut(), "10.0000");
  EXPECT_DOUBLE_EQ(ctrl_->AxisPosition(X), 10.0);

  // Engine and control gone; the machine moved back to where the engine
  // first found it. Homed again, the same place reads the same value.
  Close();
  ASSERT_TRUE(engine_.Start(kSwitches));
  Open();
  EXPECT_FALSE(ctrl_->AxisHomed(X));
  EXPECT_EQ(ReadOut(), "0.0000") << "not homed: machine position, the offset kept but not applied";
  Home();
  Within([&] { return ReadOut() == "8.0000"; }, 2s);
  EXPECT_EQ(ReadOut(), "8.0000") << "home is 2 mm below the touched edge";
  StepTo(2000);
  EXPECT_EQ(ReadOut(), "10.0000");
}

TEST_F(HomingE2e, AHomeRequestIsRefusedWhileLatchedOrJogging) {
  Block().SetEmergency(true);
  EXPECT_FALSE(ctrl_->HomeAxis(X));
  Block().SetEmergency(false);
  ASSERT_TRUE(ctrl_->JogStart(X, 1, 0.2));
  EXPECT_FALSE(ctrl_->HomeAxis(X)) << "a jog runs";
  ctrl_->JogStop(X);
  ASSERT_TRUE(Within([&] { return AtRest(); }));
  EXPECT_FALSE(ctrl_->AxisHomed(X));
}

}  // namespace
}  // namespace quarn::control
