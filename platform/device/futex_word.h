#pragma once
// A 32-bit word in memory shared between processes that one side bumps and
// the other sleeps on: the engine's doorbell. A plain futex on the shared
// mapping (never the process-private kind: the waker is another process).
#include <cstdint>

namespace quarn::device {

// Adds 1 to the word and wakes every process sleeping on it.
void RingFutexWord(uint32_t* word);

// Wakes every process sleeping on the word, leaving it as it is.
void WakeFutexWord(uint32_t* word);

// Sleeps while the word still holds `seen`, at most `timeoutMicros`; returns
// at once when it already differs. Spurious and early wake-ups are allowed:
// the caller rereads the word and its clock.
void WaitFutexWord(const uint32_t* word, uint32_t seen, int64_t timeoutMicros);

}  // namespace quarn::device
