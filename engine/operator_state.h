#pragma once
// What an operator program reads of the engine through the control: the
// state word of EngineState, an axis's reading in its unit, a step move's
// length in steps and the jog fields it moves with. Plain functions over the
// block; no Qt.
#include <cstdint>
#include <optional>

#include "engine/engine_block.h"
#include "engine/jog_gate.h"
#include "settings/motor_settings.h"

namespace quarn::engine {

// The bits of EngineState().
enum EngineStateBit : int32_t {
  kStateStarted = 1 << 0,       // the engine was started by this control
  kStateEstopLatched = 1 << 1,  // the emergency flag is set
  kStateMotion = 1 << 2,        // some axis jogs, steps or homes
  kStateLimit = 1 << 3,         // the engine reports a limit input active
  kStateEstopInput = 1 << 4,    // the engine reports the e-stop input active
  kStateLost = 1 << 5,          // started, and the heartbeat has gone silent
  kStateSimulation = 1 << 6,    // engine kind 1 or 2
  kStateHoming = 1 << 7,        // the engine reports homing on some axis
  kStateHomeNotFound = 1 << 8,  // a homing ended without finding its switch
  kStateUnconfigured = 1 << 9,  // "Configured" is not 1
};

// What the control knows that the block does not say.
struct EngineStateFacts {
  bool started = false;     // StartEngine succeeded and no StopEngine since
  bool beatLost = false;    // the heartbeat watch counts it lost
  bool configured = false;  // the "Configured" setting reads 1
};

int32_t EngineStateOf(const EngineBlock& block, const EngineStateFacts& facts);

// (position - the active memory) / steps per unit of axis 0 to 5; a memory
// number outside the record subtracts nothing. 0 for another axis or a
// steps per unit that is not positive.
double AxisReading(const EngineBlock& block, int32_t axis, double stepsPerUnit);

// A step move's length: round(distance x steps per unit), when that is at
// least one step and fits the distance field; nullopt otherwise (a distance
// that is not positive or not a number).
std::optional<int32_t> StepMoveSteps(double distance, double stepsPerUnit);

// The jog fields of a jog or step move at `fraction` of an axis's full
// speed. The full speed and the acceleration are the motor tuning dialog's
// test jog (velocity limited to 25000 / steps, steps x velocity x 256 and
// steps x acceleration x 256 / 25000, truncated and saturated); the commanded
// and target speed is the full speed x `fraction`, rounded. A fraction
// outside 0 to 1 is taken at its nearer end, NaN as 0. `direction` 1 plus,
// 0 minus, as given.
JogStart JogFieldsAt(const settings::MotorSettings& motor, int32_t direction, double fraction);

}  // namespace quarn::engine
