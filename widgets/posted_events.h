#pragma once
// A child window made and shown posts two events to itself that only the
// event loop takes: a polish request from its construction and a deferred
// repaint from its show. A window destroyed while it still has posted
// events searches Qt's whole posted-event queue for them, so placing and
// removing thousands of widgets without the loop in between took quadratic
// time (8,000 read-outs: 7 s).
#include <QPointer>
#include <QRect>
#include <QWidget>

namespace quarn::widgets {

// After show(): polishes `widget` now, drops both events for it and every
// window under it, and asks for the same repaint of `widget` directly (its
// windows are painted with it), which posts nothing per window. The queue
// stays as short as it was, so each widget's drop and its later destruction
// cost the same however many widgets there are.
void TakeShowEvents(QWidget& widget);

// While one is in scope, TakeShowEvents asks for no repaint per widget: the
// scope's end repaints the rectangle around all of them on their parent
// once. For a layout that places thousands of widgets on one window.
class ShowRepaintBatch {
 public:
  ShowRepaintBatch();
  ~ShowRepaintBatch();
  ShowRepaintBatch(const ShowRepaintBatch&) = delete;
  ShowRepaintBatch& operator=(const ShowRepaintBatch&) = delete;

  // False when `widget` is not one this batch can repaint for (another
  // parent than the first widget's, or no parent).
  bool Add(const QWidget& widget);

 private:
  ShowRepaintBatch* outer_;
  QPointer<QWidget> parent_;
  QRect area_;
};

}  // namespace quarn::widgets
