#pragma once
// The control's own window: invisible, it only receives the timer messages
// that drive the widget sweep and, while a jog the control started runs,
// the lease renewal. It is a QObject rather than a hidden
// top-level widget so that it never shows up among the application's
// windows.
#include <QBasicTimer>
#include <QObject>

namespace quarn::control {

class CQuarnocxCtrl;

class ControlWindow : public QObject {
 public:
  static constexpr int kSweepPeriodMs = 100;

  explicit ControlWindow(CQuarnocxCtrl& owner) : owner_(owner) {}

  // Starts the sweep timer; starting it again restarts the period.
  void StartSweepTimer();
  bool SweepTimerActive() const { return sweep_.isActive(); }

  // The lease renewal, every engine::kLeaseRenewMs while the control's
  // motion runs; whether or not a sweep was ever started. Starting it
  // while it runs keeps its period.
  void StartLeaseTimer();
  void StopLeaseTimer() { lease_.stop(); }
  bool LeaseTimerActive() const { return lease_.isActive(); }

 protected:
  void timerEvent(QTimerEvent* event) override;

 private:
  CQuarnocxCtrl& owner_;
  QBasicTimer sweep_;
  QBasicTimer lease_;
};

}  // namespace quarn::control
