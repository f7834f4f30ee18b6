#pragma once
// The arithmetic of motor tuning: velocity and acceleration against the
// slider steps, the engine's jog units, and the pulse timing in processor
// clock ticks. Plain functions; the motor setup dialog and the jog pad call
// them.
//
// Engine units: the engine makes at most 25000 steps per second; a jog
// speed counts 1/256 step per second, a jog acceleration counts speed units
// per engine period (1/25000 s).
#include <cstdint>

namespace quarn::settings {

// Steps per second the engine makes at most: velocity x steps per unit
// never exceeds it.
inline constexpr double kMaxStepRate = 25000.0;

// Both sliders run over these positions.
inline constexpr int32_t kSliderMin = 1;
inline constexpr int32_t kSliderMax = 1000;

// Pulse timing limits in microseconds. The pulse width is at least 1 and
// the direction time at least 0: a zero-length step pulse can lock the
// engine up.
inline constexpr int32_t kMinPulseMicros = 1;
inline constexpr int32_t kMaxPulseMicros = 14;
inline constexpr int32_t kMinDirMicros = 0;
inline constexpr int32_t kMaxDirMicros = 5;

// `v` truncated toward zero into 32 bits: beyond the range it stays at the
// nearest end, NaN gives 0. The engine fields are 32-bit; a plain cast of a
// larger double is undefined.
int32_t SaturateInt32(double v);

// Steps per unit and acceleration must be positive (and finite): they are
// divided by.
bool IsValidTuning(double v);

// Velocity lowered to kMaxStepRate / steps when it would ask for more steps
// per second; `steps` must be valid.
double LimitVelocity(double velocity, double steps);

// Jog speed and acceleration in engine units, truncated and saturated:
// steps x velocity x 256 and steps x acceleration x 256 / 25000.
int32_t JogSpeed(double steps, double velocity);
int32_t JogAcceleration(double steps, double acceleration);

// The slider position that stands for `value` in steps of `step`:
// truncated, except that a value within rounding of a whole multiple of the
// step (velocity 2 in steps of 0.025, or the velocity limit itself) takes
// that multiple, so showing a value and reading it back never moves the
// slider. Saturated; the slider limits it to its range.
int32_t SliderPosition(double value, double step);

// What a recalculation gives for steps per unit, velocity and acceleration.
struct Recalculation {
  double velocityStep = 0;      // velocity per slider position
  double accelerationStep = 0;  // acceleration per slider position
  double velocity = 0;          // after the limit
  int32_t jogSpeed = 0;
  int32_t jogAcceleration = 0;
  int32_t accelerationPosition = 0;
  int32_t velocityPosition = 0;
};
// `steps` and `acceleration` must be valid (the dialog refuses the others).
Recalculation Recalculate(double steps, double velocity, double acceleration);

// Whole microseconds of `ticks` of a `clockHz` clock, truncated.
int32_t MicrosFromTicks(int32_t ticks, int64_t clockHz);
// Ticks of `micros` microseconds, truncated.
int32_t TicksFromMicros(int32_t micros, int64_t clockHz);
int32_t LimitPulseMicros(int32_t micros);
// A pulse width in ticks raised to at least kMinPulseMicros of a `clockHz`
// clock (and at least one tick): the one floor for everything that stores
// or loads it, since the field's 1 us can stand for fewer ticks.
int32_t LimitPulseTicks(int32_t ticks, int64_t clockHz);
int32_t LimitDirMicros(int32_t micros);

}  // namespace quarn::settings
