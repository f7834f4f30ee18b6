/*
 * Carries signals to the event loop through a pipe: the handler writes a byte, and a notifier on
 * the read end runs the callback. The pipe and the previous handlers are file-wide because a
 * signal handler gets no object pointer.
 */
#include "hosts/shared/termination_signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <iterator>
#include <utility>

#include <QSocketNotifier>

namespace quarn::hosts {

namespace {

int pipeFds[2] = {-1, -1};
constexpr int kSignals[] = {SIGTERM, SIGINT};
struct sigaction previous[2];

void OnSignal(int) {
  // write() may change errno under the code that was interrupted.
  const int saved = errno;
  const char byte = 1;
  // A full pipe already holds a wake-up; nothing is lost.
  [[maybe_unused]] const ssize_t n = ::write(pipeFds[1], &byte, 1);
  errno = saved;
}

}  // namespace

TerminationSignals::TerminationSignals(std::function<void()> onSignal) : onSignal_(std::move(onSignal)) {
  // A second object alongside an active one stays inactive.
  if (pipeFds[0] >= 0 || ::pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0) return;
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (size_t i = 0; i < std::size(kSignals); ++i) ::sigaction(kSignals[i], &action, &previous[i]);
  notifier_ = std::make_unique<QSocketNotifier>(pipeFds[0], QSocketNotifier::Read);
  QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] {
    char bytes[16];
    // Emptied first, so signals that pile up give one callback.
    while (::read(pipeFds[0], bytes, sizeof bytes) > 0) {
    }
    if (onSignal_) onSignal_();
  });
}

TerminationSignals::~TerminationSignals() {
  if (!notifier_) return;
  notifier_.reset();
  // Handlers go back before the pipe they write to closes.
  for (size_t i = 0; i < std::size(kSignals); ++i) ::sigaction(kSignals[i], &previous[i], nullptr);
  ::close(pipeFds[0]);
  ::close(pipeFds[1]);
  pipeFds[0] = pipeFds[1] = -1;
}

}  // namespace quarn::hosts
