/*
 * Makes jogs go to and fro by writing requests into a shared byte block and polling the answer.
 * Add fills a list with one entry per axis; Tick, called repeatedly with a rising clock, starts a
 * jog, later asks for its stop and reverses it once the active byte reads 0. The state between
 * ticks lives in those entries.
 */
#include "hosts/shared/demo_motion.h"

#include <algorithm>
#include <atomic>

namespace quarn::hosts {

namespace {

using namespace demo_block;

template <class T>
std::atomic_ref<T> Field(uint8_t* block, int offset) {
  return std::atomic_ref<T>(*reinterpret_cast<T*>(block + offset));
}

// Reaches full speed in half a second.
int32_t Acceleration(int32_t speedUnits) { return std::max<int32_t>(1, speedUnits / 12500); }

}  // namespace

void DemoMotion::Add(const DemoJog& jog) {
  if (jog.axis < 0 || jog.axis > 5 || jog.stepsPerSecond < 1 || jog.stepsPerSecond > 25000) return;
  // A replacement keeps the direction and flags, so a running jog holds its old speed until its
  // next start, while the new turnMs counts at once.
  for (Axis& a : axes_) {
    if (a.jog.axis == jog.axis) {
      a.jog = jog;
      return;
    }
  }
  axes_.push_back(Axis{jog});
}

void DemoMotion::Tick(uint8_t* block, int64_t nowMs) {
  if (!block) return;
  const bool ready = Field<uint8_t>(block, kConfiguredFlag).load(std::memory_order_relaxed) == 1 &&
                     Field<uint8_t>(block, kEmergencyFlag).load(std::memory_order_relaxed) == 0;
  for (Axis& a : axes_) {
    if (!ready) {
      // A latch drops the jog (and a configuration load clears it): start
      // afresh after the next release.
      a.ours = a.stopping = false;
      continue;
    }
    const int rec = kAxisRecords + kAxisRecordSize * a.jog.axis;
    const bool active = Field<uint8_t>(block, rec + kJogActive).load(std::memory_order_acquire) != 0;
    if (!active) {
      // Only a stop we asked for turns the axis round (1 to 0, 0 to 1); a jog that ended otherwise
      // restarts the same way.
      if (a.stopping) a.direction = 1 - a.direction;
      const int32_t speed = a.jog.stepsPerSecond * 256;
      Field<int32_t>(block, rec + kJogSpeed).store(speed, std::memory_order_relaxed);
      Field<int32_t>(block, rec + kJogTarget).store(speed, std::memory_order_relaxed);
      // At 25000 steps per second speed is 6400000, so this stores 6400000 / 12500 = 512.
      Field<int32_t>(block, rec + kJogAccel).store(Acceleration(speed), std::memory_order_relaxed);
      Field<int32_t>(block, rec + kJogDirection).store(a.direction, std::memory_order_relaxed);
      Field<uint8_t>(block, rec + kJogStop).store(0, std::memory_order_relaxed);
      Field<uint8_t>(block, rec + kJogActive).store(1, std::memory_order_release);
      a.ours = true;
      a.stopping = false;
      a.startedMs = nowMs;
    } else if (a.ours && !a.stopping && nowMs - a.startedMs >= a.jog.turnMs) {
      Field<uint8_t>(block, rec + kJogStop).store(1, std::memory_order_relaxed);
      a.stopping = true;
    }
  }
}

}  // namespace quarn::hosts
