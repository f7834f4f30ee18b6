#pragma once
// Numeric control identifiers on Qt widgets, so that dialogs keep the ids
// their pages and tests know them by, and tests and quarnsh find controls.
#include <QObject>
#include <QWidget>

namespace quarn::ui {

inline constexpr char kControlIdProperty[] = "quarnControlId";

// A widget made by the thousand (the read-outs of a layout) holds its id
// in this base instead of a dynamic property, which costs it four heap
// blocks to make and to free.
class ControlIdHolder {
 public:
  int HeldControlId() const { return heldControlId_; }

 protected:
  ~ControlIdHolder() = default;
  // What SetControlId does for a holder, without having to find out.
  void HoldControlId(int id) { heldControlId_ = id; }

 private:
  friend void SetControlId(QWidget* widget, int id);
  int heldControlId_ = 0;
};

void SetControlId(QWidget* widget, int id);
// 0 when the widget has none.
int ControlId(const QObject* widget);
// The first descendant of `root` (depth-first, creation order) with this id.
QWidget* FindControlWidget(const QObject* root, int id);

template <class T>
T* FindControl(const QObject* root, int id) {
  return qobject_cast<T*>(FindControlWidget(root, id));
}

}  // namespace quarn::ui
