/*
 * Arranges tabs in rows, paints them and turns clicks, arrow keys and wheel turns into requests
 * for another tab. Adding a tab, changing the current one and resizing all go through Relayout,
 * which keeps LayOut's rectangles in rects_ for painting and hit testing. The size hints measure
 * afresh instead, as they are asked about widths the strip does not have yet. Input handlers only
 * call request_; current_ moves when the owner answers with setCurrentIndex.
 */
#include "platform/ui/tab_strip.h"

#include <algorithm>
#include <utility>

#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyleOptionTab>
#include <QStylePainter>
#include <QTabBar>
#include <QToolTip>
#include <QWheelEvent>

namespace quarn::ui {

// The test of `used` stops an overwide first tab from leaving an empty row before it. With room
// 100, widths 50, 60, 40 give rows 0, 1, 1: 50 + 60 is too much, 60 + 40 just fits.
std::vector<int> TabRows(const std::vector<int>& widths, int room) {
  std::vector<int> rows;
  rows.reserve(widths.size());
  int row = 0, used = 0;
  for (int w : widths) {
    if (used > 0 && used + w > room) {
      ++row;
      used = 0;
    }
    rows.push_back(row);
    used += w;
  }
  return rows;
}

TabStrip::TabStrip(std::function<void(int)> request, QWidget* parent) : QWidget(parent), request_(std::move(request)) {
  setFocusPolicy(Qt::TabFocus);
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
}

// The new tab is not made current, even when it is the first. updateGeometry is called here as
// well because Relayout calls it only when the row count changes, while a wider caption also
// raises the minimum width.
int TabStrip::addTab(const QString& text) {
  texts_.push_back(text);
  tips_.emplace_back();
  Relayout();
  updateGeometry();
  return count() - 1;
}

QString TabStrip::tabText(int index) const { return isTabVisible(index) ? texts_[size_t(index)] : QString(); }

QString TabStrip::tabToolTip(int index) const { return isTabVisible(index) ? tips_[size_t(index)] : QString(); }

void TabStrip::setTabToolTip(int index, const QString& tip) {
  if (isTabVisible(index)) tips_[size_t(index)] = tip;
}

// Does not call request_, so the owner can call this from its request handler without a loop. The
// new layout is needed because another row may have to move next to the page.
void TabStrip::setCurrentIndex(int index) {
  if (!isTabVisible(index) || index == current_) return;
  current_ = index;
  Relayout();
}

QRect TabStrip::tabRect(int index) const { return isTabVisible(index) ? rects_[size_t(index)] : QRect(); }

int TabStrip::tabAt(const QPoint& at) const {
  for (size_t i = 0; i < rects_.size(); ++i)
    if (rects_[i].contains(at)) return int(i);
  return -1;
}

// bottom() is inclusive: with tabs 20 high the second row ends at 39, and 39 / 20 + 1 is 2. The
// inner max avoids a division by zero.
int TabStrip::rowCount() const {
  int rows = 0;
  for (const QRect& r : rects_) rows = std::max(rows, r.bottom() / std::max(1, TabHeight()) + 1);
  return rows;
}

QSize TabStrip::TabSize(int index) const {
  QStyleOptionTab opt;
  opt.initFrom(this);
  opt.shape = QTabBar::RoundedNorth;
  opt.text = texts_[size_t(index)];
  const QSize text = fontMetrics().size(Qt::TextShowMnemonic, opt.text);
  const QSize contents(text.width() + style()->pixelMetric(QStyle::PM_TabBarTabHSpace, &opt, this),
                       fontMetrics().height() + style()->pixelMetric(QStyle::PM_TabBarTabVSpace, &opt, this));
  return style()->sizeFromContents(QStyle::CT_TabBarTab, &opt, contents, this);
}

// One height for all rows, the tallest tab's, which lets rowCount find a row by division; 0
// without tabs.
int TabStrip::TabHeight() const {
  int height = 0;
  for (int i = 0; i < count(); ++i) height = std::max(height, TabSize(i).height());
  return height;
}

std::vector<QRect> TabStrip::LayOut(int width) const {
  std::vector<int> widths;
  widths.reserve(texts_.size());
  for (int i = 0; i < count(); ++i) widths.push_back(TabSize(i).width());
  const std::vector<int> rows = TabRows(widths, width);
  const int rowCount = rows.empty() ? 0 : rows.back() + 1;
  const int height = TabHeight();
  // The current tab's row goes next to the page, the rows before it behind.
  const int currentRow = isTabVisible(current_) ? rows[size_t(current_)] : rowCount - 1;
  std::vector<QRect> rects(widths.size());
  for (int row = 0; row < rowCount; ++row) {
    // Rotates the rows so that the current one lands at the bottom. With three rows and row 0
    // current, rows 0, 1, 2 are shown at 2, 0, 1. Adding 2 * rowCount keeps the dividend from
    // going negative, which would give a negative remainder.
    const int shown = (row - currentRow - 1 + 2 * rowCount) % rowCount;
    std::vector<size_t> tabs;
    int used = 0;
    for (size_t i = 0; i < rows.size(); ++i)
      if (rows[i] == row) {
        tabs.push_back(i);
        used += widths[i];
      }
    // In rows, each row is stretched to the strip's width, as a sheet's are.
    const int spare = rowCount > 1 ? std::max(0, width - used) : 0;
    int x = 0;
    for (size_t n = 0; n < tabs.size(); ++n) {
      // The pixels left over by the division go one each to the first tabs, so the row fills the
      // width exactly: 7 spare over 3 tabs adds 3, 2, 2.
      const int extra = spare / int(tabs.size()) + (n < size_t(spare) % tabs.size() ? 1 : 0);
      const int w = widths[tabs[n]] + extra;
      rects[tabs[n]] = QRect(x, shown * height, w, height);
      x += w;
    }
  }
  return rects;
}

// The old row count must be read before rects_ is replaced. A changed count means a changed
// height, which the parent layout learns of through updateGeometry.
void TabStrip::Relayout() {
  const int rowsBefore = rowCount();
  rects_ = LayOut(width());
  if (rowCount() != rowsBefore) updateGeometry();
  update();
}

int TabStrip::heightForWidth(int width) const {
  const std::vector<QRect> rects = LayOut(width);
  int bottom = 0;
  for (const QRect& r : rects) bottom = std::max(bottom, r.bottom() + 1);
  return bottom;
}

QSize TabStrip::sizeHint() const {
  // The pages set the sheet's width; the strip takes as many rows as that needs.
  const QSize least = minimumSizeHint();
  return QSize(least.width(), heightForWidth(std::max(width(), least.width())));
}

QSize TabStrip::minimumSizeHint() const {
  int widest = 0;
  for (int i = 0; i < count(); ++i) widest = std::max(widest, TabSize(i).width());
  return QSize(widest, TabHeight());
}

// For a spot without a tip the event is ignored, though handled, so that Qt can offer it to the
// parent widget.
bool TabStrip::event(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(event);
    const int index = tabAt(help->pos());
    if (index >= 0 && !tabToolTip(index).isEmpty()) {
      QToolTip::showText(help->globalPos(), tabToolTip(index), this, tabRect(index));
    } else {
      QToolTip::hideText();
      event->ignore();
    }
    return true;
  }
  return QWidget::event(event);
}

