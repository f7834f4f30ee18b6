/*
 * Stores a number on a widget, in its ControlIdHolder base if it has one and in a dynamic property
 * otherwise, and searches an object tree by that number.
 */
#include "platform/ui/control_id.h"

#include <QVariant>

namespace quarn::ui {

void SetControlId(QWidget* widget, int id) {
  if (auto* holder = dynamic_cast<ControlIdHolder*>(widget))
    holder->heldControlId_ = id;
  else
    widget->setProperty(kControlIdProperty, id);
}

int ControlId(const QObject* widget) {
  if (const auto* holder = dynamic_cast<const ControlIdHolder*>(widget)) return holder->HeldControlId();
  const QVariant v = widget->property(kControlIdProperty);
  return v.isValid() ? v.toInt() : 0;
}

QWidget* FindControlWidget(const QObject* root, int id) {
  for (QObject* child : root->children()) {
    // Children that are not widgets, such as layouts, cannot match but are still searched below.
    if (auto* w = qobject_cast<QWidget*>(child); w && ControlId(w) == id) return w;
    if (QWidget* found = FindControlWidget(child, id)) return found;
  }
  return nullptr;
}

}  // namespace quarn::ui
