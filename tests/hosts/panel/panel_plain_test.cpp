// quarn-panel's plain parts: what each key does, the increments and the jog
// speed's steps, the status line's texts and the refusals' reasons, the
// touch-off's units, and the layout of a first start.
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>
#include <Qt>

#include "hosts/panel/first_layout.h"
#include "hosts/panel/panel_keys.h"
#include "hosts/panel/status_line.h"
#include "hosts/panel/touch_off_dlg.h"
#include "layout/layout_file.h"

namespace quarn::panel {
namespace {

// Axis 0, 1 and 2 are X, Y and Z, and direction is 1 for plus and 0 for minus. Fields an action
// does not use stay 0, which is also a valid axis and direction, so a caller has to look at the
// action first.
TEST(PanelKeys, EachKeyAndWhatItDoes) {
  const struct {
    const char* label;
    int key;
    KeyAction action;
    int axis, direction, increment;
  } rows[] = {
      {"F1", Qt::Key_F1, KeyAction::EmergencyStop, 0, 0, 0},
      {"Escape", Qt::Key_Escape, KeyAction::StopAll, 0, 0, 0},
      {"Right", Qt::Key_Right, KeyAction::Jog, 0, 1, 0},
      {"Left", Qt::Key_Left, KeyAction::Jog, 0, 0, 0},
      {"Up", Qt::Key_Up, KeyAction::Jog, 1, 1, 0},
      {"Down", Qt::Key_Down, KeyAction::Jog, 1, 0, 0},
      {"Page Up", Qt::Key_PageUp, KeyAction::Jog, 2, 1, 0},
      {"Page Down", Qt::Key_PageDown, KeyAction::Jog, 2, 0, 0},
      {"1", Qt::Key_1, KeyAction::Increment, 0, 0, 1},
      {"5", Qt::Key_5, KeyAction::Increment, 0, 0, 5},
      {"6 is nothing", Qt::Key_6, KeyAction::None, 0, 0, 0},
      {"0 is nothing", Qt::Key_0, KeyAction::None, 0, 0, 0},
      {"Plus", Qt::Key_Plus, KeyAction::Faster, 0, 0, 0},
      {"Minus", Qt::Key_Minus, KeyAction::Slower, 0, 0, 0},
      {"F2 is nothing", Qt::Key_F2, KeyAction::None, 0, 0, 0},
      {"A is nothing", Qt::Key_A, KeyAction::None, 0, 0, 0},
  };
  for (const auto& row : rows) {
    // No modifiers are passed, so this covers the default argument.
    const PanelKey k = PanelKeyFor(row.key);
    EXPECT_EQ(k.action, row.action) << row.label;
    EXPECT_EQ(k.axis, row.axis) << row.label;
    EXPECT_EQ(k.direction, row.direction) << row.label;
    EXPECT_EQ(k.increment, row.increment) << row.label;
  }
}

// The match on modifiers is exact: one key too few or too many gives None. Axis -1 stands for
// every axis, and a refused combination leaves the axis at 0, so it cannot be mistaken for home
// all.
TEST(PanelKeys, TheHomeKeysWantCtrlAndShiftAndNothingElse) {
  constexpr auto kCtrlShift = Qt::ControlModifier | Qt::ShiftModifier;
  const struct {
    const char* label;
    int key;
    Qt::KeyboardModifiers modifiers;
    KeyAction action;
    int axis;
  } rows[] = {
      {"Ctrl+Shift+X", Qt::Key_X, kCtrlShift, KeyAction::Home, 0},
      {"Ctrl+Shift+Y", Qt::Key_Y, kCtrlShift, KeyAction::Home, 1},
      {"Ctrl+Shift+Z", Qt::Key_Z, kCtrlShift, KeyAction::Home, 2},
      {"Ctrl+Shift+H: every axis", Qt::Key_H, kCtrlShift, KeyAction::Home, -1},
      {"X alone", Qt::Key_X, Qt::NoModifier, KeyAction::None, 0},
      {"Shift+X, a capital typed", Qt::Key_X, Qt::ShiftModifier, KeyAction::None, 0},
      {"Ctrl+Z, an undo", Qt::Key_Z, Qt::ControlModifier, KeyAction::None, 0},
      {"Ctrl+Shift+Alt+H", Qt::Key_H, kCtrlShift | Qt::AltModifier, KeyAction::None, 0},
      {"Ctrl+Shift+Meta+X", Qt::Key_X, kCtrlShift | Qt::MetaModifier, KeyAction::None, 0},
      {"Ctrl+Shift+A: no home key for A", Qt::Key_A, kCtrlShift, KeyAction::None, 0},
      // The others act whatever is held, as before; the keypad flag is no key held.
      {"Ctrl+Shift+Right still jogs", Qt::Key_Right, kCtrlShift, KeyAction::Jog, 0},
      {"keypad Plus", Qt::Key_Plus, Qt::KeypadModifier, KeyAction::Faster, 0},
  };
  for (const auto& row : rows) {
    // Qt reports keypad keys with a modifier flag of their own, so the rows include one to show
    // that it does not get in the way.
    const PanelKey k = PanelKeyFor(row.key, row.modifiers);
    EXPECT_EQ(k.action, row.action) << row.label;
    EXPECT_EQ(k.axis, row.axis) << row.label;
  }
}

TEST(PanelKeys, TheReadmeListsEveryKeyOfTheTable) {
  std::ifstream in(std::string(QUARN_SOURCE_DIR) + "/README.md");
  // An unreadable file ends the test here rather than reporting each key as missing.
  ASSERT_TRUE(in) << "README.md";
  std::stringstream text;
  text << in.rdbuf();
  // The search text starts with a line break and a table bar, so only the first cell of a table
  // row counts. A key merely mentioned in a sentence does not.
  for (const KeyHelp& k : KeyHelpLines())
    EXPECT_NE(text.str().find(std::string("\n| ") + k.keys + " |"), std::string::npos) << k.keys;
}

// Increment 1 is continuous and has no distance, as has a number outside 1 to 5. From 2 to 5 each
// step is a tenth of the one before, starting at 1 mm or 0.1 in, so the same number means another
// distance in the other unit.
TEST(PanelKeys, IncrementsInEitherUnitAndTheJogModeText) {
  const struct {
    int increment, units;
    std::optional<double> distance;
    const char* text;
  } rows[] = {
      {1, 0, std::nullopt, "Jog continuous 30 %"},
      {2, 0, 1, "Jog 1 mm 30 %"},
      {3, 0, 0.1, "Jog 0.1 mm 30 %"},
      {4, 0, 0.01, "Jog 0.01 mm 30 %"},
      {5, 0, 0.001, "Jog 0.001 mm 30 %"},
      {1, 1, std::nullopt, "Jog continuous 30 %"},
      {2, 1, 0.1, "Jog 0.1 in 30 %"},
      {5, 1, 0.0001, "Jog 0.0001 in 30 %"},
      {0, 0, std::nullopt, "Jog continuous 30 %"},
      {6, 1, std::nullopt, "Jog continuous 30 %"},
  };
  for (const auto& row : rows) {
    // The distances are compared exactly, without a tolerance, and an empty optional equals only
    // another empty one.
    EXPECT_EQ(IncrementDistance(row.increment, row.units), row.distance) << row.increment << " " << row.units;
    EXPECT_EQ(JogModeText(row.increment, row.units, 30), row.text) << row.increment << " " << row.units;
  }
}

// Steps that would leave the range stop at its ends, so 100 stays 100 and 10 stays 10.
TEST(PanelKeys, TheSpeedMovesByTenBetweenTenAndAHundred) {
  EXPECT_EQ(kStartSpeedPercent, 30);
  EXPECT_EQ(FasterSpeed(30), 40);
  EXPECT_EQ(FasterSpeed(90), 100);
  EXPECT_EQ(FasterSpeed(100), 100);
  EXPECT_EQ(SlowerSpeed(30), 20);
  EXPECT_EQ(SlowerSpeed(20), 10);
  EXPECT_EQ(SlowerSpeed(10), 10) << "never a jog of no speed";
}

// The facts are, in order, engine found, state bits, active limit names, units, increment and
// speed. Bit 1 is the latched e-stop, bit 5 a lost engine and bit 6 a simulation. A missing engine
// hides the e-stop text even with bit 1 set, and a lost one replaces the word Simulation. Enabled
// axes and the offset set keep their defaults here, so neither shows.
TEST(StatusLine, TheTextsOfEachState) {
  const struct {
    const char* label;
    StatusFacts facts;
    const char* expected;
  } rows[] = {
      {"no engine",
       {false, 1 << 1, {}, 0, 1, 30},
       "No engine: start quarn-engine or ./quarn machine --sim | mm | Jog continuous 30 %"},
      {"a machine, released", {true, 0, {}, 0, 1, 30}, "Machine | E-stop released | mm | Jog continuous 30 %"},
      {"a simulation, latched",
       {true, (1 << 6) | (1 << 1), {}, 1, 3, 50},
       "Simulation | E-stop latched | in | Jog 0.01 in 50 %"},
      {"lost",
       {true, (1 << 5) | (1 << 6) | (1 << 1), {}, 0, 1, 30},
       "Engine lost | E-stop latched | mm | Jog continuous 30 %"},
      {"the e-stop input and two limits",
       {true, (1 << 4) | (1 << 3), {"Limit X ++", "Limit Z --"}, 0, 3, 30},
       "Machine | E-stop released | E-stop input pressed | Limit X ++ active | Limit Z -- active | mm | Jog 0.1 mm 30 "
       "%"},
  };
  for (const auto& row : rows) EXPECT_EQ(StatusLine(row.facts), row.expected) << row.label;
}

// An axis counts as not homed only if it is enabled, and one such axis is enough for the text. An
// engine that is lost makes its flags worthless, so the text appears even when they are all set.
TEST(StatusLine, HomingAndTheOffsetSet) {
  // X and Z enabled; the facts that differ from a released simulation.
  const auto facts = [](int32_t state, std::array<bool, 6> homed, int set) {
    // Bit 6 is added to each state, so the rows need to name only the bits that differ. The short
    // lists leave the remaining axes false.
    StatusFacts f{true, (1 << 6) | state, {}, 0, 1, 30};
    f.enabled = {true, false, true};
    f.homed = homed;
    f.offsetSet = set;
    return f;
  };
  StatusFacts noAxis = facts(0, {}, 1);
  noAxis.enabled = {};
  // The engine is marked as not found after the facts are built, because the helper sets it to
  // found.
  StatusFacts noEngine = facts(1 << 1, {}, 2);
  noEngine.engineFound = false;
  // Bit 7 is homing, bit 2 motion and bit 8 a home switch that was not found. The order of the
  // parts is fixed: e-stop, homing or its failure, not homed, offset set, unit, jog mode.
  const struct {
    const char* label;
    StatusFacts facts;
    const char* expected;
  } rows[] = {
      {"nothing homed", facts(0, {}, 1),
       "Simulation | E-stop released | not homed | Offset set 1 | mm | Jog continuous 30 %"},
      {"X homed, Z not", facts(0, {true}, 1),
       "Simulation | E-stop released | not homed | Offset set 1 | mm | Jog continuous 30 %"},
      {"every enabled axis homed; Y is off", facts(0, {true, false, true}, 6),
       "Simulation | E-stop released | Offset set 6 | mm | Jog continuous 30 %"},
      {"Y homed does not count: X and Z are the enabled ones", facts(0, {false, true, false}, 1),
       "Simulation | E-stop released | not homed | Offset set 1 | mm | Jog continuous 30 %"},
      {"homing runs", facts((1 << 7) | (1 << 2), {true}, 3),
       "Simulation | E-stop released | Homing | not homed | Offset set 3 | mm | Jog continuous 30 %"},
      {"a switch not found", facts(1 << 8, {true}, 1),
       "Simulation | E-stop released | home switch not found | not homed | Offset set 1 | mm | Jog continuous 30 %"},
      {"the engine lost: its homed flags are stale", facts((1 << 5) | (1 << 1), {true, false, true}, 1),
       "Engine lost | E-stop latched | not homed | Offset set 1 | mm | Jog continuous 30 %"},
      {"no axis enabled: nothing to home", noAxis,
       "Simulation | E-stop released | Offset set 1 | mm | Jog continuous 30 %"},
      {"no engine: no homed flags, but the set is a setting", noEngine,
       "No engine: start quarn-engine or ./quarn machine --sim | Offset set 2 | mm | Jog continuous 30 %"},
      {"a set outside 1 to 6 (a failed call) is not shown", facts(0, {true, false, true}, -1),
       "Simulation | E-stop released | mm | Jog continuous 30 %"},
      {"nor 7", facts(0, {true, false, true}, 7), "Simulation | E-stop released | mm | Jog continuous 30 %"},
  };
  for (const auto& row : rows) EXPECT_EQ(StatusLine(row.facts), row.expected) << row.label;
}

// When several reasons apply, one is named, in a fixed order. A missing or lost engine comes
// before an axis that is off, that before the latched e-stop, and a homing before plain motion. So
// Z off with the e-stop latched reads as Z is off.
TEST(StatusLine, WhyAHomeOrATouchOffWasRefused) {
  const auto facts = [](int32_t state, bool engine = true) {
    StatusFacts f{engine, state, {}, 0, 1, 30};
    f.enabled = {true, true, false};
    return f;
  };
  // With no axis enabled, home all has nothing to act on, which gets a reason of its own instead
  // of naming one axis.
  StatusFacts nothingOn = facts(0);
  nothingOn.enabled = {};
  // The touch-off text explains only the engine and the axis. For a latch or a motion it says that
  // the control refused. Axis -1 reads as All, while other numbers outside 0 to 5 give a question
  // mark.
  const struct {
    const char* label;
    StatusFacts facts;
    int axis;
    const char* home;
    const char* touchOff;
  } rows[] = {
      {"no engine", facts(1 << 1, false), 0, "Home X refused: no engine", "Touch off X refused: no engine"},
      {"the engine lost", facts(1 << 5), 1, "Home Y refused: no engine", "Touch off Y refused: no engine"},
      {"the axis is off", facts(1 << 1), 2, "Home Z refused: Z is off", "Touch off Z refused: Z is off"},
      {"latched", facts(1 << 1), 0, "Home X refused: the e-stop is latched",
       "Touch off X refused: the control refused it"},
      {"homing, which is motion too", facts((1 << 7) | (1 << 2)), 0, "Home X refused: a homing runs",
       "Touch off X refused: the control refused it"},
      {"a jog", facts(1 << 2), 1, "Home Y refused: a motion runs", "Touch off Y refused: the control refused it"},
      {"nothing the panel can see", facts(0), 0, "Home X refused: the control refused it",
       "Touch off X refused: the control refused it"},
      {"home all, latched", facts(1 << 1), -1, "Home All refused: the e-stop is latched",
       "Touch off All refused: the control refused it"},
      {"home all, nothing on", nothingOn, -1, "Home All refused: no axis is enabled",
       "Touch off All refused: no axis is enabled"},
      {"an axis past C", facts(0), 6, "Home ? refused: no such axis", "Touch off ? refused: no such axis"},
      {"a negative axis", facts(0), -7, "Home ? refused: no such axis", "Touch off ? refused: no such axis"},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(HomeRefusal(row.facts, row.axis), row.home) << row.label;
    EXPECT_EQ(TouchOffRefusal(row.facts, row.axis), row.touchOff) << row.label;
  }
}

// Mode 0 means mm and mode 1 inches, whatever the machine uses. Other modes, 77 included, take the
// machine's unit, and a machine unit that is neither 0 nor 1 counts as mm.
TEST(TouchOff, TheEntrysUnitAndItsValueInTheMachinesUnit) {
  const struct {
    const char* label;
    int mode, machine, unit;
  } units[] = {
      {"an mm read-out on an inch machine", 0, 1, 0},
      {"an inch read-out on an mm machine", 1, 0, 1},
      {"counts: the machine's unit", 3, 1, 1},
      {"degrees on an mm machine", 2, 0, 0},
      {"a mode from a layout file past the table", 77, 1, 1},
      {"a Units value that is neither: mm", 4, 5, 0},
  };
  for (const auto& row : units) EXPECT_EQ(TouchOffUnit(row.mode, row.machine), row.unit) << row.label;
  // Only a change between mm and inches scales the value, by 25.4: -12.7 mm becomes -0.5 in. A
  // unit of 9 is read as mm, so 2 stays 2 on its way to mm.
  const struct {
    double value;
    int from, to;
    double expected;
  } values[] = {
      {1, 1, 0, 25.4}, {25.4, 0, 1, 1}, {-12.7, 0, 1, -0.5}, {3.25, 0, 0, 3.25}, {3.25, 1, 1, 3.25}, {2, 9, 0, 2},
  };
  for (const auto& row : values)
    EXPECT_DOUBLE_EQ(ConvertUnit(row.value, row.from, row.to), row.expected) << row.value << " " << row.from;
}

TEST(StatusLine, LimitSignalsAreTheLimitsNotTheHomeSwitches) {
  // Signals come in threes for each of six axes, the third being the home switch. So 0 and 1 are
  // limits, 2 is not, and 16 is the last one. The loop goes beyond both ends to cover -1 and the
  // signals from 18 on.
  for (int s = -1; s < 27; ++s) EXPECT_EQ(IsLimitSignal(s), s >= 0 && s < 18 && s % 3 != 2) << s;
}

TEST(FirstLayout, AReadOutPerEnabledAxisTheEstopAndAPadForXAndY) {
  // The text is parsed back by the layout reader, so the tests check the records a panel would
  // load and not the spelling of the file.
  const auto read = [](const std::string& text) { return layout::ReadLayout(text, layout::JogRecords::Read); };
  const std::vector<layout::LayoutRecord> xz = read(FirstLayoutText({true, false, true, false, false, false}, 1));
  // The count must hold before the records are indexed, and std::get throws if a record is of
  // another kind, so the order of the records is checked too.
  ASSERT_EQ(xz.size(), 4u);
  const auto& x = std::get<layout::DroRecord>(xz[0]);
  const auto& z = std::get<layout::DroRecord>(xz[1]);
  EXPECT_EQ(x.source, 0);
  EXPECT_EQ(z.source, 2);
  EXPECT_EQ(x.displayMode, 1) << "inches";
  // The label stands to the left of the read-out, so the rectangle has to start at least one
  // label's width from the edge.
  EXPECT_GE(x.rect.left, kLabelWidth) << "room for the label";
  EXPECT_GT(z.rect.top, x.rect.bottom) << "one below the other";
  EXPECT_TRUE(std::holds_alternative<layout::EmgRecord>(xz[2]));
  // The pad is there because X is enabled, and it still carries both axes although Y is off.
  const auto& pad = std::get<layout::JogRecord>(xz[3]);
  EXPECT_EQ(pad.horizontalAxis, 0);
  EXPECT_EQ(pad.verticalAxis, 1);

  const std::vector<layout::LayoutRecord> none = read(FirstLayoutText({}, 0));
  ASSERT_EQ(none.size(), 1u) << "the e-stop button alone";
  EXPECT_TRUE(std::holds_alternative<layout::EmgRecord>(none[0]));
  // The three values given leave the other axes off. Z alone yields its read-out and the e-stop
  // button.
  const std::vector<layout::LayoutRecord> zOnly = read(FirstLayoutText({false, false, true}, 0));
  ASSERT_EQ(zOnly.size(), 2u) << "no pad without X or Y";
  EXPECT_EQ(std::get<layout::DroRecord>(zOnly[0]).displayMode, 0);
}

// The axis chosen is the first enabled one that has no read-out yet. The layout shows X and Z, so
// with X, Y and Z enabled the choice is Y. If all enabled axes are shown it falls back to the
// first of them, and with none enabled to X.
TEST(FirstLayout, AnAddedReadOutTakesTheNextAxisWithoutOneBelowTheLowestWidget) {
  const std::array<bool, 6> xyz{true, true, true};
  const std::string first = FirstLayoutText({true, false, true}, 0);
  const struct {
    const char* label;
    std::string layout;
    std::array<bool, 6> enabled;
    int units;
    int source, mode;
  } rows[] = {
      {"Y has none", first, xyz, 0, 1, 0},
      {"every axis shown: the first enabled", first, {true, false, true}, 1, 0, 1},
      {"nothing enabled: X", first, {}, 0, 0, 0},
      {"an empty window", "", {false, false, true}, 0, 2, 0},
  };
  for (const auto& row : rows) {
    const std::vector<layout::LayoutRecord> before = layout::ReadLayout(row.layout, layout::JogRecords::Read);
    const std::vector<layout::LayoutRecord> after =
        layout::ReadLayout(WithReadOut(row.layout, row.enabled, row.units), layout::JogRecords::Read);
    // Exactly one record is added. The check also protects the loop and the back() below from a
    // shorter list.
    ASSERT_EQ(after.size(), before.size() + 1) << row.label;
    // Existing records must come through unchanged and in their order, since a rewritten layout
    // would otherwise disturb what the operator has placed.
    for (size_t i = 0; i < before.size(); ++i) EXPECT_TRUE(after[i] == before[i]) << row.label << i;
    const auto& dro = std::get<layout::DroRecord>(after.back());
    EXPECT_EQ(dro.source, row.source) << row.label;
    EXPECT_EQ(dro.displayMode, row.mode) << row.label;
    // Starting from 0 gives the empty window a bound as well: there the new read-out must begin
    // below the top edge.
    int32_t bottom = 0;
    // The records are variants of different types, so a generic lambda reads the rectangle that
    // each of them has.
    for (const auto& r : before) std::visit([&](const auto& rec) { bottom = std::max(bottom, rec.rect.bottom); }, r);
    EXPECT_GT(dro.rect.top, bottom) << row.label;
  }
}

}  // namespace
}  // namespace quarn::panel
