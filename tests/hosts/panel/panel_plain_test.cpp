// quarn-panel's plain parts: what each key does, the increments and the jog
// speed's steps, the status line's texts, and the layout of a first start.
#include <gtest/gtest.h>
#include <Qt>

#include "hosts/panel/first_layout.h"
#include "hosts/panel/panel_keys.h"
#include "hosts/panel/status_line.h"
#include "layout/layout_file.h"

namespace quarn::panel {
namespace {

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
    const PanelKey k = PanelKeyFor(row.key);
    EXPECT_EQ(k.action, row.action) << row.label;
    EXPECT_EQ(k.axis, row.axis) << row.label;
    EXPECT_EQ(k.direction, row.direction) << row.label;
    EXPECT_EQ(k.increment, row.increment) << row.label;
  }
}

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
    EXPECT_EQ(IncrementDistance(row.increment, row.units), row.distance) << row.increment << " " << row.units;
    EXPECT_EQ(JogModeText(row.increment, row.units, 30), row.text) << row.increment << " " << row.units;
  }
}

TEST(PanelKeys, TheSpeedMovesByTenBetweenTenAndAHundred) {
  EXPECT_EQ(kStartSpeedPercent, 30);
  EXPECT_EQ(FasterSpeed(30), 40);
  EXPECT_EQ(FasterSpeed(90), 100);
  EXPECT_EQ(FasterSpeed(100), 100);
  EXPECT_EQ(SlowerSpeed(30), 20);
  EXPECT_EQ(SlowerSpeed(20), 10);
  EXPECT_EQ(SlowerSpeed(10), 10) << "never a jog of no speed";
}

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

TEST(StatusLine, LimitSignalsAreTheLimitsNotTheHomeSwitches) {
  for (int s = -1; s < 27; ++s) EXPECT_EQ(IsLimitSignal(s), s >= 0 && s < 18 && s % 3 != 2) << s;
}

TEST(FirstLayout, AReadOutPerEnabledAxisTheEstopAndAPadForXAndY) {
  const auto read = [](const std::string& text) { return layout::ReadLayout(text, layout::JogRecords::Read); };
  const std::vector<layout::LayoutRecord> xz = read(FirstLayoutText({true, false, true, false, false, false}, 1));
  ASSERT_EQ(xz.size(), 4u);
  const auto& x = std::get<layout::DroRecord>(xz[0]);
  const auto& z = std::get<layout::DroRecord>(xz[1]);
  EXPECT_EQ(x.source, 0);
  EXPECT_EQ(z.source, 2);
  EXPECT_EQ(x.displayMode, 1) << "inches";
  EXPECT_GE(x.rect.left, kLabelWidth) << "room for the label";
  EXPECT_GT(z.rect.top, x.rect.bottom) << "one below the other";
  EXPECT_TRUE(std::holds_alternative<layout::EmgRecord>(xz[2]));
  const auto& pad = std::get<layout::JogRecord>(xz[3]);
  EXPECT_EQ(pad.horizontalAxis, 0);
  EXPECT_EQ(pad.verticalAxis, 1);

  const std::vector<layout::LayoutRecord> none = read(FirstLayoutText({}, 0));
  ASSERT_EQ(none.size(), 1u) << "the e-stop button alone";
  EXPECT_TRUE(std::holds_alternative<layout::EmgRecord>(none[0]));
  const std::vector<layout::LayoutRecord> zOnly = read(FirstLayoutText({false, false, true}, 0));
  ASSERT_EQ(zOnly.size(), 2u) << "no pad without X or Y";
  EXPECT_EQ(std::get<layout::DroRecord>(zOnly[0]).displayMode, 0);
}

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
    ASSERT_EQ(after.size(), before.size() + 1) << row.label;
    for (size_t i = 0; i < before.size(); ++i) EXPECT_TRUE(after[i] == before[i]) << row.label << i;
    const auto& dro = std::get<layout::DroRecord>(after.back());
    EXPECT_EQ(dro.source, row.source) << row.label;
    EXPECT_EQ(dro.displayMode, row.mode) << row.label;
    int32_t bottom = 0;
    for (const auto& r : before) std::visit([&](const auto& rec) { bottom = std::max(bottom, rec.rect.bottom); }, r);
    EXPECT_GT(dro.rect.top, bottom) << row.label;
  }
}

}  // namespace
}  // namespace quarn::panel
