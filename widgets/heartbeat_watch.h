#pragma once
// The emergency buttons' heartbeat watchdog, as plain logic.
//
// The driver keeps the heartbeat word non-zero while it runs; the front end
// reads it once per 100 ms sweep and writes 0 back, so a word still 0 at the
// next sweep means the driver has not run since. More than ten silent sweeps
// in a row (about 1.1 s) latch the emergency.
//
// Reading clears the word, so only one reader per sweep can see a beat. With
// several buttons on the window each reading for itself, every button after
// the first would count misses while the engine runs and latch it. The
// control therefore owns one HeartbeatWatch: it calls BeginSweep at the start
// of every sweep, and the buttons ask the watch instead of the word; the
// first to ask reads and clears, the others get that same reading. Each
// button still keeps its own count of missed beats.
//
// All on the user-interface thread.
#include <cstdint>
#include <limits>

#include "engine/engine_block.h"

namespace quarn::widgets {

// Silent sweeps in a row that are still tolerated; one more latches.
inline constexpr int32_t kMissedBeatLimit = 10;

// One read of the heartbeat word, then 0 written back (two plain accesses:
// a beat the driver writes between them is lost and counts as missed).
inline bool ConsumeHeartbeat(const engine::EngineBlock& block) {
  const bool beat = block.Heartbeat() != 0;
  block.SetU32(engine::block::kHeartbeat, 0);
  return beat;
}

// The count after one sweep: a beat resets it, silence adds one. It stops at
// the top of its range rather than wrapping back below the limit.
constexpr int32_t CountMissedBeats(int32_t missed, bool beat) {
  if (beat) return 0;
  return missed < std::numeric_limits<int32_t>::max() ? missed + 1 : missed;
}

constexpr bool HeartbeatLost(int32_t missed) { return missed > kMissedBeatLimit; }

class HeartbeatWatch {
 public:
  // A new sweep: the next Beat reads the word again.
  void BeginSweep();

  // Whether the driver beat since the last sweep. The first call in a sweep
  // reads and clears the word; later calls in the same sweep return that
  // reading. Until the first BeginSweep every call reads for itself, as a
  // button without a watch would.
  bool Beat(const engine::EngineBlock& block);

 private:
  bool armed_ = false;  // a sweep has begun
  bool read_ = false;
  bool beat_ = false;
};

}  // namespace quarn::widgets
