// The watchdog's count, the one heartbeat reading per sweep, the blink
// sequence and the active area: plain logic, no application object.
#include "widgets/heartbeat_watch.h"

#include <array>
#include <cstdint>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "widgets/emerg_button.h"
#include "widgets/emerg_pictures.h"

namespace quarn::widgets {
namespace {

constexpr size_t kHeartbeat = 33984;

// Each sweep feeds the previous count back in, and the loss is derived from the count alone: 10 is
// tolerated, 11 is not. Five silent sweeps, a beat and ten more silent ones run 5, 0, 10, so
// nothing is lost although fifteen sweeps were silent.
TEST(MissedBeats, ElevenSilentSweepsLatchAndABeatStartsOver) {
  struct Row {
    const char* label;
    std::vector<bool> beats;  // one per sweep, from a count of 0
    int32_t missed;
    bool lost;
  };
  const std::vector<Row> rows = {
      {"ten silent sweeps are tolerated", std::vector<bool>(10, false), 10, false},
      {"the eleventh latches", std::vector<bool>(11, false), 11, true},
      {"silence goes on counting", std::vector<bool>(25, false), 25, true},
      {"one beat resets the count", {false, false, false, false, false, false, false, false, false, true}, 0, false},
      {"after a beat ten more are tolerated",
       {false, false, false, false, false, true, false, false, false, false, false, false, false, false, false, false},
       10,
       false},
      {"a beat after the latch clears the count",
       {false, false, false, false, false, false, false, false, false, false, false, false, true},
       0,
       false},
  };
  for (const Row& r : rows) {
    int32_t missed = 0;
    for (bool beat : r.beats) missed = CountMissedBeats(missed, beat);
    EXPECT_EQ(missed, r.missed) << r.label;
    EXPECT_EQ(HeartbeatLost(missed), r.lost) << r.label;
  }
}

// One more step from the top would overflow a signed integer, which is undefined, and a count
// wrapped to a negative value could read as a live heartbeat.
TEST(MissedBeats, CountStopsAtTheTopInsteadOfWrapping) {
  constexpr int32_t top = std::numeric_limits<int32_t>::max();
  EXPECT_EQ(CountMissedBeats(top - 1, false), top);
  EXPECT_EQ(CountMissedBeats(top, false), top);
  EXPECT_TRUE(HeartbeatLost(CountMissedBeats(top, false))) << "years of silence still latch";
  EXPECT_EQ(CountMissedBeats(top, true), 0);
}

// view_ points into block_, which is why block_ is declared first. Each test gets a new fixture,
// so watch_ starts with no sweep begun.
class HeartbeatWatchTest : public ::testing::Test {
 protected:
  void SetHeartbeat(uint32_t v) { view_.SetU32(kHeartbeat, v); }
  uint32_t Heartbeat() const { return view_.U32(kHeartbeat); }

