#pragma once
// The property sheet's tabs: every caption whole, in as many rows as the
// sheet's width needs, the row of the current tab next to the page (the
// rows rotate, as on the desktop platform the sheets come from). The strip
// never changes its tab by itself: a click, an arrow key or the wheel asks
// `request`, and the sheet sets the current tab once it has agreed.
//
// Its calls are named as QTabBar's, so tests and scripting hosts work it as
// they would a tab bar.
#include <functional>
#include <vector>

#include <QRect>
#include <QString>
#include <QWidget>

namespace quarn::ui {

// Which row each tab of the `widths` goes in when a row has `room` pixels:
// tabs fill a row in order until the next would not fit; a tab wider than
// the room has a row of its own. Row 0 is the first row filled.
std::vector<int> TabRows(const std::vector<int>& widths, int room);

class TabStrip : public QWidget {
  Q_OBJECT
 public:
  explicit TabStrip(std::function<void(int)> request, QWidget* parent = nullptr);

  int addTab(const QString& text);
  int count() const { return int(texts_.size()); }
  QString tabText(int index) const;
  QString tabToolTip(int index) const;
  void setTabToolTip(int index, const QString& tip);
  bool isTabVisible(int index) const { return index >= 0 && index < count(); }
  bool isTabEnabled(int index) const { return isTabVisible(index); }
  int currentIndex() const { return current_; }
  void setCurrentIndex(int index);
  // Where tab `index` is drawn; empty for no such tab.
  QRect tabRect(int index) const;
  int tabAt(const QPoint& at) const;
  int rowCount() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QSize TabSize(int index) const;
  int TabHeight() const;
  // Tab rectangles for a strip `width` wide (in rows, the current row last).
  std::vector<QRect> LayOut(int width) const;
  void Relayout();

  std::function<void(int)> request_;
  std::vector<QString> texts_;
  std::vector<QString> tips_;
  std::vector<QRect> rects_;
  int current_ = -1;
};

}  // namespace quarn::ui
