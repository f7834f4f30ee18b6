// The sheet with its six real pages: tabs, size, and what the operator can
// read on each page.
#include "settings/my_conf_sheet.h"

#include <algorithm>

#include <QCheckBox>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QStackedWidget>
#include <QStyle>
#include <gtest/gtest.h>

#include "tests/settings/config_sheet_fixture.h"

namespace quarn::settings::test {
namespace {

// Where a grab of `w` differs from its background: the text's and the
// indicator's ink. Empty when nothing is drawn.
QRect InkBounds(QWidget* w) {
  // RGB32 gives pixel() one plain layout to read, whatever format the grab had. The result is in
  // image pixels, which match w->width() and w->height() only at a device pixel ratio of 1.
  const QImage image = w->grab().toImage().convertToFormat(QImage::Format_RGB32);
  const QColor background = w->palette().color(w->backgroundRole());
  QRect ink;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const QColor c = QColor::fromRgb(image.pixel(x, y));
      // The three channel distances are summed, so black on white scores 765. A grey that is 32
      // away in each channel scores exactly 96 and still counts as background, which keeps faint
      // smoothing at the glyph edges out of the result.
      const int diff = std::abs(c.red() - background.red()) + std::abs(c.green() - background.green()) +
                       std::abs(c.blue() - background.blue());
      // Uniting with an empty rectangle yields the other one, so the first ink pixel starts the
      // bounds without a special case.
      if (diff > 96) ink = ink.united(QRect(x, y, 1, 1));
    }
  }
  return ink;
}

TEST_F(ConfigSheetTest, EveryTextOnEveryPageIsDrawnWhole) {
  Show([&](ui::PropertySheet& sheet) {
    for (int page = 0; page < sheet.GetPageCount(); ++page) {
      Tab(sheet, page);
      ASSERT_EQ(sheet.GetActiveIndex(), page);
      QWidget* p = sheet.GetPage(page);
      int texts = 0;
      for (QWidget* w : p->findChildren<QWidget*>()) {
        QString text;
        if (auto* b = qobject_cast<QCheckBox*>(w)) text = b->text();
        else if (auto* l = qobject_cast<QLabel*>(w)) text = l->text();
        if (text.trimmed().isEmpty()) continue;
        ++texts;
        // Ink that reaches an edge of the control is text cut off there.
        const QRect ink = InkBounds(w);
        ASSERT_FALSE(ink.isEmpty()) << text.toStdString();
        EXPECT_LT(ink.right(), w->width() - 1) << "page " << page << ": \"" << text.toStdString() << "\" is cut on the right (" << ink.right() << " of " << w->width() << ", wants " << w->sizeHint().width() << ")";
        EXPECT_LT(ink.bottom(), w->height() - 1) << "page " << page << ": \"" << text.toStdString() << "\" is cut below";
        EXPECT_GT(ink.top(), 0) << "page " << page << ": \"" << text.toStdString() << "\" is cut above";
        // Only text that is not aligned left starts with a margin.
        if (auto* l = qobject_cast<QLabel*>(w); l && !(l->alignment() & Qt::AlignLeft))
          EXPECT_GT(ink.left(), 0) << "page " << page << ": \"" << text.toStdString() << "\" is cut on the left";
        // Nothing sits outside the page, where the sheet would clip it.
        EXPECT_TRUE(p->rect().contains(w->geometry())) << text.toStdString();
      }
      EXPECT_GT(texts, 5) << page;
      for (auto* g : p->findChildren<QGroupBox*>()) {
        const int titleWidth = g->fontMetrics().horizontalAdvance(g->title());
        EXPECT_LT(titleWidth + 16, g->width()) << g->title().toStdString();
      }
    }
    Press(sheet, ui::IDCANCEL);
  });
}

TEST_F(ConfigSheetTest, SheetIsAsWideAsItsWidestPageAndShowsEveryTab) {
  Show([&](ui::PropertySheet& sheet) {
    int widest = 0;
    for (int i = 0; i < sheet.GetPageCount(); ++i) widest = std::max(widest, sheet.GetPage(i)->minimumWidth());
    // All the width of the sheet that lies outside the area where the pages are stacked.
    const int frame = sheet.width() - sheet.findChild<QStackedWidget*>()->contentsRect().width();
    EXPECT_GE(sheet.findChild<QStackedWidget*>()->contentsRect().width(), widest);
    // Since the stack's inner width is sheet.width() - frame, this says it is at most `widest`.
    // With the check before it, the two must be equal: for a widest page of 600 and a frame of 30,
    // the sheet is 630.
    EXPECT_LE(sheet.width(), widest + frame);
    // Without this bound, surplus width could hide in `frame` and the two checks above would still
    // pass.
    EXPECT_LE(frame, 40) << "the sheet's margins and the page frame only";

    // Every tab lies inside the strip, so a click reaches it without scrolling.
    QTabBar* tabs = sheet.TabBar();
    for (int i = 0; i < tabs->count(); ++i) {
      EXPECT_TRUE(tabs->rect().contains(tabs->tabRect(i))) << i;
      EXPECT_EQ(tabs->tabToolTip(i), tabs->tabText(i)) << "the whole caption on an elided tab";
    }
    // The order jumps back and forth and no two entries in a row are neighbouring tabs, so a page
    // must open from wherever the sheet happens to be.
    for (int i : {5, 2, 4, 1, 3, 0}) {
      Tab(sheet, i);
      EXPECT_EQ(sheet.GetActiveIndex(), i);
    }
    Press(sheet, ui::IDCANCEL);
  });
}

}  // namespace
}  // namespace quarn::settings::test
