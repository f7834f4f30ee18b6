// IQuarnocxPanel's operator rows called by dispatch id, as a host calls
// them: each argument's range, each refusal, and what each writes to the
// block. No engine: the block is filled by hand where an engine would.
#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <QDir>
#include <QString>

#include "control/module_settings.h"
#include "control/quarnocx_ctrl.h"
#include "control/quarnocx_panel.h"
#include "engine/engine_block.h"
#include "platform/ui/prompt.h"
#include "tests/control/test_support.h"
#include "tests/support/files.h"
#include "tests/support/sandbox.h"

namespace quarn::control {
namespace {

namespace eb = engine;
using automation::Variant;

// Answers every prompt the control raises, so no test waits for an operator. It keeps message
// texts for checking. Construction installs it for the whole process and destruction sets the
// handler to null rather than to a previous one, so two must not overlap.
class Prompts : public ui::PromptHandler {
 public:
  Prompts() { ui::SetPromptHandler(this); }
  ~Prompts() override { ui::SetPromptHandler(nullptr); }
  int Message(const QString& text, const QString&, int) override {
    messages.push_back(text);
    return ui::IDOK;
  }
  // Empty until a test sets `file`; SaveLayoutToWritesWhatSaveLayoutWrites sets it to choose where
  // SaveLayout writes.
  std::optional<QString> File(const ui::FileDialogRequest&) override { return file; }
  // The dialog is not run, so a call such as AboutBox returns to the test at once.
  int Modal(QDialog&) override { return ui::IDCANCEL; }
  std::vector<QString> messages;
  std::optional<QString> file;
};

// Every ordered comparison with NaN is false, so a range check written as "below 0 or above 1"
// would let it through; the refusal tables need it as a row of its own.
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// A base class, because bases are constructed before members: the application must exist before
// Panel's QWidget is made.
struct WithApp {
  WithApp() { testing::App(); }
};

// A control sited in a host window and reached through its dispatch interface, with the block set
// up by hand: axes 0 to 2 on, 3 to 5 left off. Tests build a new one wherever leftovers in the
// block would blur a result.
struct Panel : WithApp {
  Panel() : ctrl(testing::NewControl()), site(&host, /*inPlace=*/false) {
    host.resize(800, 600);
    ctrl.As<automation::IOleObject>()->SetClientSite(&site);
    // EXPECT rather than ASSERT, since a fatal assertion returns from the function and cannot be
    // used in a constructor.
    EXPECT_EQ(ctrl->QueryInterface(kIidQuarnocxPanel, panel.Out()), automation::S_OK);
    // As a load of a configuration with X, Y and Z on.
    for (int a = 0; a < 3; ++a) Block().SetByte(eb::AxisField(a, eb::axis::kOn), 1);
    // While this byte is set, AxisEnabled answers from the block; cleared, it answers from the
    // settings. AxisPositionEnabledUnitsAndOffsetSet clears it to show the change.
    Block().SetByte(eb::block::kConfigured, 1);
  }
  // The body runs before any member is destroyed, so the control closes while its site, host
  // window and prompt handler all still exist.
  ~Panel() { ctrl.As<automation::IOleObject>()->Close(); }

  eb::EngineBlock Block() { return ctrl->Block(); }
  // Expects S_OK from Invoke even for arguments the method refuses: a refusal shows in the
  // returned value, not in the status. Each call gets a new `result`, so nothing carries over from
  // an earlier one.
  Variant Call(automation::DISPID id, std::vector<Variant> args = {}) {
    automation::DispParams params;
    params.args = std::move(args);
    Variant result;
    EXPECT_EQ(panel->Invoke(id, automation::DISPATCH_METHOD, params, &result, nullptr), automation::S_OK) << id;
    return result;
  }
  // Arguments in declaration order, as the table test writes them.
  bool JogStart(int16_t a, int16_t dir, double speed) {
    return Call(dispidJogStart, {Variant::I2(a), Variant::I2(dir), Variant::R8(speed)}).AsBool();
  }
  bool JogStep(int16_t a, int16_t dir, double distance, double speed) {
    return Call(dispidJogStep, {Variant::I2(a), Variant::I2(dir), Variant::R8(distance), Variant::R8(speed)}).AsBool();
  }
  uint8_t Active(int a) { return Block().Byte(eb::AxisField(a, eb::axis::kJogActive)); }
  // The step request lies in the extension fields, apart from the jog's active byte, so the tests
  // can tell a step move from a jog on the same axis.
  uint8_t StepRequest(int a) { return Block().Byte(eb::AxisExtField(a, eb::ext::kStepRequest)); }

