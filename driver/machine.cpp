#include "driver/machine.h"

#include <algorithm>
#include <atomic>
#include <memory>

#include "engine/engine_block.h"

namespace quarn::driver {

namespace eb = quarn::engine;

namespace {

// Positions and counts are also written by the front end (a load clears
// them, the encoder methods preset them): an atomic add never loses its write.
void AddI32(uint8_t* base, size_t offset, int32_t delta) {
  std::atomic_ref<int32_t>(*reinterpret_cast<int32_t*>(base + offset)).fetch_add(delta, std::memory_order_relaxed);
}

// Longest wait the pulse timing may impose: 100 s.
constexpr int64_t kMaxWaitPeriods = 100 * kPeriodsPerSecond;

// Ceiling of a / b for a >= 0, b > 0.
int64_t CeilDiv(int64_t a, int64_t b) { return (a + b - 1) / b; }

// Periods that `ticks` processor clock ticks last, rounded up; 0 for none.
// Callers pass at most twice a 32-bit count, so ticks * 1e6 stays below 2^63.
int64_t TicksToPeriods(int64_t ticks, int64_t clockHz) {
  if (ticks <= 0 || clockHz <= 0) return 0;
  return CeilDiv(ticks * 1000000, clockHz * kPeriodMicros);
}

}  // namespace

Machine::Machine(uint8_t* block, MachineOptions options) : block_(block), options_(options) {
  // Keeps clockHz * kPeriodMicros far inside 64 bits.
  options_.clockHz = std::clamp<int64_t>(options_.clockHz, 0, int64_t(1) << 40);
  eb::EngineBlock(block_).SetU32(eb::ext::kEngineKind, eb::ext::kKindSimulation);
}

int64_t Machine::PeriodsPerStep() const {
  const eb::EngineBlock b(block_);
  // A pulse is held high for the pulse width and low as long again.
  const int64_t periods = TicksToPeriods(2 * int64_t(b.I32(eb::block::kPulseWidth)), options_.clockHz);
  return std::clamp<int64_t>(periods, 1, kMaxWaitPeriods);
}

int64_t Machine::DirSetupPeriods() const {
  const eb::EngineBlock b(block_);
  return std::min(TicksToPeriods(b.I32(eb::block::kDirPulse), options_.clockHz), kMaxWaitPeriods);
}

void Machine::Step(int64_t micros, int64_t nowMicros) {
  const eb::EngineBlock b(block_);
  // A configuration load zeroes the extension area: say again who we are.
  b.SetU32(eb::ext::kEngineKind, eb::ext::kKindSimulation);
  guard_.Watch(b.U32(eb::ext::kLease), nowMicros);
  micros = std::clamp<int64_t>(micros, 0, kMaxPeriodsPerStep * kPeriodMicros);
  carryMicros_ += micros;
  int64_t periods = carryMicros_ / kPeriodMicros;
  carryMicros_ %= kPeriodMicros;
  periods = std::min(periods, kMaxPeriodsPerStep);

  if (options_.heartbeat) {
    if (++beat_ == 0) beat_ = 1;
    b.SetU32(eb::block::kHeartbeat, beat_);
  }

  ReadInputs();
  const bool emergency = b.Emergency();
  const int64_t perStep = PeriodsPerStep();
  const int64_t dirPeriods = DirSetupPeriods();
  std::array<int32_t, eb::axis::kCount> moved{};
  for (int a = 0; a < eb::axis::kCount; ++a) {
    moved[a] = RunAxis(a, periods, emergency, perStep, dirPeriods);
    machine_[size_t(a)] += moved[a];
    if (moved[a] != 0) AddI32(block_, eb::AxisField(a, eb::axis::kPosition), moved[a]);
  }
  // Read again after the motion: an axis that stopped on a switch has its
  // level and the rule at once, and the levels shown are where the axes are.
  ReadInputs();
  AdvanceHoming(moved);
  // Encoder e is mounted on axis e (X, Y, Z): one count per step.
  for (int e = 0; e < eb::encoder::kCount; ++e) {
    if (moved[e] == 0 || b.Byte(eb::EncoderField(e, eb::encoder::kEnabled)) == 0) continue;
    AddI32(block_, eb::EncoderField(e, eb::encoder::kAbs), moved[e]);
    AddI32(block_, eb::EncoderField(e, eb::encoder::kInc), moved[e]);
  }
  PublishPorts();
}

int32_t Machine::RunAxis(int a, int64_t periods, bool emergency, int64_t periodsPerStep, int64_t dirPeriods) {
  const eb::EngineBlock b(block_);
  Axis& ax = axes_[a];
  // One motion per axis; a jog goes before a move before homing.
  const auto [kind, own] = ClaimMotion(block_, a, ax.running ? ax.kind : MotionKind::None);
  if (!own) {
    // Never started, ended by us, or cleared by a configuration load.
    if (ax.running || ax.speed != 0) b.SetI32(eb::AxisField(a, eb::axis::kDriver12), 0);
    ax = Axis{};
    guard_.Ended(a);
    return 0;
  }
  // An emergency or an axis that is off drops the motion instead of holding
  // it, so that releasing the emergency never starts motion by itself.
  if (emergency || b.Byte(eb::AxisField(a, eb::axis::kOn)) == 0) {
    ax.kind = kind;
    EndMotion(a, emergency ? eb::ext::kEstop : eb::ext::kNotEarly);
    return 0;
  }
  const int32_t command = b.I32(eb::AxisField(a, eb::axis::kJogSpeed));
  const int32_t target = b.I32(eb::AxisField(a, eb::axis::kJogTarget));
  const int32_t accel = b.I32(eb::AxisField(a, eb::axis::kJogAccel));
  if (!ax.running && !StartMotion(a, kind, dirPeriods)) return 0;

  // Toward a tripped limit: ended at once, no ramp (the switch is there);
  // a homing search takes a limit on its home switch's pin for that switch.
  if (a < int(inputRules_.limits.size()) && !LimitIsHomeSwitch(a)) {
    if (const eb::ext::StopReason r = LimitStop(inputRules_.limits[size_t(a)], Direction(a)); r != eb::ext::kNotEarly) {
      EndMotion(a, r);
      return 0;
    }
  }
  // The step at which a simulated switch, or the travel's end, is reached ends this Step there.
  const int64_t toSwitch = std::min(StepsToSwitch(a), StepsToTravelEnd(a));
  if (toSwitch <= 0) {
    EndMotion(a, eb::ext::kSoftLimit);
    return 0;
  }

  // A lapsed lease or a vanished host ends the motion as its own stop would;
  // homing ends at once on either (AdvanceHoming), at its slow speeds.
  const eb::ext::StopReason early = guard_.Verdict(a);
  const bool stop =
      ax.kind != MotionKind::Home && (b.Byte(eb::AxisField(a, eb::axis::kJogStop)) != 0 || early != eb::ext::kNotEarly);
  // The commanded speed, never above the target speed.
  int64_t cruise = std::clamp<int64_t>(command, 0, std::max<int32_t>(target, 0));
  int homeWay = 0;
  if (ax.kind == MotionKind::Home) {
    homeWay = ax.homing.Direction();
    cruise = std::max<int32_t>(
        0, b.I32(eb::AxisExtField(a, ax.homing.Latching() ? eb::ext::kHomeLatchVel : eb::ext::kHomeSearchVel)));
  }
  const bool soft = toSwitch == StepsToTravelEnd(a);

  int64_t speed = ax.speed;
  int32_t steps = 0;
  const auto signedSteps = [&](int32_t n) { return ax.positive ? n : -n; };
  for (int64_t p = 0; p < periods; ++p) {
    int64_t goal = cruise;
    if (stop) {
      goal = 0;
    } else if (ax.kind == MotionKind::Move || soft) {
      // Braking so as to arrive at rest at the move's end or the travel's:
      // the phase still to go is the steps left less the part made.
      const int64_t stepsLeft =
          ax.kind == MotionKind::Move ? std::min<int64_t>(ax.remaining, toSwitch - steps) : toSwitch - steps;
      const double left = double(stepsLeft) * double(kPhasePerStep) - double(ax.phase);
      goal = int64_t(StepMoveSpeed(double(ax.kind == MotionKind::Move ? target : cruise), accel, left, accel));
    }
    // Homing turns round: down to rest first, then the other way.
    if (homeWay != 0 && (homeWay > 0) != ax.positive) {
      goal = 0;
      if (speed == 0 || accel <= 0) {
        speed = 0;
        ax.positive = homeWay > 0;
        ax.phase = 0;
        ax.holdoff = dirPeriods;
        goal = cruise;
      }
    }
    // No acceleration means no ramp: the speed changes at once.
    if (accel <= 0)
      speed = goal;
    else if (speed < goal)
      speed = std::min<int64_t>(goal, speed + accel);
    else if (speed > goal)
      speed = std::max<int64_t>(goal, speed - accel);
    if (stop && speed == 0) {
      const int32_t made = signedSteps(steps);
      EndMotion(a, early);
      return made;
    }
    ax.phase += speed;
    if (ax.holdoff > 0) {
      --ax.holdoff;
    } else if (ax.phase >= kPhasePerStep) {
      ax.phase -= kPhasePerStep;
      ++steps;
      ax.holdoff = periodsPerStep - 1;
      if (ax.kind == MotionKind::Move && --ax.remaining == 0) {
        // Exactly the asked steps: the move ends here, at its crawl.
        const int32_t made = signedSteps(steps);
        EndMotion(a, eb::ext::kNotEarly);
        return made;
      }
      if (steps >= toSwitch) {
        const int32_t made = signedSteps(steps);
        if (soft) {
          // The end of the travel: the motion stops there.
          EndMotion(a, eb::ext::kSoftLimit);
          return made;
        }
        // On the switch: the inputs are read again before anything else moves.
        ax.speed = int32_t(speed);
        return made;
      }
    }
    // A step that had to wait is made once, not saved up.
    ax.phase = std::min(ax.phase, kPhasePerStep);
  }
  ax.speed = int32_t(speed);
  b.SetI32(eb::AxisField(a, eb::axis::kDriver12), ax.speed);
  return signedSteps(steps);
}

bool Machine::StartMotion(int a, MotionKind kind, int64_t dirPeriods) {
  const eb::EngineBlock b(block_);
  Axis& ax = axes_[a];
  ax = Axis{};
  ax.running = true;
  ax.kind = kind;
  ax.positive = b.I32(eb::AxisField(a, eb::axis::kJogDir)) != 0;
  ax.holdoff = dirPeriods;
  if (kind == MotionKind::Home) {
    // A home request homes the axis anew: not homed until it completes.
    b.SetByte(eb::AxisExtField(a, eb::ext::kHomed), 0);
    const bool towardPlus = b.Byte(eb::AxisExtField(a, eb::ext::kHomeDir)) != 0;
    ax.positive = towardPlus;
    ReportMotionStart(b, a, eb::ext::kHomingSearch);
    if (a >= 6 || b.Byte(eb::InputField(3 * a + 2, eb::input::kActive)) == 0) {
      // No home switch: the axis is homed where it stands.
      FinishHoming(a);
      return false;
    }
    ax.homing.Start(towardPlus ? 1 : -1, b.I32(eb::AxisExtField(a, eb::ext::kStepDistance)));
    return true;
  }
  ax.remaining = kind == MotionKind::Move ? b.I32(eb::AxisExtField(a, eb::ext::kStepDistance)) : 0;
  ReportMotionStart(b, a, kind == MotionKind::Move ? eb::ext::kStepMove : eb::ext::kJog);
  const int32_t target = b.I32(eb::AxisField(a, eb::axis::kJogTarget));
  // A move of no steps, or one that could never move, is done at once.
  if (kind == MotionKind::Move && (ax.remaining <= 0 || target <= 0)) {
    EndMotion(a, eb::ext::kNotEarly);
    return false;
  }
  // A move that would pass the end of the travel is refused before it starts.
  if (kind == MotionKind::Move && int64_t(ax.remaining) > StepsToTravelEnd(a)) {
    EndMotion(a, eb::ext::kSoftLimit);
    return false;
  }
  return true;
}

void Machine::FinishHoming(int a) {
  const eb::EngineBlock b(block_);
  b.SetI32(eb::AxisField(a, eb::axis::kPosition), b.I32(eb::AxisExtField(a, eb::ext::kHomePosition)));
  b.SetByte(eb::AxisExtField(a, eb::ext::kHomed), 1);
  EndMotion(a, eb::ext::kNotEarly);
}

void Machine::AdvanceHoming(const std::array<int32_t, eb::axis::kCount>& moved) {
  const eb::EngineBlock b(block_);
  bool homing = false;
  for (int a = 0; a < 6; ++a) {
    Axis& ax = axes_[size_t(a)];
    if (!ax.running || ax.kind != MotionKind::Home) continue;
    HomeFaults faults;
    faults.stopRequest = b.Byte(eb::AxisField(a, eb::axis::kJogStop)) != 0;
    faults.early = guard_.Verdict(a);
    if (faults.early == eb::ext::kNotEarly && !LimitIsHomeSwitch(a))
      faults.early = LimitStop(inputRules_.limits[size_t(a)], Direction(a));
    const bool home = b.Byte(eb::InputField(3 * a + 2, eb::input::kDriver8)) != 0;
    switch (ax.homing.Advance(home, moved[size_t(a)], faults)) {
      case HomePhase::Done: FinishHoming(a); break;
      case HomePhase::Failed: EndMotion(a, ax.homing.Reason()); break;
      case HomePhase::Latch:
        b.SetByte(eb::AxisExtField(a, eb::ext::kMotionState), eb::ext::kHomingLatch);
        homing = true;
        break;
      default: homing = true; break;
    }
  }
  const uint32_t flags = b.U32(eb::ext::kEngineFlags);
  b.SetU32(eb::ext::kEngineFlags, homing ? flags | eb::ext::kFlagHoming : flags & ~eb::ext::kFlagHoming);
}

bool Machine::LimitIsHomeSwitch(int a) const {
  const Axis& ax = axes_[size_t(a)];
  return a < 6 && ax.running && ax.kind == MotionKind::Home && ax.homing.Phase() == HomePhase::Search &&
         HomeSharesLimitPin(eb::EngineBlock(block_), a);
}

int64_t Machine::StepsToTravelEnd(int a) const {
  const Axis& ax = axes_[size_t(a)];
  // Never for homing itself, which makes the frame the travel is in.
  if (ax.kind == MotionKind::Home) return int64_t(1) << 40;
  return driver::StepsToTravelEnd(eb::EngineBlock(block_), a, ax.positive);
}

void Machine::EndMotion(int a, eb::ext::StopReason reason) {
  const eb::EngineBlock b(block_);
  const MotionKind kind = axes_[a].kind;
  axes_[a] = Axis{};
  guard_.Ended(a);
  b.SetI32(eb::AxisField(a, eb::axis::kDriver12), 0);
  ReportMotionEnd(b, a, reason);
  eb::Store<uint8_t>(block_, MotionStartByte(a, kind == MotionKind::None ? MotionKind::Jog : kind), 0,
                     std::memory_order_release);
}

int Machine::Direction(int a) const {
  const Axis& ax = axes_[size_t(a)];
  if (ax.running) return ax.kind == MotionKind::Home ? ax.homing.Direction() : ax.positive ? 1 : -1;
  // A motion asked and not yet taken up goes the way its direction field says.
  if (!StartByteSet(a)) return 0;
  return eb::EngineBlock(block_).I32(eb::AxisField(a, eb::axis::kJogDir)) != 0 ? 1 : -1;
}

int64_t Machine::StepsToSwitch(int a) const {
  constexpr int64_t kFar = int64_t(1) << 40;
  if (a >= int(options_.switches.limits.size()) || !options_.switches.limits[size_t(a)]) return kFar;
  const SimSwitches::Limits& l = *options_.switches.limits[size_t(a)];
  const int64_t at = machine_[size_t(a)];
  const int64_t left = axes_[size_t(a)].positive ? int64_t(l.max) - at : at - int64_t(l.min);
  // Already on it (or beyond): the next step is the one that reaches it.
  return std::max<int64_t>(left, 1);
}

void Machine::ReadInputs() {
  const eb::EngineBlock b(block_);
  const SimInputs::Snapshot forced = options_.inputs ? options_.inputs->Read() : SimInputs::Snapshot{};
  // Which signals the simulation makes active: its switches, unless set from outside.
  std::array<bool, eb::input::kCount> signal{};
  for (size_t a = 0; a < 6; ++a) {
    const int64_t at = machine_[a];
    if (const auto& l = options_.switches.limits[a]) {
      signal[3 * a] = at >= l->max;
      signal[3 * a + 1] = at <= l->min;
    }
    if (const auto& h = options_.switches.home[a]) signal[3 * a + 2] = *h >= 0 ? at >= *h : at <= *h;
  }
  for (int n = 0; n < eb::input::kCount; ++n)
    if (forced.signal[size_t(n)] >= 0) signal[size_t(n)] = forced.signal[size_t(n)] != 0;

  // The pins: one set from outside keeps its level; else an active signal
  // drives it to its active level, and it idles at the level its polarity
  // reads as inactive.
  struct Entry {
    bool used = false;
    int port = 0, pin = 0;
    bool negated = false;
  };
  std::array<Entry, eb::input::kCount> entries{};
  std::array<std::array<int8_t, kSimPins>, kSimPorts> pins = forced.pin;
  std::array<std::array<bool, kSimPins>, kSimPorts> driven{};
  for (int n = 0; n < eb::input::kCount; ++n) {
    Entry& e = entries[size_t(n)];
    e.port = b.Byte(eb::InputField(n, eb::input::kPort));
    e.pin = b.Byte(eb::InputField(n, eb::input::kPin));
    e.negated = b.Byte(eb::InputField(n, eb::input::kNeg)) != 0;
    // Ports and pins come from the settings unchecked.
    e.used = b.Byte(eb::InputField(n, eb::input::kActive)) != 0 && e.port >= 1 && e.port <= kSimPorts && e.pin >= 1 &&
             e.pin < kSimPins;
    if (!e.used) continue;
    int8_t& level = pins[size_t(e.port - 1)][size_t(e.pin)];
    if (forced.pin[size_t(e.port - 1)][size_t(e.pin)] >= 0) continue;
    bool& isDriven = driven[size_t(e.port - 1)][size_t(e.pin)];
    if (signal[size_t(n)]) {
      level = int8_t(!e.negated);
      isDriven = true;
    } else if (!isDriven && level < 0) {
      level = int8_t(e.negated);
    }
  }
  std::array<bool, eb::input::kCount> active{};
  for (int n = 0; n < eb::input::kCount; ++n) {
    const Entry& e = entries[size_t(n)];
    active[size_t(n)] = e.used && (pins[size_t(e.port - 1)][size_t(e.pin)] != 0) != e.negated;
    b.SetByte(eb::InputField(n, eb::input::kDriver8), active[size_t(n)] ? 1 : 0);
  }
  std::array<int, 6> direction{};
  for (int a = 0; a < 6; ++a) direction[size_t(a)] = Direction(a);
  // A homing search onto a switch its limit shares is no trip of that limit.
  std::array<bool, eb::input::kCount> ruled = active;
  for (size_t a = 0; a < 6; ++a) {
    if (!LimitIsHomeSwitch(int(a))) continue;
    ruled[3 * a] = ruled[3 * a] && !active[3 * a + 2];
    ruled[3 * a + 1] = ruled[3 * a + 1] && !active[3 * a + 2];
  }
  ApplyInputLevels(b, ruled, direction, inputRules_);
  // A motion running toward a tripped limit stops where it is, at once.
  for (int a = 0; a < 6; ++a) {
    if (!axes_[size_t(a)].running || LimitIsHomeSwitch(a)) continue;
    if (const eb::ext::StopReason r = LimitStop(inputRules_.limits[size_t(a)], direction[size_t(a)]);
        r != eb::ext::kNotEarly)
      EndMotion(a, r);
  }
}

bool Machine::StartByteSet(int a) const {
  const eb::EngineBlock b(block_);
  return b.Byte(eb::AxisField(a, eb::axis::kJogActive)) != 0 ||
         b.Byte(eb::AxisExtField(a, eb::ext::kStepRequest)) != 0 ||
         b.Byte(eb::AxisExtField(a, eb::ext::kHomeRequest)) != 0;
}

void Machine::Halt() {
  const eb::EngineBlock b(block_);
  for (int a = 0; a < eb::axis::kCount; ++a) {
    if (!axes_[a].running && !StartByteSet(a)) continue;
    EndMotion(a, eb::ext::kNotEarly);
    // Whichever was asked and not yet taken up: nothing resumes later.
    for (const MotionKind k : kMotionKinds)
      eb::Store<uint8_t>(block_, MotionStartByte(a, k), 0, std::memory_order_release);
  }
}

void Machine::HostGone() {
  std::array<bool, eb::axis::kCount> moving{};
  for (int a = 0; a < eb::axis::kCount; ++a) moving[size_t(a)] = axes_[size_t(a)].running || StartByteSet(a);
  guard_.HostGone(moving);
}

bool Machine::Moving() const {
  return std::any_of(axes_.begin(), axes_.end(), [](const Axis& a) { return a.running; });
}

void Machine::PublishPorts() {
  const eb::EngineBlock b(block_);
  std::array<uint32_t, 2> pins{};
  const bool portOn[2] = {b.Byte(eb::block::kPort1On) != 0, b.Byte(eb::block::kPort2On) != 0};
  for (int n = 0; n < eb::output::kCount; ++n) {
    if (b.Byte(eb::OutputField(n, eb::output::kActive)) == 0) continue;
    const uint8_t pin = b.Byte(eb::OutputField(n, eb::output::kPin));
    const uint8_t port = b.Byte(eb::OutputField(n, eb::output::kPort));
    // Pins and ports come from the settings unchecked; a connector has pins 1 to 25.
    if (port < 1 || port > 2 || !portOn[port - 1] || pin < 1 || pin > 25) continue;
    const bool on = b.Byte(eb::OutputField(n, eb::output::kState)) != 0;
    const bool negated = b.Byte(eb::OutputField(n, eb::output::kNeg)) != 0;
    if (on != negated)
      pins[port - 1] |= 1u << pin;
    else
      pins[port - 1] &= ~(1u << pin);
  }
  for (int p = 0; p < 2; ++p) b.SetU32(eb::block::kWorkArea + kPortPinsOffset + 4 * size_t(p), pins[p]);
}

CoreFactory MachineFactory(MachineOptions options) {
  return [options](uint8_t* block) -> std::unique_ptr<EngineCore> { return std::make_unique<Machine>(block, options); };
}

uint32_t Machine::PortPins(int port) const {
  if (port < 1 || port > 2) return 0;
  return eb::EngineBlock(block_).U32(eb::block::kWorkArea + kPortPinsOffset + 4 * size_t(port - 1));
}

}  // namespace quarn::driver
