#pragma once
// How a widget or dialog that jogs goes through the control that placed it.
// The control knows, per axis, which owner started the jog that runs, so
// that whatever takes that owner's hold away (focus, hide, deactivation, a
// modal dialog, its destruction) ends exactly its jogs, and it keeps the
// lease and rings the doorbell around every start and stop. Header only:
// the control implements it, widgets and settings dialogs call it without
// knowing the control. All on the user-interface thread.
#include <cstdint>

namespace quarn::engine {

// A jog's parameters, written before its jog-active byte.
struct JogStart {
  int32_t direction = 0;  // 1 plus, 0 minus
  int32_t speed = 0;      // commanded speed
  int32_t acceleration = 0;
  int32_t target = 0;  // target speed
};

class JogOwner {
 public:
  // The control ended every jog this owner started (StopEngine, a modal
  // dialog, a layout going, ...): the owner drops what it holds, such as a
  // drag, so that nothing of it starts or steers a jog again before a new
  // press. Not called for EndJogsOf, whose caller knows already.
  virtual void JogsEnded() = 0;

 protected:
  ~JogOwner() = default;
};

class JogGate {
 public:
  // The start handshake on axis 0 to 5 for `owner`, only while jog active
  // reads 0 (the later of two owners is refused); false when refused.
  virtual bool StartJog(JogOwner& owner, int32_t axis, const JogStart& start) = 0;
  // A step move of `steps` (> 0) on axis 0 to 5 for `owner`, with the jog
  // fields of `start`, only while no motion runs there; false when refused.
  // It ends by itself, at a stop request, a limit or the e-stop.
  virtual bool StartStep(JogOwner& owner, int32_t axis, const JogStart& start, int32_t steps) = 0;
  // A release: the stop request, whoever started the jog.
  virtual void StopJog(int32_t axis) = 0;
  // A fault of `owner`: the stop request on every axis whose running jog
  // it started, and the control forgets it. Safe from a destructor.
  virtual void EndJogsOf(const JogOwner& owner) = 0;

 protected:
  ~JogGate() = default;
};

}  // namespace quarn::engine
