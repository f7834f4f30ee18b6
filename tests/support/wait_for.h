#pragma once
// Polling with a bound, for what another process or thread brings about.
#include <chrono>
#include <functional>
#include <thread>

namespace quarn::test {

// Generous for a loaded machine; nothing that waits here measures speed.
inline constexpr std::chrono::milliseconds kWaitLimit = std::chrono::seconds(5);

// Whether `done` came true within `limit`.
inline bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds limit = kWaitLimit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

}  // namespace quarn::test
