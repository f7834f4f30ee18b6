/*
 * Checks that a GUID survives the trip to text and back, with lower case accepted on reading and
 * upper case written.
 */
#include <gtest/gtest.h>

#include "platform/automation/guid.h"

using namespace quarn::automation;

TEST(Guid, TextRoundTripAndRejects) {
  constexpr GUID g = MakeGuid("{F7348F3D-007D-40F1-9DB4-56627C0C991C}");
  EXPECT_EQ(ToString(g), "{F7348F3D-007D-40F1-9DB4-56627C0C991C}");
  EXPECT_EQ(GuidFromString("{f7348f3d-007d-40f1-9db4-56627c0c991c}"), g);
  // The rejects lack braces, hold a non-hex digit, use a wrong separator or carry text after the
  // closing brace.
  for (const char* bad : {"", "F7348F3D-007D-40F1-9DB4-56627C0C991C", "{F7348F3D-007D-40F1-9DB4-56627C0C991X}",
                          "{F7348F3D_007D-40F1-9DB4-56627C0C991C}", "{F7348F3D-007D-40F1-9DB4-56627C0C991C}x"})
    EXPECT_FALSE(GuidFromString(bad).has_value()) << bad;
}
