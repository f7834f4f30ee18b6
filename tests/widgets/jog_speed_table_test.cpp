// The jog pad's speeds from the motor settings.
#include "widgets/jog_speed_table.h"

#include <limits>

#include <gtest/gtest.h>

#include "settings/memory_settings.h"

namespace quarn::widgets {
namespace {

TEST(JogSpeedTable, ComputedAsTheTuningDialogComputesItsTestJog) {
  constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
  struct Row {
    double steps, vel, acc;
    JogAxisSpeed speed;
  } rows[] = {
      {1000.0, 2.0, 4.0, {512000, 40}},  // the dialog's defaults for X
      {781.0, 2.0, 4.0, {399872, 31}},
      {1000.0, 30.0, 4.0, {6400000, 40}},   // velocity x steps above 25000: limited
      {1000.0, 2.0, 1e12, {512000, kMax}},  // saturated, not wrapped
      {0.0, 2.0, 4.0, {0, 0}},
  };
  for (const Row& r : rows) EXPECT_EQ(JogAxisSpeedFor(r.steps, r.vel, r.acc), r.speed) << r.steps << " " << r.vel;
}

TEST(JogSpeedTable, ReadsEveryAxisWithTheTuningDefaults) {
  settings::MemorySettings s;
  s.WriteString("Vel[1]", "1.5");
  s.WriteString("Acc[2]", "nonsense");  // not a positive number: the default, as the dialog takes it
  const JogSpeedTable t = ReadJogSpeedTable(s);
  EXPECT_EQ(t[0], (JogAxisSpeed{512000, 40}));
  EXPECT_EQ(t[1], JogAxisSpeedFor(781.0, 1.5, 4.0));
  EXPECT_EQ(t[2], JogAxisSpeedFor(1782.4, 2.0, 4.0));
  EXPECT_EQ(t[5], JogAxisSpeedFor(682.0, 2.0, 4.0));
}

}  // namespace
}  // namespace quarn::widgets
