// The profile graph as painted: the polyline in black on white, and the
// limits painting stores back.
#include "settings/dialogs/profile_graph.h"

#include <gtest/gtest.h>
#include <QImage>

#include <limits>

#include "tests/platform/ui/ui_test_support.h"

namespace quarn::settings {
namespace {

constexpr QRgb kBlack = 0xFF000000u;
constexpr QRgb kWhite = 0xFFFFFFFFu;

QImage Paint(ProfileGraph& graph) { return graph.grab().toImage().convertToFormat(QImage::Format_RGB32); }

TEST(ProfileGraph, PaintsThePolylineOnWhite) {
  ProfileGraph graph;
  graph.resize(200, 100);
  graph.SetProfile(100, 30, 40, 200);
  const QImage image = Paint(graph);
  ASSERT_EQ(image.size(), QSize(200, 100));
  const struct {
    int x, y;
    QRgb colour;
    const char* what;
  } pixels[] = {
      {5, 95, kBlack, "bottom-left corner"},    {30, 40, kBlack, "top of the rising ramp"},
      {100, 40, kBlack, "the plateau"},         {165, 40, kBlack, "end of the plateau"},
      {195, 95, kBlack, "bottom-right corner"}, {100, 41, kWhite, "under the plateau"},
      {100, 39, kWhite, "over the plateau"},    {100, 70, kWhite, "inside"},
      {20, 20, kWhite, "above the ramp"},       {0, 50, kBlack, "the frame"},
  };
  for (const auto& p : pixels) EXPECT_EQ(image.pixel(p.x, p.y), p.colour) << p.what;
  EXPECT_EQ(graph.Profile(), (ProfileShape{100, 30, 40, 200})) << "nothing to limit";
}

TEST(ProfileGraph, PaintingLimitsTopAndRampAndStoresThem) {
  ProfileGraph graph;
  graph.resize(200, 100);
  graph.SetProfile(100, std::numeric_limits<int32_t>::max(), 400, 200);
  const QImage image = Paint(graph);
  EXPECT_EQ(graph.Profile(), (ProfileShape{100, 100, 95, 200}));
  // Flat along the bottom: ramp and plateau 5 pixels above it.
  for (int x : {5, 50, 100, 150, 195}) EXPECT_EQ(image.pixel(x, 95), kBlack) << x;
  EXPECT_EQ(image.pixel(100, 50), kWhite);

  // Corners far outside the graph paint nothing wrong and nothing outside it.
  graph.SetProfile(100, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::min(), 200);
  const QImage wild = Paint(graph);
  EXPECT_EQ(wild.size(), QSize(200, 100));
  EXPECT_EQ(wild.pixel(100, 70), kWhite);
}

}  // namespace
}  // namespace quarn::settings
