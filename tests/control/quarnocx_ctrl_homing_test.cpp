// Homing and the work offsets from the control's side: what each method
// writes into the block and the settings, what it refuses, and HomeAll's
// order. The engine's part (clearing the request, the homed flag) is done
// by hand.
#include <gtest/gtest.h>

#include <QDialog>
#include <QLineEdit>
#include <QPushButton>

#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <utility>

#include "control/module_settings.h"
#include "control/quarnocx_ctrl.h"
#include "control/quarnocx_ids.h"
#include "engine/engine_block.h"
#include "platform/ui/control_id.h"
#include "settings/dialogs/homing_dlg.h"
#include "settings/motor_tuning.h"
#include "tests/control/test_support.h"

namespace quarn::control {
namespace {

using namespace automation;
namespace eb = quarn::engine;
using testing::NewControl;
using testing::ScriptedPrompt;

// The tests play the engine: they write its flags through `b` and call OnLeaseTimer by hand in
// place of the real timer. `b` comes from the control's own block, so what either side writes the
// other sees at once. It is declared after the control because its initialiser uses it.
class HomingControl : public ::testing::Test {
 protected:
  void SetUp() override {
    // The store outlives each test: every key these tests read is set here.
    for (int a = 0; a < 6; ++a) {
      const std::string n = std::to_string(a);
      store.WriteString("Steps[" + n + "]", "1000.");
      store.WriteString("Acc[" + n + "]", "4.");
      store.WriteString("TravelMin[" + n + "]", "0");
      store.WriteString("TravelMax[" + n + "]", "0");
      for (int s = 1; s <= 6; ++s) store.WriteString("Offset" + std::to_string(s) + "[" + n + "]", "0");
    }
    store.WriteInt("Units", 0);
    // Offset sets are numbered 1 to 6 in the settings and in the methods, but the block's memories
    // start at 0, so set 1 is memory 0.
    store.WriteInt("OffsetSet", 1);
    // X, Y and Z are on and axes 3 to 5 are left off. The refusals and the order of HomeAll depend
    // on this.
    for (int a : {0, 1, 2}) b.SetByte(eb::AxisField(a, eb::axis::kOn), 1);
  }
  uint8_t ExtByte(int a, size_t f) const { return b.Byte(eb::AxisExtField(a, f)); }
  int32_t ExtI32(int a, size_t f) const { return b.I32(eb::AxisExtField(a, f)); }
  // As the engine does when a homing ends.
  void EngineEndsHoming(int a, bool homed) {
    // No tick runs between these two writes, so the control finds the request gone and the result
    // present together.
    b.SetByte(eb::AxisExtField(a, eb::ext::kHomeRequest), 0);
    b.SetByte(eb::AxisExtField(a, eb::ext::kHomed), homed ? 1 : 0);
  }
  // Gives the one axis with a homing request, -1 for none and -2 for several. A test that expects
  // one axis therefore also fails when a second was started beside it.
  int Requested() const {
    int which = -1, count = 0;
    for (int a = 0; a < 6; ++a)
      if (ExtByte(a, eb::ext::kHomeRequest) == 1) which = a, ++count;
    return count > 1 ? -2 : which;
  }

