// The Machine I/O dialog's rows and wiring check as plain functions: which
// signals are listed and how, the one-second change mark, and the walk with
// its summary.
#include "settings/dialogs/machine_io_rows.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "settings/memory_settings.h"

namespace quarn::settings {
namespace {

namespace eb = engine;

// Follows signals from settings keys to text without any widget: the keys are read into a pin
// plan, the plan gives input and output rows, and the rows give texts or the list that a wiring
// check walks. Time and levels are passed in by hand, so the tests need neither a clock nor an
// engine. A key written again replaces its earlier value, which lets a test alter the common
// machine instead of describing a new one. A check is started with its rows and the levels of that
// moment before further levels are fed to it.
void Set(MemorySettings& s, const std::vector<std::pair<const char*, int>>& keys) {
  for (const auto& [key, value] : keys) s.WriteInt(key, value);
}

// X's limits on port 1 pins 11 and 12, its home on pin 12 too (in series
// with the -- limit), Enable line 1 on pin 17.
MemorySettings XMachine() {
  MemorySettings s;
  // The emergency input has a pin, port and polarity but no key of its own switching it on, and is
  // still expected in the list. Only two inputs have a Neg key, which gives their rows "low
  // active".
  Set(s, {{"LimitXPlus", 1},
          {"LimitXPlusPin", 11},
          {"LimitXPlusPort", 1},
          {"LimitXPlusNeg", 1},
          {"LimitXMinus", 1},
          {"LimitXMinusPin", 12},
          {"LimitXMinusPort", 1},
          {"HomeX", 1},
          {"HomeXPin", 12},
          {"HomeXPort", 1},
          {"LimitYPlus", 1},
          {"LimitYPlusPin", 12},
          {"LimitYPlusPort", 2},
          {"EmergencyPin", 13},
          {"EmergencyPort", 1},
          {"EmergencyNeg", 1},
          {"Enable1", 1},
          {"Enable1Pin", 17},
          {"Enable1Port", 1}});
  return s;
}

std::vector<std::string> Texts(const std::vector<IoRow>& rows) {
  std::vector<std::string> texts;
  texts.reserve(rows.size());
  // Both flags are false, so the texts carry neither "changed" nor "passed" and depend on the
  // settings alone.
  for (const IoRow& r : rows) texts.push_back(InputRowText(r, false, false));
  return texts;
}

TEST(MachineIoRows, ListsTheConfiguredInputsInEntryOrderWithTheirSharedPins) {
  const MemorySettings s = XMachine();
  const std::vector<IoRow> rows = InputRows(eb::ReadPinPlan(s));
  std::vector<int> entries;
  entries.reserve(rows.size());
  for (const IoRow& r : rows) entries.push_back(r.entry);
  EXPECT_EQ(entries, (std::vector<int>{0, 1, 2, 3, 25})) << "unconfigured signals are not listed";
  EXPECT_EQ(Texts(rows), (std::vector<std::string>{
                             "Limit X ++  port 1  pin 11  low active",
                             "Limit X --  port 1  pin 12  shares pin 12 with Home X",
                             "Home X  port 1  pin 12  shares pin 12 with Limit X --",
                             "Limit Y ++  port 2  pin 12",  // the same pin of the other port
                             "Emergency Stop  port 1  pin 13  low active",
                         }));
  const std::vector<IoRow> outputs = OutputRows(eb::ReadPinPlan(s));
  // Fatal on purpose: the lines below index the first element.
  ASSERT_EQ(outputs.size(), 1u);
  EXPECT_EQ(outputs[0].entry, 1);
  EXPECT_EQ(OutputRowText(outputs[0]), "Enable line 1  port 1  pin 17");
}

TEST(MachineIoRows, AnInputOnAnOutputsPinSharesItAndPinZeroSharesNothing) {
  MemorySettings s = XMachine();
  Set(s, {{"LimitXPlusPin", 17}, {"LimitXMinusPin", 0}, {"HomeXPin", 0}});
  const std::vector<IoRow> rows = InputRows(eb::ReadPinPlan(s));
  EXPECT_EQ(InputRowText(rows[0], false, false),
            "Limit X ++  port 1  pin 17  low active  shares pin 17 with Enable line 1");
  EXPECT_EQ(InputRowText(rows[1], true, true), "Limit X --  port 1  pin 0  changed  passed");
  EXPECT_EQ(OutputRowText(OutputRows(eb::ReadPinPlan(s))[0]),
            "Enable line 1  port 1  pin 17  shares pin 17 with Limit X ++");
}

TEST(MachineIoRows, AChangeIsMarkedForOneSecond) {
  LevelWatch watch;
  InputLevels levels{};
  // Active before the first Update, so a watch that compared its first reading with all-off levels
  // would wrongly report a change.
  levels[3] = true;
  watch.Update(levels, 0);
  EXPECT_FALSE(watch.Changed(3, 0)) << "the first reading is no change";
  watch.Update(levels, 500);
  EXPECT_FALSE(watch.Changed(3, 500));
  levels[3] = false;
  watch.Update(levels, 1000);
  EXPECT_TRUE(watch.Changed(3, 1000));
  // The mark covers 1000 up to but not including 2000: at 1999 the change is 999 old, at 2000 a
  // full 1000.
  EXPECT_TRUE(watch.Changed(3, 1999));
  EXPECT_FALSE(watch.Changed(3, 2000));
  EXPECT_FALSE(watch.Changed(4, 1000));
  // Entries just outside either end of the range answer false.
  EXPECT_FALSE(watch.Changed(-1, 1000));
  EXPECT_FALSE(watch.Changed(eb::input::kCount, 1000));
}

class WiringCheckTest : public ::testing::Test {
 protected:
  // Gives five rows, entries 0, 1, 2, 3 and 25, and the walks below follow that order.
  WiringCheckTest() : rows_(InputRows(eb::ReadPinPlan(XMachine()))) {}
  void Level(int entry, bool on) {
    // Changes one level and passes on the whole array, so the others keep what they last had.
    levels_[size_t(entry)] = on;
    check_.Update(levels_);
  }
  void PressAndRelease(int entry) {
    Level(entry, true);
    Level(entry, false);
  }
  std::vector<IoRow> rows_;
  InputLevels levels_{};
  WiringCheck check_;
};

TEST_F(WiringCheckTest, WalksEachInputThroughPressAndRelease) {
  check_.Start(rows_, levels_);
  EXPECT_EQ(check_.Prompt(), "Press Limit X ++");
  Level(1, true);  // another input does not move the walk
  Level(1, false);
  EXPECT_EQ(check_.Prompt(), "Press Limit X ++");
  Level(0, true);
  EXPECT_EQ(check_.Prompt(), "Release Limit X ++");
  Level(0, false);
  EXPECT_EQ(check_.OutcomeOf(0), WiringCheck::Outcome::Passed);
  // Limit X -- is still asked for although it was pressed and released earlier: only a press
  // during its own turn counts.
  EXPECT_EQ(check_.Prompt(), "Press Limit X --");
  PressAndRelease(1);
  PressAndRelease(2);
  PressAndRelease(3);
  EXPECT_TRUE(check_.Running());
  PressAndRelease(25);
  EXPECT_FALSE(check_.Running());
  EXPECT_EQ(check_.Prompt(), "");
  EXPECT_EQ(check_.Summary(), "Passed: Limit X ++, Limit X --, Home X, Limit Y ++, Emergency Stop");
}

TEST_F(WiringCheckTest, SkipsNeverSeenAndActiveFromTheStartInTheSummary) {
  // Written directly, not through Level, because Start must find these levels already active.
  levels_[1] = true;   // normally closed, read as active
  levels_[25] = true;  // the same, with its Low Active box ticked
  check_.Start(rows_, levels_);
  EXPECT_EQ(check_.Prompt(), "Press Limit X ++") << "an input active from the start is not walked";
  check_.Skip();
  // Entry 1 was active at the start, so the walk goes from entry 0 straight to entry 2.
  EXPECT_EQ(check_.Prompt(), "Press Home X");
  Level(2, true);
  // Home X is active at this skip, which makes it Skipped; Limit X ++ was skipped without ever
  // being active and ends as never seen.
  check_.Skip();
  EXPECT_EQ(check_.OutcomeOf(2), WiringCheck::Outcome::Skipped);
  PressAndRelease(3);
  EXPECT_TRUE(check_.Finished());
  EXPECT_EQ(check_.Summary(),
            "Passed: Limit Y ++\n"
            "Skipped: Home X\n"
            "Never seen: Limit X ++\n"
            "Limit X -- is active now: is it wired normally closed? Its Low Active box is not ticked\n"
            "Emergency Stop is active now: is it wired normally closed? Its Low Active box is ticked");
}

TEST_F(WiringCheckTest, EveryInputActiveEndsAtOnceAndSkipAfterTheEndDoesNothing) {
  levels_.fill(true);
  check_.Start(rows_, levels_);
  EXPECT_TRUE(check_.Finished());
  check_.Skip();
  // The Skip after the end leaves the outcome recorded at the start in place.
  EXPECT_EQ(check_.OutcomeOf(0), WiringCheck::Outcome::ActiveAtStart);
  EXPECT_NE(check_.Summary().find("Limit X ++ is active now"), std::string::npos);
  WiringCheck none;
  // With no rows the check is finished at once, and the active levels, belonging to no row, put
  // nothing into the summary.
  none.Start({}, levels_);
  EXPECT_TRUE(none.Finished());
  EXPECT_EQ(none.Summary(), "");
}

}  // namespace
}  // namespace quarn::settings
