#include "widgets/widget_sizer.h"

#include <QMouseEvent>
#include <QPainter>

#include "platform/ui/control_id.h"

namespace quarn::widgets {

namespace {

Qt::CursorShape ToShape(SizerCursor c) {
  switch (c) {
    case SizerCursor::Move: return Qt::SizeAllCursor;
    case SizerCursor::DiagonalNwSe: return Qt::SizeFDiagCursor;
    case SizerCursor::DiagonalNeSw: return Qt::SizeBDiagCursor;
    case SizerCursor::Vertical: return Qt::SizeVerCursor;
    case SizerCursor::Horizontal: return Qt::SizeHorCursor;
    case SizerCursor::Arrow: break;
  }
  return Qt::ArrowCursor;
}

SizerRect FromQRect(const QRect& r) { return RectAt(r.x(), r.y(), r.width(), r.height()); }
QRect ToQRect(const SizerRect& r) { return QRect(r.left, r.top, r.Width(), r.Height()); }

// The owner's window rectangle in `parent`'s client coordinates.
QRect OwnerRectIn(const QWidget* owner, const QWidget* parent) {
  if (owner->parentWidget() == parent) return owner->geometry();
  return QRect(parent->mapFromGlobal(owner->mapToGlobal(QPoint(0, 0))), owner->size());
}

const QColor kBlue(0, 0, 255);  // 0xFF0000 in the system's 0x00BBGGRR
const QColor kWhite(255, 255, 255);

}  // namespace

WidgetSizer::WidgetSizer(QWidget* parent, QWidget* owner) : QWidget(parent), parent_(parent), owner_(owner) {
  setObjectName(QLatin1String(kClassName));
  ui::SetControlId(this, kControlId);
  // Hovering picks the drag mode, so moves without a button must arrive.
  setMouseTracking(true);
  SetSizerCursor(SizerCursor::Move);
  if (owner_ && parent_) setGeometry(ToQRect(SizerAround(FromQRect(OwnerRectIn(owner_, parent_)))));
  // At the bottom of its siblings, as a new child window goes: the owner
  // keeps the mouse over its own area, and a neighbour the ring overlaps
  // (an emergency button) keeps its clicks too.
  lower();
  // The frame matches the client rectangle from the start.
  LayoutStep();
  show();
}

WidgetSizer::~WidgetSizer() { SetSizerCursor(SizerCursor::Arrow); }

void WidgetSizer::SetSizerCursor(SizerCursor cursor) {
  cursorShape_ = ToShape(cursor);
  setCursor(cursorShape_);
}

SizerRect WidgetSizer::RectInParent() const { return FromQRect(geometry()); }

QPoint WidgetSizer::ToParent(QPoint local) const { return mapToParent(local); }

void WidgetSizer::UpdateFrame() {
  frame_ = RectAt(0, 0, width(), height());
  handles_ = HandleRects(frame_);
}

void WidgetSizer::LayoutStep() {
  UpdateFrame();
  if (!owner_) return;
  const SizerRect inside = OwnerInside(RectInParent());
  QRect target = ToQRect(inside);
  if (QWidget* ownerParent = owner_->parentWidget(); ownerParent && ownerParent != parentWidget() && parentWidget()) {
    target.moveTopLeft(ownerParent->mapFromGlobal(parentWidget()->mapToGlobal(target.topLeft())));
  }
  owner_->setGeometry(target);
  owner_->update();
}

void WidgetSizer::paintEvent(QPaintEvent*) {
  // Only the frame and handles here: placing the owner from a paint would
  // repaint the sizer below it again, without end.
  UpdateFrame();
  QPainter p(this);
  const SizerPaintPlan plan = PlanSizerPaint(frame_);
  for (const auto& outline : plan.outlines) {
    for (const SizerRect& side : outline) {
      if (side.Width() > 0 && side.Height() > 0) p.fillRect(ToQRect(side), kBlue);
    }
  }
  for (const SizerRect& bar : plan.whiteBars) {
    if (bar.Width() > 0 && bar.Height() > 0) p.fillRect(ToQRect(bar), kWhite);
  }
  ForEachHatchPixel(frame_, [&p](int x, int y) { p.fillRect(x, y, 1, 1, kBlue); });
}

void WidgetSizer::mouseMoveEvent(QMouseEvent* event) {
  event->accept();
  const QPoint pos = event->position().toPoint();
  if (event->buttons() & Qt::LeftButton) {
    const QPoint pp = ToParent(pos);
    if (dragMode_ == kDragMove) {
      const SizerPoint tl = MovedTopLeft(pp.x(), pp.y(), {grab_.x(), grab_.y()});
      move(tl.x, tl.y);
    } else {
      setGeometry(ToQRect(ResizedRect(RectInParent(), dragMode_, pp.x(), pp.y())));
      if (parent_) parent_->update();
    }
    return;
  }
  SetSizerCursor(SizerCursor::Arrow);
  const int hit = HitHandle(handles_, pos.x(), pos.y());
  if (hit != 0) SetSizerCursor(HandleCursor(hit));
  dragMode_ = static_cast<std::uint8_t>(hit);
}

void WidgetSizer::mousePressEvent(QMouseEvent* event) {
  event->accept();
  if (event->button() != Qt::LeftButton) return;
  const QPoint pos = event->position().toPoint();
  const int hit = HitHandle(handles_, pos.x(), pos.y());
  if (hit != 0) {
    SetSizerCursor(HandleCursor(hit));
  } else {
    SetSizerCursor(SizerCursor::Move);
    grab_ = pos;
  }
  // The press decides what the drag does, even when no hover preceded it
  // (a stale mode would resize from the body or move by an old grab point).
  dragMode_ = static_cast<std::uint8_t>(hit);
}

// The drag ends with the button; Qt's implicit grab is released with it.
void WidgetSizer::mouseReleaseEvent(QMouseEvent* event) { event->accept(); }

void WidgetSizer::moveEvent(QMoveEvent* event) {
  QWidget::moveEvent(event);
  if (parent_) parent_->update();
  LayoutStep();
}

// A resize by a right or bottom handle leaves the position alone, so the
// owner follows the size here as well.
void WidgetSizer::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (parent_) parent_->update();
  LayoutStep();
}

void SizerSlot::Open(QWidget* owner) {
  if (IsShown() || owner == nullptr || owner->parentWidget() == nullptr) return;
  sizer_ = new WidgetSizer(owner->parentWidget(), owner);
}

void SizerSlot::Close() {
  delete sizer_.data();
  sizer_.clear();
}

void SizerSlot::Toggle(QWidget* owner) {
  if (IsShown()) {
    Close();
  } else {
    Open(owner);
  }
}

}  // namespace quarn::widgets
