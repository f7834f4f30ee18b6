/*
 * Turns raw block values and motor settings into what an operator program works with, and step
 * distances and speed fractions back into motion fields. The functions keep no state and write
 * nothing to the block, so the results for a jog or step move take effect only when a caller
 * passes them on to a start.
 */
#include "engine/operator_state.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/jog_owners.h"
#include "settings/motor_tuning.h"

namespace quarn::engine {

int32_t EngineStateOf(const EngineBlock& b, const EngineStateFacts& facts) {
  int32_t state = 0;
  if (facts.started) state |= kStateStarted;
  if (b.Emergency()) state |= kStateEstopLatched;
  for (int a = 0; a < kJogAxes; ++a) {
    // Any one of the four suffices: an axis whose request byte is written already counts while its
    // motion state still reads still.
    const bool moving =
        b.Byte(AxisField(a, axis::kJogActive)) != 0 || b.Byte(AxisExtField(a, ext::kStepRequest)) != 0 ||
        b.Byte(AxisExtField(a, ext::kHomeRequest)) != 0 || b.Byte(AxisExtField(a, ext::kMotionState)) != ext::kStill;
    if (moving) state |= kStateMotion;
    if (b.Byte(AxisExtField(a, ext::kStopReason)) == ext::kHomeNotFound) state |= kStateHomeNotFound;
  }
  // Read once, so the three bits below come from the same word.
  const uint32_t flags = b.U32(ext::kEngineFlags);
  if (flags & ext::kFlagLimitActive) state |= kStateLimit;
  if (flags & ext::kFlagEstopInput) state |= kStateEstopInput;
  if (flags & ext::kFlagHoming) state |= kStateHoming;
  if (facts.started && facts.beatLost) state |= kStateLost;
  // The engine rewrites its kind every period, so a load that zeroes the
  // area hides it for one period at most.
  const uint32_t kind = b.U32(ext::kEngineKind);
  if (kind == ext::kKindSimulation || kind == ext::kKindHalSim) state |= kStateSimulation;
  if (!facts.configured) state |= kStateUnconfigured;
  return state;
}

double AxisReading(const EngineBlock& b, int32_t a, double steps) {
  if (!IsJogAxis(a) || !(steps > 0) || !std::isfinite(steps)) return 0;
  // Held as a double so that subtracting a distant memory cannot overflow 32 bits. Position 1000,
  // memory 200 and 400 steps per unit read 2.0.
  double value = b.AxisPosition(a);
  const int32_t active = b.AxisActiveMemory(a);
  if (active >= 0 && active < axis::kMemoryCount) value -= b.I32(AxisMemory(a, active));
  return value / steps;
}

std::optional<int32_t> StepMoveSteps(double distance, double steps) {
  // At 400 steps per unit, 0.002 gives 0.8 and becomes 1 step; 0.001 gives 0.4, becomes 0 and is
  // refused.
  const double count = std::round(distance * steps);
  // NaN fails both comparisons.
  if (!(count >= 1) || !(count <= double(std::numeric_limits<int32_t>::max()))) return std::nullopt;
  return int32_t(count);
}

JogStart JogFieldsAt(const settings::MotorSettings& m, int32_t direction, double fraction) {
  const double velocity = settings::LimitVelocity(m.velocity, m.steps);
  const int32_t full = settings::JogSpeed(m.steps, velocity);
  // NaN fails the comparison; the product then stays within 32 bits.
  const double share = fraction >= 0 ? std::min(fraction, 1.0) : 0.0;
  // Only the speed scales with the share; the acceleration below stays full. A full speed of 10001
  // at 0.5 gives 5001.
  const auto commanded = int32_t(std::lround(double(full) * share));
  return {direction, commanded, settings::JogAcceleration(m.steps, m.acceleration), commanded};
}

}  // namespace quarn::engine
