// Homing, travel and offsets as the settings hold them: the defaults from
// the velocity limit, values that cannot be used, what the dialog refuses.
#include "settings/homing_settings.h"

#include <string>

#include <gtest/gtest.h>

#include "settings/memory_settings.h"

namespace quarn::settings {
namespace {

// Pins down how homing speeds, travel limits and offsets are read from text keys, written back and
// checked. Reading is forgiving: an unusable value turns into a default, a limit or 0, whereas
// CheckHoming reports the same kind of input as a problem. The velocity limit ties the two
// together, since it gives both the default speeds and their upper bound. Each test fills its own
// MemorySettings, so no state passes between them.
TEST(HomingSettings, DefaultsFollowTheVelocityLimit) {
  MemorySettings s;
  s.WriteString("Vel[1]", "8.");
  const HomingSettings y = ReadHomingSettings(s, 1);
  EXPECT_EQ(y.dir, 0);
  // The defaults are fractions of the limit: 8 / 4 = 2 for the search and 8 / 20 = 0.4 for the
  // latch.
  EXPECT_DOUBLE_EQ(y.searchVel, 2.0);
  EXPECT_DOUBLE_EQ(y.latchVel, 0.4);
  EXPECT_EQ(y.homePos, 0.0);
  EXPECT_EQ(y.travelMin, 0.0);
  EXPECT_EQ(y.travelMax, 0.0);
  for (double o : y.offsets) EXPECT_EQ(o, 0.0);
  EXPECT_EQ(ReadOffsetSet(s), 1);
  // An axis out of range gets speeds of 0, not the defaults that an axis without keys would get.
  for (int a : {-1, 6, 1000}) {
    const HomingSettings h = ReadHomingSettings(s, a);
    EXPECT_EQ(h.searchVel, 0.0) << a;
    EXPECT_EQ(h.latchVel, 0.0) << a;
  }
}

TEST(HomingSettings, StoredValues) {
  const struct {
    const char* label;
    const char* key;
    const char* text;
    double HomingSettings::*field;
    double want;
  } cases[] = {
      {"search as stored", "HomeSearchVel[0]", "1.5", &HomingSettings::searchVel, 1.5},
      {"search above the limit is the limit", "HomeSearchVel[0]", "9.", &HomingSettings::searchVel, 2.0},
      {"search 0 is the default", "HomeSearchVel[0]", "0", &HomingSettings::searchVel, 0.5},
      {"negative latch is the default", "HomeLatchVel[0]", "-1.", &HomingSettings::latchVel, 0.1},
      {"latch beyond the double range is the default", "HomeLatchVel[0]", "1e999", &HomingSettings::latchVel, 0.1},
      {"home position as stored", "HomePos[0]", "-12.5", &HomingSettings::homePos, -12.5},
      {"home position beyond the double range reads 0", "HomePos[0]", "-1e999", &HomingSettings::homePos, 0},
      {"travel maximum as stored", "TravelMax[0]", "300.", &HomingSettings::travelMax, 300},
      {"travel minimum that is not a number reads 0", "TravelMin[0]", "abc", &HomingSettings::travelMin, 0},
  };
  // Each case stores one key and no Vel[0], so the limit is its own default of 2. That explains
  // the numbers wanted: 9 is cut to 2, an unusable search speed becomes 2 / 4 = 0.5 and an
  // unusable latch speed 2 / 20 = 0.1. Positions have no such default and fall back to 0.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    MemorySettings s;
    s.WriteString(c.key, c.text);
    EXPECT_DOUBLE_EQ(ReadHomingSettings(s, 0).*c.field, c.want);
  }
}

TEST(HomingSettings, OffsetsAndTheActiveSet) {
  MemorySettings s;
  // Sets count from 1 but the array from 0: set 1 of axis 2 is stored as Offset1[2] and read into
  // offsets[0], set 6 into offsets[5].
  WriteOffset(s, 2, 1, 1.25);
  WriteOffset(s, 2, 6, -3.5);
  s.WriteString("Offset3[2]", "garbage");
  // A set outside 1 to 6 or an axis out of range is ignored without an error. The lookups below
  // use the keys such writes would have created.
  for (auto [axis, set] : {std::pair{2, 0}, {2, 7}, {-1, 1}, {6, 1}}) WriteOffset(s, axis, set, 99);
  const HomingSettings z = ReadHomingSettings(s, 2);
  EXPECT_DOUBLE_EQ(z.offsets[0], 1.25);
  EXPECT_DOUBLE_EQ(z.offsets[5], -3.5);
  EXPECT_EQ(z.offsets[2], 0.0);
  EXPECT_EQ(s.GetString("Offset1[6]", "none"), "none");
  EXPECT_EQ(s.GetString("Offset7[2]", "none"), "none");
  EXPECT_EQ(s.GetString("Offset0[2]", "none"), "none");

  // 1 to 6 are kept, and anything else selects set 1.
  for (auto [stored, want] : {std::pair{1, 1}, {6, 6}, {4, 4}, {0, 1}, {7, 1}, {-3, 1}}) {
    s.WriteInt("OffsetSet", stored);
    EXPECT_EQ(ReadOffsetSet(s), want) << stored;
  }
}

TEST(HomingSettings, WrittenAndReadBack) {
  MemorySettings s;
  HomingSettings h;
  h.dir = 1;
  // Has to stay within the default limit of 2 for axis 4, or reading would cut it and the round
  // trip would not match.
  h.searchVel = 1.5;
  h.latchVel = 0.25;
  h.homePos = -500;
  h.travelMin = -1000;
  h.travelMax = 20000;
  WriteHomingSettings(s, 4, h);
  // Axis 6 is out of range, so this call must leave no key behind.
  WriteHomingSettings(s, 6, h);
  const HomingSettings b = ReadHomingSettings(s, 4);
  EXPECT_EQ(b.dir, 1);
  EXPECT_DOUBLE_EQ(b.searchVel, 1.5);
  EXPECT_DOUBLE_EQ(b.latchVel, 0.25);
  EXPECT_DOUBLE_EQ(b.homePos, -500);
  EXPECT_DOUBLE_EQ(b.travelMin, -1000);
  EXPECT_DOUBLE_EQ(b.travelMax, 20000);
  EXPECT_EQ(s.GetString("HomeDir[6]", "none"), "none");
}

TEST(HomingSettings, WhatTheDialogRefuses) {
  const auto with = [](double search, double latch, double pos, double min, double max) {
    HomingSettings h;
    h.searchVel = search;
    h.latchVel = latch;
    h.homePos = pos;
    h.travelMin = min;
    h.travelMax = max;
    return h;
  };
  // Travel 0 to 0 means no limits, but 5 to 5 is refused as an empty range. Both ends belong to
  // the travel: home 300 passes with a maximum of 300 and 301 does not. With a minimum of 10 and a
  // maximum of -10, home 0 is also below the minimum, yet kTravel is expected, so the range is
  // judged before the home position.
  const struct {
    const char* label;
    HomingSettings values;
    HomingProblem want;
  } cases[] = {
      {"no travel", with(1, 0.1, 0, 0, 0), HomingProblem::kNone},
      {"inside a travel", with(1, 0.1, -5, -10, 300), HomingProblem::kNone},
      {"speeds at the limit", with(2, 2, 0, 0, 0), HomingProblem::kNone},
      {"home at a travel end", with(1, 0.1, 300, -10, 300), HomingProblem::kNone},
      {"search 0", with(0, 0.1, 0, 0, 0), HomingProblem::kSearchVel},
      {"search above the limit", with(2.5, 0.1, 0, 0, 0), HomingProblem::kSearchVel},
      {"latch negative", with(1, -0.1, 0, 0, 0), HomingProblem::kLatchVel},
      {"minimum equal to maximum", with(1, 0.1, 5, 5, 5), HomingProblem::kTravel},
      {"minimum above maximum", with(1, 0.1, 0, 10, -10), HomingProblem::kTravel},
      {"only a maximum", with(1, 0.1, 0, 0, 300), HomingProblem::kNone},
      {"home below the travel", with(1, 0.1, -11, -10, 300), HomingProblem::kHomePos},
      {"home above the travel", with(1, 0.1, 301, -10, 300), HomingProblem::kHomePos},
  };
  for (const auto& c : cases) EXPECT_EQ(CheckHoming(c.values, 2.0), c.want) << c.label;
}

}  // namespace
}  // namespace quarn::settings
