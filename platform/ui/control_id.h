#pragma once
// Numeric control identifiers on Qt widgets, so that dialogs keep the ids
// their pages and tests know them by, and tests and quarnsh find controls.
#include <QObject>
#include <QWidget>

namespace quarn::ui {

inline constexpr char kControlIdProperty[] = "quarnControlId";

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