  QApplication& app = testing::App();
  ComPtr<CQuarnocxCtrl> ctrl = NewControl();
  ScriptedPrompt prompt;
  settings::SettingsStore& store = ModuleSettings();
  const eb::EngineBlock b = ctrl->Block();
};

TEST_F(HomingControl, HomeAxisWritesTheSearchBoundThenTheRequest) {
  // The bound is in steps, at 1000 per unit. A travel from -1 to 20 is 21, and 1.5 times that is
  // 31.5 or 31500 steps. When both ends are 0 the fallback is 1000 mm or 40 inches, chosen by
  // Units.
  const struct {
    const char* label;
    const char* min;
    const char* max;
    int32_t units;
    int32_t bound;
  } cases[] = {
      {"1.5 x the travel", "-1.", "20.", 0, 31500},
      {"no travel: 1000 mm", "0", "0", 0, 1'000'000},
      {"no travel: 40 inches", "0", "0", 1, 40'000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // The settings change between rounds while the control stays the same, so HomeAxis must read
    // them at each call.
    store.WriteString("TravelMin[1]", c.min);
    store.WriteString("TravelMax[1]", c.max);
    store.WriteInt("Units", c.units);
    // The doorbell keeps counting across the rounds, so it is compared with its value just before
    // the call: one request rings it exactly once.
    const uint32_t bell = b.U32(eb::ext::kDoorbell);
    ASSERT_TRUE(ctrl->HomeAxis(1));
    EXPECT_EQ(ExtI32(1, eb::ext::kStepDistance), c.bound);
    EXPECT_EQ(b.I32(eb::AxisField(1, eb::axis::kJogAccel)), settings::JogAcceleration(1000, 4));
    EXPECT_EQ(ExtByte(1, eb::ext::kHomeRequest), 1);
    EXPECT_NE(b.U32(eb::ext::kLease), 0u);
    EXPECT_EQ(b.U32(eb::ext::kDoorbell), bell + 1);
    EXPECT_TRUE(ctrl->LeaseTimerActive());
    // Until the request is cleared the axis counts as busy, and the next round's HomeAxis would be
    // refused.
    EngineEndsHoming(1, true);
    ctrl->OnLeaseTimer();
    EXPECT_EQ(b.U32(eb::ext::kLease), 0u) << "released after the homing";
    EXPECT_TRUE(ctrl->AxisHomed(1));
  }
}

TEST_F(HomingControl, HomeAxisRefusals) {
  const struct {
    const char* label;
    int16_t axis;
    size_t offset;  // set to 1 first; 0: nothing
    uint8_t value;
  } cases[] = {
      {"axis off", 3, 0, 0},
      {"the spindle", 6, 0, 0},
      {"no axis", -1, 0, 0},
      {"e-stop latched", 0, eb::block::kEmergency, 1},
      {"a jog runs", 0, eb::AxisField(0, eb::axis::kJogActive), 1},
      {"a step move runs", 0, eb::AxisExtField(0, eb::ext::kStepRequest), 1},
      {"the engine still moves it", 0, eb::AxisExtField(0, eb::ext::kMotionState), eb::ext::kHomingLatch},
      {"X switched off", 0, eb::AxisField(0, eb::axis::kOn), 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // One condition is broken at a time and put back at the end of the round, so each refusal has
    // a single cause. Putting back means 1 for the axis-on flag and 0 for the others.
    if (c.offset != 0) b.SetByte(c.offset, c.value);
    EXPECT_FALSE(ctrl->HomeAxis(c.axis));
    // The check covers six axes, not just the one asked for, and a refusal must not take the lease
    // either.
    EXPECT_EQ(Requested(), -1);
    EXPECT_EQ(b.U32(eb::ext::kLease), 0u);
    if (c.offset != 0) b.SetByte(c.offset, c.offset == eb::AxisField(0, eb::axis::kOn) ? 1 : 0);
  }
  // A second request while the first runs.
  ASSERT_TRUE(ctrl->HomeAxis(0));
  // The call just before succeeded on the same axis, so the running request is what refuses this
  // one. It also shows that the table left X fit to home.
  EXPECT_FALSE(ctrl->HomeAxis(0));
}

TEST_F(HomingControl, HomeAllGoesZThenXThenYAndStopsOnAFailure) {
  b.SetByte(eb::AxisField(4, eb::axis::kOn), 1);  // B on, A off
  ASSERT_TRUE(ctrl->HomeAll());
  EXPECT_FALSE(ctrl->HomeAll()) << "one sequence at a time";
  // Z goes first, then X and Y, then the rotary axis that is on. Axes 3 and 5 are off and are
  // passed over without holding up the sequence.
  const int order[] = {2, 0, 1, 4};
  // HomeAll makes the first request itself and the ticks make the later ones. The first tick of a
  // round finds the homing still running and must change nothing; the second finds it ended and
  // starts the next axis.
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(Requested(), order[i]) << i;
    ctrl->OnLeaseTimer();
    EXPECT_EQ(Requested(), order[i]) << "the next waits for this one to end";
    EngineEndsHoming(order[i], true);
    ctrl->OnLeaseTimer();
  }
  EXPECT_EQ(Requested(), -1);
  EXPECT_FALSE(ctrl->LeaseTimerActive());

  // Z ends without homed (say the switch was not found): X never moves.
  for (int a : {0, 1, 2, 4}) b.SetByte(eb::AxisExtField(a, eb::ext::kHomed), 0);
  ASSERT_TRUE(ctrl->HomeAll());
  EngineEndsHoming(2, false);
  // The request is gone but the homed flag is 0, and that is how the tick tells a failed homing
  // from a finished one.
  ctrl->OnLeaseTimer();
  EXPECT_EQ(Requested(), -1);
  EXPECT_TRUE(ctrl->HomeAll()) << "over, a new one may start";
}

TEST_F(HomingControl, TouchOffStoresTheOffsetOnlyOnAHomedAxis) {
  store.WriteInt("OffsetSet", 2);
  // 15000 steps are 15 mm. Calling this point 10 puts the offset at 15 - 10 = 5 mm, so memory 1,
  // that of set 2, becomes 5000.
  b.SetI32(eb::AxisField(0, eb::axis::kPosition), 15000);
  // Not homed: applied to the memory of set 2 now, not stored.
  ASSERT_TRUE(ctrl->TouchOff(0, 10));
  EXPECT_EQ(b.I32(eb::AxisMemory(0, 1)), 5000);
  EXPECT_EQ(b.I32(eb::AxisField(0, eb::axis::kActiveMemory)), 1);
  EXPECT_EQ(store.GetString("Offset2[0]", ""), "0");

  b.SetByte(eb::AxisExtField(0, eb::ext::kHomed), 1);
  // Here the offset is 15 - (-2.5) = 17.5. The block holds it as 17500 steps and the settings as
  // 17.5 units.
  ASSERT_TRUE(ctrl->TouchOff(0, -2.5));
  EXPECT_EQ(b.I32(eb::AxisMemory(0, 1)), 17500);
  EXPECT_DOUBLE_EQ(store.GetReal("Offset2[0]", "0"), 17.5);
  EXPECT_EQ(store.GetString("Offset1[0]", ""), "0") << "only the active set";

  // The refused axes are one that is off, the spindle and a negative number. The last two rows use
  // X, which is on and homed, so only the value can be the reason.
  for (auto [axis, value] : {std::pair<int16_t, double>{3, 1},
                             {6, 1},
                             {-1, 1},
                             {0, std::nan("")},
                             {0, std::numeric_limits<double>::infinity()}})
    EXPECT_FALSE(ctrl->TouchOff(axis, value)) << axis << " " << value;
  EXPECT_DOUBLE_EQ(store.GetReal("Offset2[0]", "0"), 17.5);
}

// After a load (memories 0, homed 0), the stored offsets come back the tick
// the homed flag turns 1, and only on that axis.
TEST_F(HomingControl, StoredOffsetsComeBackWhenTheAxisIsHomedAgain) {
  // At 1000 steps per unit the X offsets become 17500 in memory 0 and -1250 in memory 2. Y gets a
  // stored offset as well, so that a restore on the wrong axis would show.
  store.WriteString("Offset1[0]", "17.5");
  store.WriteString("Offset3[0]", "-1.25");
  store.WriteString("Offset1[1]", "4.");
  store.WriteInt("OffsetSet", 3);
  ctrl->ForgetHoming();
  ctrl->OnLeaseTimer();
  EXPECT_EQ(b.I32(eb::AxisMemory(0, 0)), 0) << "not homed: not applied";
  b.SetByte(eb::AxisExtField(0, eb::ext::kHomed), 1);
  // The flag changed from 0 to 1 since the last tick, and that change triggers the restore for
  // both of X's stored sets, not just the active one.
  ctrl->OnLeaseTimer();
  EXPECT_EQ(b.I32(eb::AxisMemory(0, 0)), 17500);
  EXPECT_EQ(b.I32(eb::AxisMemory(0, 2)), -1250);
  EXPECT_EQ(b.I32(eb::AxisField(0, eb::axis::kActiveMemory)), 2);
  EXPECT_EQ(b.I32(eb::AxisMemory(1, 0)), 0) << "Y is not homed";
  // Once written, a touch-off's memory is not overwritten on the next tick.
  b.SetI32(eb::AxisMemory(0, 2), 42);
  // The flag is still 1, so this tick sees no change and has no reason to restore.
  ctrl->OnLeaseTimer();
  EXPECT_EQ(b.I32(eb::AxisMemory(0, 2)), 42);
}

TEST_F(HomingControl, UseOffsetSet) {
  // 0 and 7 lie just outside the range of 1 to 6. A refused number must leave the stored set at
  // the 1 from SetUp.
  for (const int16_t set : {int16_t(0), int16_t(7), int16_t(-1), int16_t(1000)}) {
    EXPECT_FALSE(ctrl->UseOffsetSet(set)) << set;
    EXPECT_EQ(store.GetInt("OffsetSet", -1), 1);
  }
  for (const int16_t set : {int16_t(6), int16_t(3), int16_t(1)}) {
    ASSERT_TRUE(ctrl->UseOffsetSet(set));
    EXPECT_EQ(store.GetInt("OffsetSet", -1), set);
    // The set applies to six axes at once, including those that are switched off; set 6 selects
    // memory 5.
    for (int a = 0; a < 6; ++a) EXPECT_EQ(b.I32(eb::AxisField(a, eb::axis::kActiveMemory)), set - 1) << a;
  }
}

TEST_F(HomingControl, SetupHomingStoresAndFillsTheFieldsOnOkOnly) {
  // Cancel runs first, while the soft limits are still 0. After an OK they would already be filled
  // and the zeros could not be checked.
  for (bool ok : {false, true}) {
    SCOPED_TRACE(ok ? "OK" : "Cancel");
    prompt.onModal = [&](QDialog& dialog) {
      dialog.show();
      ui::FindControl<QLineEdit>(&dialog, settings::HomingDlg::kIdTravelMin[0])->setText("-1");
      ui::FindControl<QLineEdit>(&dialog, settings::HomingDlg::kIdTravelMax[0])->setText("20");
      if (!ok) {
        dialog.reject();
        return int(ui::IDCANCEL);
      }
      ui::FindControl<QPushButton>(&dialog, settings::HomingDlg::kIdOk)->click();
      return dialog.result();
    };
    ctrl->SetupHoming();
    EXPECT_EQ(ExtI32(0, eb::ext::kSoftMin), ok ? -1000 : 0);
    EXPECT_EQ(ExtI32(0, eb::ext::kSoftMax), ok ? 20000 : 0);
    EXPECT_EQ(store.GetReal("TravelMax[0]", "0"), ok ? 20 : 0);
  }
  EXPECT_EQ(prompt.modalTitles.back(), "Homing and travel");
}

// The rows of IQuarnocxPanel, by name and dispatch id, called through Invoke.
TEST_F(HomingControl, TheRowsThroughTheSecondInterface) {
  ComPtr<IDispatch> panel;
  ASSERT_EQ(ctrl->QueryInterface(kIidQuarnocxPanel, panel.Out()), S_OK);
  const struct {
    const char* name;
    DISPID id;
  } rows[] = {{"HomeAxis", 11},     {"HomeAll", 12},  {"AxisHomed", 13},
              {"UseOffsetSet", 14}, {"TouchOff", 15}, {"SetupHoming", 16}};
  for (const auto& r : rows) {
    const std::string name = r.name;
    // Starts at 0, which is none of the ids in the table, so a lookup that left it unwritten would
    // fail the comparison.
    DISPID id = 0;
    EXPECT_EQ(panel->GetIDsOfNames({&name, 1}, {&id, 1}), S_OK) << r.name;
    EXPECT_EQ(id, r.id) << r.name;
  }
  const auto call = [&](DISPID id, std::vector<Variant> args) {
    DispParams params;
    params.args = std::move(args);
    Variant result;
    EXPECT_EQ(panel->Invoke(id, DISPATCH_METHOD, params, &result, nullptr), S_OK) << id;
    return result.AsBool();
  };
  // 3000 steps are 3 mm, and calling that point 1.0 leaves an offset of 2000 steps. Set 1 is
  // active, so it lands in memory 0; the switch to set 4 comes afterwards.
  b.SetI32(eb::AxisField(2, eb::axis::kPosition), 3000);
  EXPECT_TRUE(call(15, {Variant::I2(2), Variant::R8(1.0)}));
  EXPECT_EQ(b.I32(eb::AxisMemory(2, 0)), 2000);
  EXPECT_TRUE(call(14, {Variant::I2(4)}));
  EXPECT_FALSE(call(13, {Variant::I2(2)}));
  EXPECT_TRUE(call(11, {Variant::I2(2)}));
  EXPECT_EQ(ExtByte(2, eb::ext::kHomeRequest), 1);
}

}  // namespace
}  // namespace quarn::control
