#pragma once
// What an engine driver runs on the shared block once it has been handed
// over: quarn-engine's simulated machine or quarn-hal's bridge to HAL pins.
// The service owns it and calls it under its lock from the engine's thread.
#include <cstdint>
#include <functional>
#include <memory>

namespace quarn::driver {

class EngineCore {
 public:
  virtual ~EngineCore() = default;
  // Between a run and a stop request: advances by `micros` of machine time;
  // `nowMicros` is the engine's monotonic clock, for the rules that watch the
  // front end in real time (the lease), whatever the loop did to `micros`.
  virtual void Step(int64_t micros, int64_t nowMicros) = 0;
  // Any other time the engine's thread ticks (handed a block, not running).
  virtual void Idle() {}
  // The engine stopped or is handed a new block: every jog ends.
  virtual void Halt() = 0;
  // The connection that held the machine closed while it ran: every motion
  // under way ends as a stop request would end it, and is reported so.
  virtual void HostGone() = 0;
  // A jog ran in the last Step: the engine loop keeps its short tick. A core
  // that does not say keeps it always.
  virtual bool Moving() const { return true; }
};

// Makes the core for a block just handed over (34048 bytes at `block`).
using CoreFactory = std::function<std::unique_ptr<EngineCore>(uint8_t* block)>;

}  // namespace quarn::driver
