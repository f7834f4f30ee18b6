#pragma once
// SIGTERM and SIGINT as a call on the event loop: `kill` or Ctrl-C closes a
// host's window the way its close box does, so the engine it started is
// stopped as on an unload instead of being left running by a dead host. A
// signal handler may only write a byte; the call comes from the loop.
//
// One at a time in a process; the handlers that were there before come back
// when it goes.
#include <functional>
#include <memory>

class QSocketNotifier;

namespace quarn::hosts {

class TerminationSignals {
 public:
  explicit TerminationSignals(std::function<void()> onSignal);
  ~TerminationSignals();
  TerminationSignals(const TerminationSignals&) = delete;
  TerminationSignals& operator=(const TerminationSignals&) = delete;

  // False when the pipe or the handlers could not be set up: the signals
  // then end the program as before.
  bool Active() const { return notifier_ != nullptr; }

 private:
  std::function<void()> onSignal_;
  std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace quarn::hosts
