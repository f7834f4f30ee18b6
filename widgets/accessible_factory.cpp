#include "widgets/accessible_factory.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QString>
#include <QWidget>

#include "widgets/led_display.h"
#include "widgets/segment_display.h"

namespace quarn::widgets {
namespace {

QAccessibleInterface* ReadOutInterface(const QString& /*className*/, QObject* object) {
  // Asked first for every object Qt makes an interface for: two pointer
  // compares, no string. The dynamic class decides, so a widget in its
  // QWidget destructor (no longer one of ours) is left to Qt, and so is a
  // class derived from ours.
  const QMetaObject* type = object ? object->metaObject() : nullptr;
  if (type != &LedDisplay::staticMetaObject && type != &SegmentDisplay::staticMetaObject) return nullptr;
  return new QAccessibleWidget(static_cast<QWidget*>(object));
}

}  // namespace

void InstallAccessibleFactory() {
  static const bool installed = [] {
    QAccessible::installFactory(ReadOutInterface);
    return true;
  }();
  (void)installed;
}

}  // namespace quarn::widgets
