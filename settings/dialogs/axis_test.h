#pragma once
// The Machine I/O dialog's axis test as plain logic: the distances and
// speeds it takes, and what it shows of the step move it started while that
// runs and once the engine has ended it.
#include <cstdint>
#include <string>

#include "engine/engine_block.h"

namespace quarn::settings {

// A distance the test moves: from one step to the largest step count the
// distance field holds, in units of an axis of `stepsPerUnit` (> 0).
struct DistanceRange {
  double min = 0;
  double max = 0;
};
DistanceRange TestDistanceRange(double stepsPerUnit);

// Above 0 and at most the axis's velocity limit; NaN never fits.
bool TestSpeedFits(double speed, double velocityLimit);

// What ended a motion of `axis` early, as the operator calls it ("Limit X
// ++", "the e-stop"); empty for a move that was not ended early (it ran
// out, or Stop ended it). A reason or axis the engine should not write
// still gets a name.
std::string StopReasonText(int axis, uint8_t reason);

// What the dialog shows of a move, in one wording: the steps moved and the
// steps asked ("Moved 400 of 1000 steps").
inline constexpr char kStepsMoved[] = "Moved %lld of %d steps";

// kStepsMoved filled in, and after a move the engine ended early
// ": ended by " and the reason.
std::string StepsMovedText(int64_t moved, int32_t asked, int axis, uint8_t reason, bool ended);

// One test move followed on the block.
class AxisTestMove {
 public:
  // Right after the step request was written; `position` as it was before.
  void Start(int axis, int32_t asked, int32_t position);
  // Follows the block: the move has ended once the engine has cleared its
  // step request, and the stop reason it wrote before that is taken then.
  void Update(const engine::EngineBlock& block);

  bool Running() const { return running_; }
  int Axis() const { return axis_; }
  // |position now - position at the start|.
  int64_t Moved() const { return moved_; }
  // What 3322 shows; empty before the first move.
  std::string Text() const;

 private:
  bool started_ = false;
  bool running_ = false;
  int axis_ = 0;
  int32_t asked_ = 0;
  int32_t start_ = 0;
  int64_t moved_ = 0;
  uint8_t reason_ = engine::ext::kNotEarly;
};

}  // namespace quarn::settings
