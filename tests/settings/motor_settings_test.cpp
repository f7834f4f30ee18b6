// One axis's tuned motion as the settings hold it: the dialog's defaults,
// values that cannot be divided by, the velocity limit, the text written.
#include "settings/motor_settings.h"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "settings/memory_settings.h"

namespace quarn::settings {
namespace {

// An axis outside 0 to 5 gives zeros instead of defaults, steps included, so a caller that divides
// by the steps has to check the axis first.
TEST(MotorSettings, DefaultsByAxis) {
  MemorySettings empty;
  const double steps[6] = {1000.0, 781.0, 1782.4, 282.0, 442.0, 682.0};
  for (int a = 0; a < 6; ++a) {
    const MotorSettings m = ReadMotorSettings(empty, a);
    EXPECT_EQ(m.steps, steps[a]) << a;
    EXPECT_EQ(m.velocity, 2.0) << a;
    EXPECT_EQ(m.acceleration, 4.0) << a;
  }
  for (int a : {-1, 6, 1000}) {
    const MotorSettings m = ReadMotorSettings(empty, a);
    EXPECT_EQ(m.steps, 0.0) << a;
    EXPECT_EQ(m.velocity, 0.0) << a;
    EXPECT_EQ(m.acceleration, 0.0) << a;
  }
}

// The steps are settled before the velocity limit of 25000 / steps is applied: on axis 1, stored
// steps of 0 become 781, and a velocity of 100 is then lowered to 25000 / 781, about 32. The limit
// works upwards only, which is why -1 is kept, while -1e999 is not a usable number and gives the
// default 2.
TEST(MotorSettings, StoredValues) {
  const struct {
    const char* label;
    int axis;
    std::optional<std::string> steps, vel, acc;
    double wantSteps, wantVel, wantAcc;
  } cases[] = {
      {"as stored", 1, "400.", "3.5", "12.", 400, 3.5, 12},
      {"velocity above 25000 / steps is limited", 0, "1000.", "40.", "4.", 1000, 25, 4},
      {"steps 0 takes the axis default", 2, "0.", "2.", "4.", 1782.4, 2, 4},
      {"negative steps take the default", 3, "-282.", "2.", "4.", 282, 2, 4},
      {"steps that are not a number read 0: the default", 4, "abc", "2.", "4.", 442, 2, 4},
      {"steps beyond the double range: the default", 5, "1e999", "2.", "4.", 682, 2, 4},
      {"acceleration 0 takes the default", 0, "1000.", "2.", "0", 1000, 2, 4},
      {"negative acceleration takes the default", 0, "1000.", "2.", "-1.5", 1000, 2, 4},
      {"velocity beyond the double range: the default", 0, "1000.", "-1e999", "4.", 1000, 2, 4},
      {"velocity 0 and below are kept", 0, "1000.", "-1.", "4.", 1000, -1, 4},
      {"limited against the default steps", 1, "0", "100.", "4.", 781, 25000.0 / 781, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    MemorySettings s;
    const std::string n = std::to_string(c.axis);
    if (c.steps) s.WriteString("Steps[" + n + "]", *c.steps);
    if (c.vel) s.WriteString("Vel[" + n + "]", *c.vel);
    if (c.acc) s.WriteString("Acc[" + n + "]", *c.acc);
    const MotorSettings m = ReadMotorSettings(s, c.axis);
    // Compared with a tolerance of a few units in the last place, because a limited velocity is a
    // quotient.
    EXPECT_DOUBLE_EQ(m.steps, c.wantSteps);
    EXPECT_DOUBLE_EQ(m.velocity, c.wantVel);
    EXPECT_DOUBLE_EQ(m.acceleration, c.wantAcc);
  }
}

// The velocity is cut to 4 significant digits, the acceleration to 8, and the steps keep more. The
// values are passed as steps, velocity, acceleration but written with the steps last.
TEST(MotorSettings, WriteWithEachKeysDigits) {
  MemorySettings s;
  WriteMotorSettings(s, 4, {1234.56789012345, 1.23456, 1.23456789012});
  EXPECT_EQ(s.WriteLog(), (std::vector<std::string>{"Vel[4]", "Acc[4]", "Steps[4]"}));
  EXPECT_EQ(s.Raw("Vel[4]"), "1.235");
  EXPECT_EQ(s.Raw("Acc[4]"), "1.2345679");
  EXPECT_EQ(s.Raw("Steps[4]"), "1234.56789");
  // Digits lost in writing do not come back: reading gives the rounded steps.
  const MotorSettings back = ReadMotorSettings(s, 4);
  EXPECT_DOUBLE_EQ(back.steps, 1234.56789);

  s.ClearWriteLog();
  // An axis outside 0 to 5 is ignored without creating a key.
  WriteMotorSettings(s, 6, {1, 1, 1});
  WriteMotorSettings(s, -1, {1, 1, 1});
  EXPECT_TRUE(s.WriteLog().empty());
}

}  // namespace
}  // namespace quarn::settings
