#include "control/control_window.h"

#include <QTimerEvent>

#include "control/quarnocx_ctrl.h"
#include "engine/motion_lease.h"

namespace quarn::control {

void ControlWindow::StartSweepTimer() { sweep_.start(kSweepPeriodMs, this); }

void ControlWindow::StartLeaseTimer() {
  // Precise: a coarse timer may fire late by a twentieth of its period.
  if (!lease_.isActive()) lease_.start(engine::kLeaseRenewMs, Qt::PreciseTimer, this);
}

void ControlWindow::timerEvent(QTimerEvent* event) {
  if (event->timerId() == lease_.timerId()) {
    owner_.OnLeaseTimer();
    return;
  }
  // Whatever other timer, the sweep runs; then the default handling.
  owner_.OnTimer(event->timerId());
  QObject::timerEvent(event);
}

}  // namespace quarn::control
