#pragma once
// The inputs of quarn-engine's simulated machine that a person or a test
// sets from outside while the engine runs (quarnsh `engine input|pin`, over
// the engine's command socket): a signal held active or inactive, or a raw
// pin level (for wiring mistakes). Unset, a signal follows the simulated
// switches and otherwise idles inactive. Set from the command socket's
// thread, read by the engine's thread every period.
#include <array>
#include <cstdint>
#include <mutex>
#include <optional>

#include "engine/engine_block.h"

namespace quarn::driver {

inline constexpr int kSimPorts = 2;
inline constexpr int kSimPins = 26;  // connector pins 1 to 25; 0 unused

class SimInputs {
 public:
  struct Snapshot {
    // -1 unset, else 0 or 1: the signal (input entry) active or not.
    std::array<int8_t, engine::input::kCount> signal{};
    // -1 unset, else the pin's level, per port 1 and 2 (index port - 1).
    std::array<std::array<int8_t, kSimPins>, kSimPorts> pin{};
    Snapshot() {
      signal.fill(-1);
      for (auto& p : pin) p.fill(-1);
    }
  };

  // False (nothing changed) for an entry, port or pin out of range.
  bool SetSignal(int entry, std::optional<bool> active) {
    if (entry < 0 || entry >= engine::input::kCount) return false;
    std::lock_guard lock(mutex_);
    now_.signal[size_t(entry)] = active ? int8_t(*active) : int8_t(-1);
    return true;
  }
  bool SetPin(int port, int pin, std::optional<bool> level) {
    if (port < 1 || port > kSimPorts || pin < 1 || pin >= kSimPins) return false;
    std::lock_guard lock(mutex_);
    now_.pin[size_t(port - 1)][size_t(pin)] = level ? int8_t(*level) : int8_t(-1);
    return true;
  }
  Snapshot Read() const {
    std::lock_guard lock(mutex_);
    return now_;
  }

 private:
  mutable std::mutex mutex_;
  Snapshot now_;
};

}  // namespace quarn::driver
