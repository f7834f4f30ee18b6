#pragma once
// The machine rules both engines apply to the motion they run: quarn-engine's
// simulation and quarn-hal's bridge call the same code, so a rule is tested
// once, as plain functions on plain values, and holds the same on both.
//
// The lease: a front end that starts motion advances the block's lease word
// at least every 50 ms while its motion runs, and writes 0 when it has none.
// A lease that has not changed for kLeaseBoundMicros means the front end is
// frozen or dead: every motion ends (ramped, as a stop request). A lease of
// 0 is no lease at all, so a host writing jog fields by hand keeps working.
//
// The host: when the connection that holds the machine closes, every motion
// under way ends the same way. Neither rule touches the emergency state.
#include <array>
#include <cstdint>

#include "engine/engine_block.h"

namespace quarn::driver {

inline constexpr int64_t kLeaseBoundMicros = 250000;

enum class LeaseVerdict {
  None,    // lease 0: nobody asked for one
  Held,    // advanced within the bound
  Lapsed,  // unchanged for the bound or longer
};

// What an engine remembers of the lease between periods.
struct LeaseWatch {
  bool seen = false;  // a non-zero lease has been read since the last 0
  uint32_t last = 0;
  int64_t since = 0;  // when `last` was first read, microseconds on the engine's clock
};

// Reads the lease at `nowMicros` (a monotonic clock). A value never seen
// before counts from now; one that has stood unchanged since long before
// (the engine slept meanwhile) has lapsed already.
LeaseVerdict WatchLease(LeaseWatch& watch, uint32_t lease, int64_t nowMicros);

// The faults that end an engine's motion before its own stop, per axis:
// kept from the period the engine finds them until that axis's motion ends.
class MotionGuard {
 public:
  // Once per period, before the axes run.
  void Watch(uint32_t lease, int64_t nowMicros);
  // The connection that held the machine closed: every axis that is in
  // motion now (`moving[a]`) ends its motion.
  void HostGone(const std::array<bool, engine::axis::kCount>& moving);
  // Why axis a's motion must end now; kNotEarly while it may run on.
  engine::ext::StopReason Verdict(int a) const;
  // Axis a's motion has ended (or a new one begins): its own fault is done.
  void Ended(int a);

 private:
  LeaseWatch lease_;
  bool lapsed_ = false;
  std::array<bool, engine::axis::kCount> hostGone_{};
};

// Step moves: a move of exactly the asked steps, ending at rest. The speed
// it may run at with `remaining` distance still to go, so that braking at
// `decel` it comes to rest at its end: never above `target`, never below
// `crawl` (which brings the last fraction of a step in), and `target` when
// there is no ramp (`decel` 0 or less). Units are the caller's, consistently
// (quarn-engine: speed units and phase; quarn-hal: steps/s and steps).
double StepMoveSpeed(double target, double decel, double remaining, double crawl);

// Limit switches. While an axis's plus limit is active, motion in the "++"
// direction is refused: a motion toward it stops at once (the switch has
// been reached: no ramp) and a new one toward it ends at once; motion away
// runs, so the operator backs off. The same for minus and "--". A limit that
// goes active while its axis moves toward it also latches the e-stop,
// unless the limits override input is active: the override silences that
// latch, it never lets motion pass the switch. A limit active already when
// the e-stop is released does not latch again (only a change of level does).
//
// Both limits of an axis on one pin (switches in series): the pin refuses
// the direction the axis moved in when it tripped, and allows the other;
// active with the direction unknown (at start, or tripped at rest), it
// allows both, and the operator, who sees the machine, backs off.
struct LimitLevels {
  bool plus = false;      // the plus limit input's level, after its polarity
  bool minus = false;     // the minus limit's
  bool onePin = false;    // both configured on the same port and pin
  bool override = false;  // the limits override input (entry 24)
};

// What an engine remembers of an axis's limits between periods.
struct LimitWatch {
  bool seen = false;  // levels read once: a level found at the first read is no trip
  bool plus = false, minus = false;
  int8_t trippedToward = 0;  // one pin: +1 or -1 as the axis moved when it tripped, 0 unknown
};

struct LimitVerdict {
  bool refusePlus = false;   // no motion in "++"
  bool refuseMinus = false;  // no motion in "--"
  bool latchEstop = false;   // a trip toward the switch, override not active
};

// Reads one period's levels for an axis moving in `direction` (+1 "++",
// -1 "--", 0 still).
LimitVerdict WatchLimits(LimitWatch& watch, const LimitLevels& levels, int direction);

// The stop reason of a motion in `direction` refused by `verdict`, or
// kNotEarly when it may go on.
engine::ext::StopReason LimitStop(const LimitVerdict& verdict, int direction);

// Homing one axis on its home switch, as a plain state machine both engines
// step once a period. Search: toward the switch (the home direction) at the
// search speed until the switch is active; latch: back off at the latch
// speed until it is inactive again; then done: the engine stops and sets the
// axis position to the home position (and marks the axis homed). A search
// that travels the bound without finding the switch fails ("home switch not
// found"); a stop request, the e-stop, a limit, the lease or the host going
// ends homing with that reason, the axis not homed.
enum class HomePhase { Idle, Search, Latch, Done, Failed };

struct HomeFaults {
  bool stopRequest = false;
  engine::ext::StopReason early = engine::ext::kNotEarly;  // e-stop, limit, lease, host gone
};

class HomingSequence {
 public:
  // `direction` +1 searches in "++", -1 in "--"; `bound` the steps the
  // search may travel (at least 1).
  void Start(int direction, int64_t bound);
  // One period: the home switch's level after the period's motion, the
  // steps moved in it (either sign), and what else happened. Returns the
  // phase now.
  HomePhase Advance(bool homeActive, int64_t moved, const HomeFaults& faults);

