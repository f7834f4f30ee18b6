#include "widgets/posted_events.h"

#include <QCoreApplication>
#include <QEvent>

namespace quarn::widgets {

namespace {

// Widgets live on the user-interface thread alone. No thread_local: the
// module is loaded with dlopen, and its dynamic TLS is what LeakSanitizer's
// exit-time walk crashes on (GCC 12).
ShowRepaintBatch* currentBatch = nullptr;

void DropShowEvents(QWidget& widget) {
  widget.ensurePolished();
  // A window just made and shown has posted nothing but the two; one pass
  // over the queue takes both.
  QCoreApplication::removePostedEvents(&widget, 0);
  for (QObject* child : widget.children())
    if (child->isWidgetType()) DropShowEvents(*static_cast<QWidget*>(child));
}

}  // namespace

void TakeShowEvents(QWidget& widget) {
  DropShowEvents(widget);
  if (currentBatch != nullptr && currentBatch->Add(widget)) return;
  // Painting a window paints the windows inside it: one dirty entry, not
  // one per window, for Qt to search when any of them is destroyed.
  widget.update();
}

ShowRepaintBatch::ShowRepaintBatch() : outer_(currentBatch) { currentBatch = this; }

ShowRepaintBatch::~ShowRepaintBatch() {
  currentBatch = outer_;
  if (parent_ && !area_.isEmpty()) parent_->update(area_);
}

bool ShowRepaintBatch::Add(const QWidget& widget) {
  QWidget* parent = widget.parentWidget();
  if (parent == nullptr || (parent_ && parent_ != parent)) return false;
  parent_ = parent;
  area_ |= widget.geometry();
  return true;
}

}  // namespace quarn::widgets
