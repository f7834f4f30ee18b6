// Where the minimised dialog draws its icon, and that the icon is drawn at
// the sizes asked for, on demand.
#include <gtest/gtest.h>

#include <QPixmap>

#include "hosts/panelbench/panelbench_icon.h"
#include "tests/support/qt_app.h"

namespace quarn::panelbench {
namespace {

TEST(PanelbenchIcon, CentredWithTheOddPixelRightAndBelow) {
  struct Row {
    QSize client, icon;
    QPoint at;
  };
  const Row rows[] = {
      {{160, 32}, {32, 32}, {64, 0}},  {{161, 33}, {32, 32}, {65, 1}},  // (161 - 32 + 1) / 2
      {{160, 24}, {32, 32}, {64, -3}},                                  // (24 - 32 + 1) / 2 rounds toward 0
      {{32, 32}, {32, 32}, {0, 0}},    {{0, 0}, {32, 32}, {-15, -15}},
  };
  for (const Row& r : rows)
    EXPECT_EQ(CentredIconOrigin(r.client, r.icon), r.at) << r.client.width() << "x" << r.client.height();
}

TEST(PanelbenchIcon, DrawnAtEverySize) {
  for (int size : {16, 32, 48}) {
    const QImage img = PanelbenchIconImage(size);
    ASSERT_EQ(img.size(), QSize(size, size));
    EXPECT_EQ(qAlpha(img.pixel(0, 0)), 0) << "the corner stays transparent";
    EXPECT_GT(qAlpha(img.pixel(size / 2, size / 2)), 0);
  }
  EXPECT_TRUE(PanelbenchIconImage(0).isNull());
}

// The icon is drawn at its first use; it must answer every size as an icon
// holding the three drawn pictures does.
TEST(PanelbenchIcon, AnswersAsTheThreePicturesWould) {
  quarn::test::App();  // pixmaps need the GUI application
  QIcon reference;
  for (int size : {16, 32, 48}) reference.addPixmap(QPixmap::fromImage(PanelbenchIconImage(size)));
  const QIcon icon = PanelbenchIcon();
  EXPECT_FALSE(icon.isNull());
  EXPECT_EQ(icon.availableSizes(), reference.availableSizes());
  for (int size : {8, 16, 20, 32, 40, 48, 64}) {
    const QSize asked(size, size);
    EXPECT_EQ(icon.actualSize(asked), reference.actualSize(asked)) << size;
    EXPECT_EQ(icon.pixmap(asked).toImage(), reference.pixmap(asked).toImage()) << size;
    EXPECT_EQ(icon.pixmap(asked, QIcon::Disabled).toImage(), reference.pixmap(asked, QIcon::Disabled).toImage())
        << size;
  }
}

}  // namespace
}  // namespace quarn::panelbench