  // Members are built in this order and destroyed in reverse. `site` takes the address of `host`,
  // so the window has to come first and go last.
  QWidget host;
  automation::ComPtr<CQuarnocxCtrl> ctrl;
  testing::FakeSite site;
  automation::ComPtr<automation::IDispatch> panel;
  // Last, so the handler is in place before the constructor body runs and is removed before the
  // other members go.
  Prompts prompts;
};

TEST(OperatorRows, AreListedWithTheirIdsAndTypes) {
  testing::App();
  const struct {
    automation::DISPID id;
    const char* name;
    uint16_t result;
    std::vector<uint16_t> params;
  } rows[] = {
      {3, "EngineState", automation::VT_I4, {}},
      {4, "AxisPosition", automation::VT_R8, {automation::VT_I2}},
      {5, "JogStart", automation::VT_BOOL, {automation::VT_I2, automation::VT_I2, automation::VT_R8}},
      {6, "JogStop", automation::VT_EMPTY, {automation::VT_I2}},
      {7, "JogStep", automation::VT_BOOL, {automation::VT_I2, automation::VT_I2, automation::VT_R8, automation::VT_R8}},
      {8, "EmergencyClick", automation::VT_BOOL, {}},
      {9, "WidgetInfo", automation::VT_BSTR, {automation::VT_I2}},
      {10, "InputLevel", automation::VT_I2, {automation::VT_I2}},
      {17, "TestMachineIO", automation::VT_EMPTY, {}},
      {18, "SaveLayoutTo", automation::VT_BOOL, {automation::VT_BSTR}},
      {19, "AxisEnabled", automation::VT_BOOL, {automation::VT_I2}},
      {20, "DisplayUnits", automation::VT_I2, {}},
      {21, "ActiveOffsetSet", automation::VT_I2, {}},
  };
  // Compares the published method table with fixed ids and types. Hosts call by id and argument
  // type, so a renumbered or retyped row would break them even where the C++ still builds.
  for (const auto& row : rows) {
    const automation::MethodInfo* m = kIQuarnocxPanel.FindByName(row.name);
    ASSERT_NE(m, nullptr) << row.name;
    EXPECT_EQ(m->id, row.id) << row.name;
    EXPECT_EQ(m->result, row.result) << row.name;
    // Fatal, because the loop below indexes both lists by the row's count.
    ASSERT_EQ(m->params.size(), row.params.size()) << row.name;
    for (size_t i = 0; i < row.params.size(); ++i) EXPECT_EQ(m->params[i].type, row.params[i]) << row.name << i;
  }
  // 2 + 6 + the 13 rows above = 21, so a method added without a row here fails the test.
  EXPECT_EQ(kIQuarnocxPanel.methods.size(), 21u) << "the two jog pad rows, the six homing rows and these";
}

// Each row departs in one respect from the call (0, 1, 0.3), which the next test shows is
// accepted, so a refusal can only come from that one thing. Axis 3 is refused because Panel
// switches on just 0 to 2.
TEST(OperatorRows, JogStartRefusesEveryArgumentOutOfRangeAndEveryBusyAxis) {
  const struct {
    const char* label;
    std::function<void(Panel&)> before;
    int16_t axis, direction;
    double speed;
  } refused[] = {
      {"axis below X", {}, -1, 1, 0.3},
      {"the spindle", {}, 6, 1, 0.3},
      {"a large axis", {}, 32767, 1, 0.3},
      {"direction 2", {}, 0, 2, 0.3},
      {"direction -1", {}, 0, -1, 0.3},
      {"speed below 0", {}, 0, 1, -0.01},
      {"speed above 1", {}, 0, 1, 1.01},
      {"speed NaN", {}, 0, 1, kNaN},
      {"an axis that is off", {}, 3, 1, 0.3},
      {"the e-stop latched", [](Panel& p) { p.Block().SetEmergency(true); }, 0, 1, 0.3},
      {"a jog runs on it", [](Panel& p) { p.Block().SetByte(eb::AxisField(0, eb::axis::kJogActive), 1); }, 0, 1, 0.3},
      {"a step move runs on it", [](Panel& p) { p.Block().SetByte(eb::AxisExtField(0, eb::ext::kStepRequest), 1); }, 0,
       1, 0.3},
  };
  for (const auto& row : refused) {
    Panel p;
    if (row.before) row.before(p);
    // Read after `before`, since the row with a running jog sets this byte to 1 itself; a refusal
    // must leave it as found.
    const uint8_t wasActive = p.Active(0);
    EXPECT_FALSE(p.JogStart(row.axis, row.direction, row.speed)) << row.label;
    EXPECT_EQ(p.Active(0), wasActive) << row.label;
    EXPECT_EQ(p.Block().I32(eb::AxisField(0, eb::axis::kJogSpeed)), 0) << row.label;
    // A refused start must not take the lease either, which is 0 in a new block.
    EXPECT_EQ(p.Block().U32(eb::ext::kLease), 0u) << row.label;
  }
}

// 1000 steps per unit at 2 units per second is 2000 steps per second, so 512000 makes 256 jog
// speed units per step per second, and 0.3 × 512000 = 153600.
TEST(OperatorRows, JogStartRunsAFractionOfTheVelocityLimitUntilJogStop) {
  Panel p;
  // The motor defaults: X 1000 steps per unit at 2 units per second, 512000
  // in jog speed units; 30 % of it is 153600, with the full acceleration.
  ASSERT_TRUE(p.JogStart(0, 1, 0.3));
  EXPECT_EQ(p.Active(0), 1);
  EXPECT_EQ(p.Block().I32(eb::AxisField(0, eb::axis::kJogSpeed)), 153600);
  EXPECT_EQ(p.Block().I32(eb::AxisField(0, eb::axis::kJogTarget)), 153600);
  EXPECT_EQ(p.Block().I32(eb::AxisField(0, eb::axis::kJogAccel)), 40);
  EXPECT_EQ(p.Block().I32(eb::AxisField(0, eb::axis::kJogDir)), 1);
  EXPECT_NE(p.Block().U32(eb::ext::kLease), 0u);
  EXPECT_TRUE(p.ctrl->LeaseTimerActive());
  // Asks for the other direction and full speed, so a running jog can be neither reversed nor sped
  // up by starting it again.
  EXPECT_FALSE(p.JogStart(0, 0, 1)) << "a second start on a running axis";
  // Both values are edges that must be accepted: direction 0 and a speed of exactly 1.
  ASSERT_TRUE(p.JogStart(1, 0, 1.0));
  EXPECT_EQ(p.Block().I32(eb::AxisField(1, eb::axis::kJogDir)), 0);

  // JogStop returns nothing, so an axis out of range is ignored silently; the block is the only
  // place to see that no neighbouring or clamped axis was stopped.
  for (int16_t a : {int16_t(-1), int16_t(6), int16_t(-32768)}) p.Call(dispidJogStop, {Variant::I2(a)});
  EXPECT_EQ(p.Block().Byte(eb::AxisField(0, eb::axis::kJogStop)), 0) << "no stop from an axis out of range";
  EXPECT_EQ(p.Block().Byte(eb::AxisField(6, eb::axis::kJogStop)), 0);
  p.Call(dispidJogStop, {Variant::I2(0)});
  EXPECT_EQ(p.Block().Byte(eb::AxisField(0, eb::axis::kJogStop)), 1);
  // The stop is per axis: Y goes on jogging, which leaves a running jog for the dialog below to
  // end.
  EXPECT_EQ(p.Block().Byte(eb::AxisField(1, eb::axis::kJogStop)), 0);
  // A modal dialog takes the host's hold too.
  p.ctrl->AboutBox();
  EXPECT_EQ(p.Block().Byte(eb::AxisField(1, eb::axis::kJogStop)), 1);
}

// The distance becomes whole steps by rounding: 0.1 × 1000 = 100, while 0.0004 × 1000 = 0.4 rounds
// to 0 and is refused rather than started as an empty move. 3e6 × 1000 = 3e9 is past the 32-bit
// field's 2147483647.
TEST(OperatorRows, JogStepWritesExactlyTheRoundedStepsOrNothing) {
  const struct {
    const char* label;
    int16_t axis;
    double distance;
    std::optional<int32_t> steps;
  } rows[] = {
      {"0.1 mm on X of 1000 steps", 0, 0.1, 100},
      {"0.001 mm is one step", 0, 0.001, 1},
      {"0.0004 mm rounds to nothing", 0, 0.0004, std::nullopt},
      {"zero", 0, 0, std::nullopt},
      {"negative", 0, -1, std::nullopt},
      {"NaN", 0, kNaN, std::nullopt},
      {"past the distance field", 0, 3e6, std::nullopt},
      {"an axis that is off", 4, 0.1, std::nullopt},
      {"the spindle", 6, 0.1, std::nullopt},
  };
  for (const auto& row : rows) {
    Panel p;
    const bool ok = p.JogStep(row.axis, 1, row.distance, 0.3);
    EXPECT_EQ(ok, row.steps.has_value()) << row.label;
    // The spindle row looks at axis 0 instead, to see that nothing was written there.
    const int a = row.axis < 6 ? row.axis : 0;
    EXPECT_EQ(p.StepRequest(a), row.steps ? 1 : 0) << row.label;
    EXPECT_EQ(p.Block().I32(eb::AxisExtField(a, eb::ext::kStepDistance)), row.steps.value_or(0)) << row.label;
    EXPECT_EQ(p.Active(a), 0) << row.label << ": a step move is no jog";
    if (row.steps) {
      EXPECT_EQ(p.Block().I32(eb::AxisField(a, eb::axis::kJogSpeed)), 153600) << row.label;
    }
  }
  // One panel for the whole sequence, so the order counts: the refusals come before the accepted
  // step. With no engine to clear the request, that step stays pending and blocks both calls after
  // it.
  Panel p;
  p.Block().SetEmergency(true);
  EXPECT_FALSE(p.JogStep(0, 1, 0.1, 0.3)) << "the e-stop latched";
  p.Block().SetEmergency(false);
  EXPECT_FALSE(p.JogStep(0, 1, 0.1, 1.5)) << "speed above 1";
  ASSERT_TRUE(p.JogStep(0, 0, 0.1, 0.3));
  EXPECT_FALSE(p.JogStep(0, 0, 0.1, 0.3)) << "a step move runs";
  EXPECT_FALSE(p.JogStart(0, 0, 0.3)) << "a jog over a step move";
}

TEST(OperatorRows, EmergencyClickWithoutAButtonLatchesButNeverReleases) {
  Panel p;
  // Every output starts on, so the zeros checked below prove that the latch switched them off.
  for (int n = 0; n < eb::output::kCount; ++n) p.Block().SetOutputState(n, true);
  ASSERT_TRUE(p.JogStart(0, 1, 0.3));
  EXPECT_TRUE(p.Call(dispidEmergencyClick).AsBool());
  EXPECT_TRUE(p.Block().Emergency());
  for (int n = 0; n < eb::output::kCount; ++n) EXPECT_EQ(p.Block().Byte(eb::OutputField(n, eb::output::kState)), 0);
  EXPECT_EQ(p.Block().Byte(eb::AxisField(0, eb::axis::kJogStop)), 1) << "the jog ends with the latch";
  EXPECT_NE(p.Block().U32(eb::ext::kDoorbell), 0u);
  // False because nothing changed: with no button placed, a second click leaves the latch set.
  EXPECT_FALSE(p.Call(dispidEmergencyClick).AsBool());
  EXPECT_TRUE(p.Block().Emergency()) << "only a button releases";
}

TEST(OperatorRows, EmergencyClickIsAClickOnTheFirstButton) {
  Panel p;
  // The read-out goes in first, so the button is not at the head of the list and has to be
  // searched for.
  ASSERT_TRUE(p.ctrl->AddDRO(10, 10, 200, 40));
  ASSERT_TRUE(p.ctrl->AddEmergency(10, 60, 128, 40));
  ASSERT_TRUE(p.Call(dispidEmergencyClick).AsBool());
  EXPECT_TRUE(p.Block().Emergency());
  // With a button the same call toggles: the first click latches, this one releases.
  ASSERT_TRUE(p.Call(dispidEmergencyClick).AsBool());
  EXPECT_FALSE(p.Block().Emergency());
  for (int n = eb::output::kFirstEnable; n <= eb::output::kLastEnable; ++n)
    EXPECT_EQ(p.Block().Byte(eb::OutputField(n, eb::output::kState)), 1) << "the enables come back";
  EXPECT_EQ(p.Block().Byte(eb::OutputField(0, eb::output::kState)), 0);
}

// Indexes follow the order of placing. Each text is the kind, then x, y, width and height;
// read-outs and jog pads add two more numbers, the button none. An index outside the list gives an
// empty text.
TEST(OperatorRows, WidgetInfoDescribesTheListInOrderAndNothingPastIt) {
  Panel p;
  ASSERT_TRUE(p.ctrl->AddDRO(10, 20, 200, 40));
  ASSERT_TRUE(p.ctrl->AddEmergency(10, 70, 128, 40));
  ASSERT_TRUE(p.ctrl->AddJogPad(300, 20, 124, 104));
  const struct {
    int16_t index;
    const char* expected;
  } rows[] = {
      {0, "DRO 10 20 200 40 0 1"},
      {1, "EMG 10 70 128 40"},
      {2, "JOG 300 20 124 104 0 1"},
      {3, ""},
      {-1, ""},
      {32767, ""},
  };
  for (const auto& row : rows)
    EXPECT_EQ(automation::FromBstr(p.Call(dispidWidgetInfo, {Variant::I2(row.index)}).AsStr()), row.expected)
        << row.index;
}

TEST(OperatorRows, InputLevelReportsConfiguredEntriesOnly) {
  Panel p;
  p.Block().SetByte(eb::InputField(0, eb::input::kActive), 1);
  p.Block().SetByte(eb::InputField(0, eb::input::kDriver8), 1);
  p.Block().SetByte(eb::InputField(25, eb::input::kActive), 1);
  // Not configured: the engine's byte is not looked at.
  p.Block().SetByte(eb::InputField(1, eb::input::kDriver8), 1);
  // Signal 25 is configured with its level byte unset, so it reads 0; signal 1 has the level set
  // but is not configured, so it reads -1. Signal 26 is the first past the end.
  const struct {
    int16_t signal;
    int16_t expected;
  } rows[] = {{0, 1}, {25, 0}, {1, -1}, {-1, -1}, {26, -1}, {-32768, -1}};
  for (const auto& row : rows)
    EXPECT_EQ(p.Call(dispidInputLevel, {Variant::I2(row.signal)}).AsI2(), row.expected) << row.signal;
}

TEST(OperatorRows, SaveLayoutToWritesWhatSaveLayoutWrites) {
  Panel p;
  const QString dir = QString::fromStdString(test::BoxOrTemp().string());
  const QString named = QDir(dir).filePath("named.lay"), chosen = QDir(dir).filePath("chosen.lay");
  EXPECT_FALSE(p.Call(dispidSaveLayoutTo, {Variant::Str(named.toStdString())}).AsBool()) << "no widget";
  EXPECT_FALSE(QFile::exists(named));
  ASSERT_TRUE(p.ctrl->AddDRO(10, 20, 200, 40));
  ASSERT_TRUE(p.ctrl->AddJogPad(300, 20, 124, 104));
  EXPECT_TRUE(p.Call(dispidSaveLayoutTo, {Variant::Str(named.toStdString())}).AsBool());
  // SaveLayout asks for its path through the prompt handler, whereas SaveLayoutTo takes it as an
  // argument; this answers that question so the two files can be compared.
  p.prompts.file = chosen;
  ASSERT_TRUE(p.ctrl->SaveLayout());
  EXPECT_EQ(test::ReadFile(named), test::ReadFile(chosen));
  // Two empty results would also compare equal, so the content is checked separately.
  EXPECT_FALSE(test::ReadFile(named).isEmpty());
  EXPECT_FALSE(p.Call(dispidSaveLayoutTo, {Variant::Str("")}).AsBool());
  EXPECT_FALSE(p.Call(dispidSaveLayoutTo, {Variant::Str("/nonexistent/dir/x.lay")}).AsBool());
  EXPECT_TRUE(p.prompts.messages.empty()) << "no dialog, no message";
}

TEST(OperatorRows, AxisPositionEnabledUnitsAndOffsetSet) {
  Panel p;
  p.Block().SetI32(eb::AxisField(0, eb::axis::kPosition), -1250);
  EXPECT_DOUBLE_EQ(p.Call(dispidAxisPosition, {Variant::I2(0)}).AsR8(), -1.25) << "X of 1000 steps";
  // An axis out of range reads 0, which a caller cannot tell from a real position of 0.
  EXPECT_DOUBLE_EQ(p.Call(dispidAxisPosition, {Variant::I2(7)}).AsR8(), 0);
  const struct {
    int16_t axis;
    bool expected;
  } axes[] = {{0, true}, {2, true}, {3, false}, {6, false}, {-1, false}, {32767, false}};
  for (const auto& row : axes) EXPECT_EQ(p.Call(dispidAxisEnabled, {Variant::I2(row.axis)}).AsBool(), row.expected);
  // Before any load the settings answer: A on there, X off.
  ModuleSettings().WriteInt("AAxisOn", 1);
  // The settings now contradict the block on both X and A, so each answer below shows which of the
  // two was consulted.
  ModuleSettings().WriteInt("XAxisOn", 0);
  EXPECT_FALSE(p.Call(dispidAxisEnabled, {Variant::I2(3)}).AsBool()) << "the loaded configuration still holds";
  p.Block().SetByte(eb::block::kConfigured, 0);
  EXPECT_TRUE(p.Call(dispidAxisEnabled, {Variant::I2(3)}).AsBool());
  EXPECT_FALSE(p.Call(dispidAxisEnabled, {Variant::I2(0)}).AsBool());
  EXPECT_EQ(p.Call(dispidDisplayUnits).AsI2(), 0);
  ModuleSettings().WriteInt("Units", 1);
  EXPECT_EQ(p.Call(dispidDisplayUnits).AsI2(), 1);
  ModuleSettings().WriteInt("Units", 7);
  EXPECT_EQ(p.Call(dispidDisplayUnits).AsI2(), 0) << "anything but 1 counts in millimetres";
  EXPECT_EQ(p.Call(dispidActiveOffsetSet).AsI2(), 1);
  ModuleSettings().WriteInt("OffsetSet", 4);
  EXPECT_EQ(p.Call(dispidActiveOffsetSet).AsI2(), 4);
  ModuleSettings().WriteInt("OffsetSet", 9);
  EXPECT_EQ(p.Call(dispidActiveOffsetSet).AsI2(), 1) << "a stored set out of range reads 1";
}

TEST(OperatorRows, EngineStateReadsTheBlockAndTheSettings) {
  Panel p;
  // The block's configured byte is already 1 here, so bit 9 does not follow it; the bit goes once
  // the stored "Configured" is 1.
  EXPECT_EQ(p.Call(dispidEngineState).AsI4(), 1 << 9) << "never configured, nothing else";
  ModuleSettings().WriteInt("Configured", 1);
  p.Block().SetEmergency(true);
  p.Block().SetU32(eb::ext::kEngineKind, eb::ext::kKindSimulation);
  // The whole value is compared, 2 + 64 = 66, so a stray extra bit fails too.
  EXPECT_EQ(p.Call(dispidEngineState).AsI4(), (1 << 1) | (1 << 6));
}

}  // namespace
}  // namespace quarn::control