  HomePhase Phase() const { return phase_; }
  // The way to move now: +1, -1, or 0 when not moving.
  int Direction() const;
  bool Latching() const { return phase_ == HomePhase::Latch; }
  // Why a failed homing ended: kHomeNotFound, the fault's reason, or
  // kNotEarly for the operator's stop.
  engine::ext::StopReason Reason() const { return reason_; }

 private:
  HomePhase phase_ = HomePhase::Idle;
  int direction_ = 0;
  int64_t bound_ = 0, travelled_ = 0;
  engine::ext::StopReason reason_ = engine::ext::kNotEarly;
};

// What both engines do with a period's input levels (`active`, in input
// entry order, after polarity): the emergency input latches the emergency
// flag (so a release while it is pressed is undone), each axis's limits are
// watched as above (`direction[a]` its motion's way), a trip toward a switch
// latches the flag, and the engine flags word says whether any limit or the
// emergency input is active. The verdicts are left in `limits`.
struct InputRules {
  std::array<LimitWatch, 6> watch{};
  std::array<LimitVerdict, 6> limits{};
};
void ApplyInputLevels(const engine::EngineBlock& block, const std::array<bool, engine::input::kCount>& active,
                      const std::array<int, 6>& direction, InputRules& rules);

// The kinds of motion an axis runs, one at a time, and the start byte of
// each (jog active, the step-move request, the home request); of starts
// asked at once a jog goes before a move before homing (kMotionKinds' order).
enum class MotionKind : uint8_t { None, Jog, Move, Home };
inline constexpr MotionKind kMotionKinds[] = {MotionKind::Jog, MotionKind::Move, MotionKind::Home};
constexpr size_t MotionStartByte(int a, MotionKind kind) {
  return kind == MotionKind::Move   ? engine::AxisExtField(a, engine::ext::kStepRequest)
         : kind == MotionKind::Home ? engine::AxisExtField(a, engine::ext::kHomeRequest)
                                    : engine::AxisField(a, engine::axis::kJogActive);
}

// Which motion axis a runs this period, `running` being the one it ran so
// far (None when still). While one runs, the other kinds' start bytes are
// cleared (refused); of starts asked at once the first kind wins. `own`:
// the motion's start byte is set (false: it ended, or was never asked).
// Acquire pairs with the front end's release, so its parameters are visible.
struct MotionClaim {
  MotionKind kind = MotionKind::None;
  bool own = false;
};
MotionClaim ClaimMotion(uint8_t* block, int a, MotionKind running);

// Whether axis a's home input shares its port and pin with one of its limits.
bool HomeSharesLimitPin(const engine::EngineBlock& block, int a);

// Steps axis a may still go in `positive` direction before the end of its
// travel: the soft limits hold once it is homed (and both 0 is none). A
// large number when nothing bounds it; 0 or less when it is at or past it.
int64_t StepsToTravelEnd(const engine::EngineBlock& block, int a, bool positive);

// Block writes both engines make the same way when a motion starts or ends:
// the motion state, and the stop reason (0 for a motion that began or ended
// by its own stop).
void ReportMotionStart(const engine::EngineBlock& block, int a, engine::ext::MotionState state);
void ReportMotionEnd(const engine::EngineBlock& block, int a, engine::ext::StopReason reason);

}  // namespace quarn::driver
