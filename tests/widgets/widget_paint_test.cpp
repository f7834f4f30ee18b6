#include "widgets/widget_paint.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

namespace quarn::widgets {
namespace {

// The face as a widget draws it on itself, line by line, over its fill.
QImage DrawnDirectly(QSize size, std::uint32_t fill, qreal dpr) {
  QImage image(size * dpr, QImage::Format_RGB32);
  image.setDevicePixelRatio(dpr);
  image.fill(ToQColor(fill));
  QPainter p(&image);
  const QRect r(QPoint(0, 0), size);
  p.fillRect(InsideBorder(r), ToQColor(fill));
  DrawSunkenEdge(p, r);
  return image;
}

TEST(BorderedFace, EveryPixelAsDrawnDirectly) {
  struct Case {
    QSize size;
    std::uint32_t fill;
    qreal dpr;
  };
  // Sizes below the edge's own width, the read-out's usual size, odd ratios.
  for (const Case& c : {Case{{1, 1}, kUnlockedFrameColor, 1.0},
                        {{3, 2}, kLockedFrameColor, 1.0},
                        {{55, 18}, kUnlockedFrameColor, 1.0},
                        {{55, 18}, kLockedFrameColor, 2.0},
                        {{200, 40}, 0x123456, 1.5}}) {
    SCOPED_TRACE(testing::Message() << c.size.width() << "x" << c.size.height() << " at " << c.dpr);
    const QImage face = BorderedFace(c.size, c.fill, c.dpr);
    ASSERT_FALSE(face.isNull());
    EXPECT_EQ(face.devicePixelRatio(), c.dpr);
    EXPECT_EQ(face.convertToFormat(QImage::Format_RGB32), DrawnDirectly(c.size, c.fill, c.dpr));
  }
}

TEST(BorderedFace, OneImagePerLookAndNoneTooLargeToKeep) {
  const QImage a = BorderedFace({55, 18}, kUnlockedFrameColor, 1.0);
  EXPECT_EQ(BorderedFace({55, 18}, kUnlockedFrameColor, 1.0).cacheKey(), a.cacheKey()) << "shared, not redrawn";
  EXPECT_NE(BorderedFace({55, 18}, kLockedFrameColor, 1.0).cacheKey(), a.cacheKey());
  // More looks than are kept, then the first again: redrawn, still right.
  for (int w = 10; w < 30; ++w) BorderedFace({w, 10}, kUnlockedFrameColor, 1.0);
  EXPECT_EQ(BorderedFace({55, 18}, kUnlockedFrameColor, 1.0), DrawnDirectly({55, 18}, kUnlockedFrameColor, 1.0));
  // A layout's huge or empty widget: the caller draws it itself.
  EXPECT_TRUE(BorderedFace({32767, 32767}, kUnlockedFrameColor, 1.0).isNull());
  EXPECT_TRUE(BorderedFace({257, 256}, kUnlockedFrameColor, 1.0).isNull());
  EXPECT_TRUE(BorderedFace({0, 18}, kUnlockedFrameColor, 1.0).isNull());
  EXPECT_TRUE(BorderedFace({-5, 18}, kUnlockedFrameColor, 1.0).isNull());
}

}  // namespace
}  // namespace quarn::widgets