void TabStrip::paintEvent(QPaintEvent* /*event*/) {
  QStylePainter painter(this);
  auto draw = [&](int i) {
    QStyleOptionTab opt;
    opt.initFrom(this);
    opt.shape = QTabBar::RoundedNorth;
    opt.text = texts_[size_t(i)];
    opt.rect = rects_[size_t(i)];
    const bool first = opt.rect.left() == 0;
    // The order of the tests matters: the check against count() keeps the last tab from reading
    // past the end of rects_. A next tab with another top is in another row, so this one ends its
    // own.
    const bool last =
        opt.rect.right() + 1 >= width() || i + 1 == count() || rects_[size_t(i) + 1].top() != opt.rect.top();
    opt.position = first && last ? QStyleOptionTab::OnlyOneTab
                   : first       ? QStyleOptionTab::Beginning
                   : last        ? QStyleOptionTab::End
                                 : QStyleOptionTab::Middle;
    if (i == current_) {
      opt.state |= QStyle::State_Selected;
      if (hasFocus()) opt.state |= QStyle::State_HasFocus;
    } else {
      // initFrom sets the focus flag for the strip as a whole; without this every tab would be
      // drawn focused.
      opt.state &= ~QStyle::State_HasFocus;
    }
    painter.drawControl(QStyle::CE_TabBarTab, opt);
  };
  for (int i = 0; i < count(); ++i)
    if (i != current_) draw(i);
  // Last: the current tab overlaps its neighbours.
  if (isTabVisible(current_)) draw(current_);
}

void TabStrip::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    const int index = tabAt(event->position().toPoint());
    if (index >= 0 && index != current_) {
      event->accept();
      request_(index);
      return;
    }
  }
  QWidget::mousePressEvent(event);
}

// There is no wrap at either end, but the key is still accepted there, so it does not pass to the
// parent. With no current tab (-1), Right or Down asks for tab 0.
void TabStrip::keyPressEvent(QKeyEvent* event) {
  int step = 0;
  if (event->key() == Qt::Key_Left || event->key() == Qt::Key_Up) step = -1;
  if (event->key() == Qt::Key_Right || event->key() == Qt::Key_Down) step = 1;
  if (step == 0) return QWidget::keyPressEvent(event);
  event->accept();
  const int index = current_ + step;
  if (index >= 0 && index < count()) request_(index);
}

// One event moves one tab, however large its delta; up means the previous tab. Horizontal movement
// counts only when there is no vertical, and a zero delta asks for nothing.
void TabStrip::wheelEvent(QWheelEvent* event) {
  const int delta = event->angleDelta().y() != 0 ? event->angleDelta().y() : event->angleDelta().x();
  event->accept();
  const int index = current_ + (delta > 0 ? -1 : delta < 0 ? 1 : 0);
  if (index != current_ && index >= 0 && index < count()) request_(index);
}

void TabStrip::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  Relayout();
}

}  // namespace quarn::ui
