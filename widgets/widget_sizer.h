#pragma once
// The hatched frame an unlocked widget puts around itself to be moved and
// resized. It is a sibling of its owner, 6 pixels larger on every side and
// at the bottom of its siblings, so the owner keeps the mouse over its own
// area and the sizer gets it in the ring, where the eight handles lie.
// Dragging the ring between the handles moves it, dragging a handle resizes
// it (never below 20 pixels per axis), and the owner is kept 6 pixels inside.
//
// The owner creates the sizer, keeps the only pointer to it (SizerSlot) and
// deletes it; the sizer never deletes itself.
#include <array>
#include <cstdint>

#include <QPoint>
#include <QPointer>
#include <QWidget>

#include "widgets/sizer_geometry.h"

namespace quarn::widgets {

class WidgetSizer : public QWidget {
  Q_OBJECT

 public:
  static constexpr char kClassName[] = "CWIDGETSIZER";  // also the object name
  static constexpr int kControlId = 100;

  // Placed around `owner` as a visible child of `parent` (the owner's
  // parent, the host's window) and shown.
  WidgetSizer(QWidget* parent, QWidget* owner);
  ~WidgetSizer() override;

  QWidget* Owner() const { return owner_; }
  int DragMode() const { return dragMode_; }
  QPoint GrabPoint() const { return grab_; }
  SizerRect Frame() const { return frame_; }
  const std::array<SizerRect, kSizerHandles>& Handles() const { return handles_; }
  // The cursor last set for the sizer.
  Qt::CursorShape CursorShape() const { return cursorShape_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void SetSizerCursor(SizerCursor cursor);
  void UpdateFrame();
  // Frame and handles from the client rectangle, then the owner 6 pixels inside.
  void LayoutStep();
  SizerRect RectInParent() const;
  QPoint ToParent(QPoint local) const;

  QPointer<QWidget> parent_;
  QPointer<QWidget> owner_;
  Qt::CursorShape cursorShape_ = Qt::ArrowCursor;
  SizerRect frame_;
  std::array<SizerRect, kSizerHandles> handles_{};
  std::uint8_t dragMode_ = kDragMove;
  QPoint grab_;
};

// A widget's one pointer to its sizer, with the click protocol all widgets
// share. It stays valid if the host's window deletes the sizer first.
class SizerSlot {
 public:
  SizerSlot() = default;
  ~SizerSlot() { Close(); }
  SizerSlot(const SizerSlot&) = delete;
  SizerSlot& operator=(const SizerSlot&) = delete;

  bool IsShown() const { return !sizer_.isNull(); }
  WidgetSizer* Get() const { return sizer_.data(); }
  // Puts a sizer around `owner` in the owner's parent, unless one is shown
  // or the owner has no parent.
  void Open(QWidget* owner);
  // Removes a shown sizer (CloseSizer); nothing when none is shown.
  void Close();
  // A left click on an unlocked widget: removes a shown sizer, else opens one.
  void Toggle(QWidget* owner);

 private:
  QPointer<WidgetSizer> sizer_;
};

}  // namespace quarn::widgets
