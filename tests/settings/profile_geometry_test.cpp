// The speed profile's corners: the scaling of plateau and ramps, the limits
// painting keeps, and corner arithmetic that stays inside 32 bits.
#include "settings/profile_geometry.h"

#include <limits>

#include <gtest/gtest.h>

namespace quarn::settings {
namespace {

constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();

TEST(ProfileGeometry, ShapeForTheTunedValues) {
  // A shape reads height, ramp, plateau y, width. In these rows, which share 1000 steps, the
  // plateau lies height * velocity / 25 above the bottom and the ramp is width * (velocity /
  // acceleration) / 10, both truncated. First row: 169 * 2 / 25 gives 13, so y is 169 - 13 = 156,
  // and 206 * 0.5 / 10 gives a ramp of 10.
  const struct {
    const char* label;
    int32_t h, w;
    double steps, velocity, acceleration;
    ProfileShape shape;
  } cases[] = {
      {"X with no stored settings", 169, 206, 1000, 2, 4, {169, 10, 156, 206}},
      {"the velocity limit fills the height", 169, 206, 1000, 25, 4, {169, 128, 0, 206}},
      {"ratio 10 fills the width", 100, 200, 1000, 20, 2, {100, 200, 20, 200}},
      {"a tiny acceleration saturates the ramp", 100, 200, 1000, 1, 1e-300, {100, kMax, 96, 200}},
      {"a negative velocity puts the plateau below the graph", 100, 200, 1000, -5, 1, {100, -100, 120, 200}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(ProfileFor(c.h, c.w, c.steps, c.velocity, c.acceleration), c.shape);
  }
}

TEST(ProfileGeometry, ClampingAndThePolyline) {
  // Clamping sets upper limits only: the plateau y to height - 5 and the ramp to width / 2 in
  // whole pixels, so 201 gives 100. The third corner lies at width - 5 - ramp, which for that row
  // is 96, left of the second corner at 100. The rows with kMin and kMax need saturating sums: 195
  // - kMin has to stop at kMax instead of overflowing.
  const struct {
    const char* label;
    ProfileShape in, clamped;
    std::array<ProfilePoint, 4> points;
  } cases[] = {
      {"inside: untouched", {100, 20, 40, 200}, {100, 20, 40, 200}, {{{5, 95}, {20, 40}, {175, 40}, {195, 95}}}},
      {"plateau too low", {100, 20, 99, 200}, {100, 20, 95, 200}, {{{5, 95}, {20, 95}, {175, 95}, {195, 95}}}},
      {"exactly 5 above the bottom",
       {100, 20, 95, 200},
       {100, 20, 95, 200},
       {{{5, 95}, {20, 95}, {175, 95}, {195, 95}}}},
      {"ramp longer than half an odd width",
       {100, 150, 40, 201},
       {100, 100, 40, 201},
       {{{5, 95}, {100, 40}, {96, 40}, {196, 95}}}},
      {"saturated ramp and plateau",
       {100, kMax, kMin, 200},
       {100, 100, kMin, 200},
       {{{5, 95}, {100, kMin}, {95, kMin}, {195, 95}}}},
      {"a ramp that far negative keeps the corner in range",
       {100, kMin, 40, 200},
       {100, kMin, 40, 200},
       {{{5, 95}, {kMin, 40}, {kMax, 40}, {195, 95}}}},
      {"a height that low keeps the bottom in range",
       {kMin, 0, kMax, 0},
       {kMin, 0, kMin, 0},
       {{{5, kMin}, {0, kMin}, {-5, kMin}, {-5, kMin}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const ProfileShape clamped = ClampProfile(c.in);
    EXPECT_EQ(clamped, c.clamped);
    EXPECT_EQ(ProfilePolyline(clamped), c.points);
  }
}

}  // namespace
}  // namespace quarn::settings
