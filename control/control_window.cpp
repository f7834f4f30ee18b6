#include "control/control_window.h"

#include <QTimerEvent>

#include "control/quarnocx_ctrl.h"

namespace quarn::control {

void ControlWindow::StartSweepTimer() { sweep_.start(kSweepPeriodMs, this); }

void ControlWindow::timerEvent(QTimerEvent* event) {
  // Whatever the timer, the sweep runs; then the default handling.
  owner_.OnTimer(event->timerId());
  QObject::timerEvent(event);
}

}  // namespace quarn::control