  alignas(8) std::array<uint8_t, engine::kEngineBlockSize> block_{};
  engine::EngineBlock view_{block_.data()};
  HeartbeatWatch watch_;
};

TEST_F(HeartbeatWatchTest, ConsumingReadsAndClears) {
  // Only the top bit is set, so a signed test for greater than zero would miss this beat.
  SetHeartbeat(0x80000000u);  // any non-zero value is a beat
  EXPECT_TRUE(ConsumeHeartbeat(view_));
  EXPECT_EQ(Heartbeat(), 0u);
  EXPECT_FALSE(ConsumeHeartbeat(view_));
}

// BeginSweep permits one new reading. The first Beat after it takes and clears the word, and later
// calls repeat that answer, be it true or false. The 7 written in mid-sweep therefore stays in the
// block until the next sweep picks it up, so the beat is neither lost nor counted twice.
TEST_F(HeartbeatWatchTest, OneReadingPerSweepSharedByEveryCaller) {
  SetHeartbeat(5);
  watch_.BeginSweep();
  EXPECT_TRUE(watch_.Beat(view_));
  EXPECT_EQ(Heartbeat(), 0u) << "the first caller clears the word";
  EXPECT_TRUE(watch_.Beat(view_)) << "later callers get the same reading";
  SetHeartbeat(7);  // the driver beats again within the sweep
  EXPECT_TRUE(watch_.Beat(view_));
  EXPECT_EQ(Heartbeat(), 7u) << "not consumed twice in one sweep";

  watch_.BeginSweep();
  EXPECT_TRUE(watch_.Beat(view_)) << "that beat belongs to the next sweep";
  EXPECT_EQ(Heartbeat(), 0u);

  // The word was cleared in the sweep before, so false is what gets kept here, and the 9 cannot
  // change it.
  watch_.BeginSweep();
  EXPECT_FALSE(watch_.Beat(view_));
  SetHeartbeat(9);
  EXPECT_FALSE(watch_.Beat(view_)) << "a silent sweep stays silent for every caller";
}

TEST_F(HeartbeatWatchTest, BeforeTheFirstSweepEveryCallReads) {
  SetHeartbeat(1);
  EXPECT_TRUE(watch_.Beat(view_));
  EXPECT_FALSE(watch_.Beat(view_)) << "nothing kept without a sweep";
}

// The step turns before the move, not on arrival: {3, 1} is followed by {2, -1} and {0, -1} by {1,
// 1}. That keeps the phase within 0 to 3 and makes a round six sweeps long; the table covers two.
// Odd phases show 147, even ones 146.
TEST(BlinkSequence, BouncesBetweenZeroAndThreeAndAlternatesThePictures) {
  struct Row {
    int32_t phase;
    int32_t step;
    int picture;
  };
  // From creation (phase 0, step 1), one row per sweep in the emergency state.
  const Row rows[] = {
      {1, 1, 147}, {2, 1, 146}, {3, 1, 147}, {2, -1, 146}, {1, -1, 147}, {0, -1, 146},
      {1, 1, 147}, {2, 1, 146}, {3, 1, 147}, {2, -1, 146}, {1, -1, 147}, {0, -1, 146},
  };
  Blink b;
  EXPECT_EQ(b.phase, 0);
  EXPECT_EQ(b.step, 1);
  for (size_t i = 0; i < std::size(rows); ++i) {
    b = NextBlink(b);
    EXPECT_EQ(b.phase, rows[i].phase) << "sweep " << i + 1;
    EXPECT_EQ(b.step, rows[i].step) << "sweep " << i + 1;
    EXPECT_EQ(BlinkPictureFor(b.phase), rows[i].picture) << "sweep " << i + 1;
  }
}

// The far bounds are the size minus 3: 134 - 3 = 131 and 38 - 3 = 35. As they are included, the
// far margin is only two pixels wide (132 and 133), while the near one has three (0 to 2).
TEST(ActiveArea, ThreePixelsInWithBothEndsIncluded) {
  const EmergArea a = EmergActiveArea(134, 38);
  EXPECT_EQ(a, (EmergArea{3, 131, 3, 35}));
  struct Row {
    int x, y;
    bool inside;
  };
  const Row rows[] = {
      {3, 3, true},     {131, 35, true}, {131, 3, true},  {3, 35, true}, {60, 20, true},  {2, 20, false},
      {132, 20, false}, {60, 2, false},  {60, 36, false}, {0, 0, false}, {-1, 20, false}, {133, 37, false},
  };
  for (const Row& r : rows) EXPECT_EQ(InEmergArea(a, r.x, r.y), r.inside) << r.x << ", " << r.y;

  // Too small for any margin: nothing toggles, nothing breaks.
  const EmergArea tiny = EmergActiveArea(4, 4);
  // By the same sums the area would run from 3 to 4 - 3 = 1, and no coordinate is both at least 3
  // and at most 1.
  EXPECT_FALSE(InEmergArea(tiny, 1, 1));
  EXPECT_FALSE(InEmergArea(tiny, 3, 3));
}

}  // namespace
}  // namespace quarn::widgets
