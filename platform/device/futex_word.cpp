#include "platform/device/futex_word.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <ctime>

namespace quarn::device {

void RingFutexWord(uint32_t* word) {
  std::atomic_ref<uint32_t>(*word).fetch_add(1, std::memory_order_release);
  syscall(SYS_futex, word, FUTEX_WAKE, INT_MAX, nullptr, nullptr, 0);
}

void WakeFutexWord(uint32_t* word) { syscall(SYS_futex, word, FUTEX_WAKE, INT_MAX, nullptr, nullptr, 0); }

void WaitFutexWord(const uint32_t* word, uint32_t seen, int64_t timeoutMicros) {
  if (timeoutMicros <= 0) return;
  if (std::atomic_ref<uint32_t>(*const_cast<uint32_t*>(word)).load(std::memory_order_acquire) != seen) return;
  timespec t{};
  t.tv_sec = time_t(timeoutMicros / 1000000);
  t.tv_nsec = long(timeoutMicros % 1000000) * 1000;
  // The kernel compares the word with `seen` itself, so a ring between our
  // load and the sleep is never missed.
  syscall(SYS_futex, word, FUTEX_WAIT, seen, &t, nullptr, 0);
}

}  // namespace quarn::device
