/*
 * Checks the test's inputs and follows a single step move on the engine block. Start records the
 * move, repeated Update calls refresh it until the engine's request is gone, and Text words the
 * state at any point through StepsMovedText and StopReasonText.
 */
#include "settings/dialogs/axis_test.h"

#include <array>
#include <atomic>
#include <cstdio>
#include <limits>

#include "settings/signal_names.h"

namespace quarn::settings {

namespace {

namespace eb = engine;

constexpr char kEndedBy[] = ": ended by ";

}  // namespace

// With 400 steps per unit the range is 0.0025 to about 5368709.1 units.
DistanceRange TestDistanceRange(double steps) {
  return {1 / steps, double(std::numeric_limits<int32_t>::max()) / steps};
}

bool TestSpeedFits(double speed, double limit) { return speed > 0 && speed <= limit; }

std::string StopReasonText(int axis, uint8_t reason) {
  // Only the six axes have limit inputs, three entries each.
  const bool limitAxis = axis >= 0 && axis < 6;
  switch (reason) {
    case eb::ext::kNotEarly: return {};
    // Each axis's plus entry comes first and its minus entry second: axis 2 uses 6 and 7.
    case eb::ext::kPlusLimit: return limitAxis ? kInputNames[3 * size_t(axis)] : "a ++ limit";
    case eb::ext::kMinusLimit: return limitAxis ? kInputNames[3 * size_t(axis) + 1] : "a -- limit";
    case eb::ext::kSoftLimit: return "the end of travel";
    case eb::ext::kHomeNotFound: return "the home switch not found";
    case eb::ext::kLeaseLapsed: return "the lease lapsing";
    case eb::ext::kHostGone: return "the host going";
    case eb::ext::kEstop: return "the e-stop";
    default: return "stop reason " + std::to_string(reason);
  }
}

std::string StepsMovedText(int64_t moved, int32_t asked, int axis, uint8_t reason, bool ended) {
  // Room for both counts at their widest.
  std::array<char, sizeof kStepsMoved + 40> buffer{};
  std::snprintf(buffer.data(), buffer.size(), kStepsMoved, static_cast<long long>(moved), static_cast<int>(asked));
  std::string text = buffer.data();
  if (ended && reason != eb::ext::kNotEarly) text += kEndedBy + StopReasonText(axis, reason);
  return text;
}

// Clears the previous move's count and reason, so Text starts afresh.
void AxisTestMove::Start(int axis, int32_t asked, int32_t position) {
  started_ = running_ = true;
  axis_ = axis;
  asked_ = asked;
  start_ = position;
  moved_ = 0;
  reason_ = eb::ext::kNotEarly;
}

void AxisTestMove::Update(const eb::EngineBlock& b) {
  if (!running_ || axis_ < 0 || axis_ >= eb::axis::kCount) return;
  // Acquire: the engine writes the stop reason before it clears the request.
  const bool requested = std::atomic_ref<uint8_t>(b.data()[eb::AxisExtField(axis_, eb::ext::kStepRequest)])
                             .load(std::memory_order_acquire) != 0;
  // Widened before subtracting: from -2000000000 to 2000000000 is 4000000000 steps, more than 32
  // bits hold.
  const int64_t delta = int64_t(b.AxisPosition(axis_)) - int64_t(start_);
  moved_ = delta < 0 ? -delta : delta;
  // The count is already refreshed here, so the update that sees the request cleared also takes
  // the final position. Later updates return early and leave the result as it stands.
  if (requested) return;
  running_ = false;
  reason_ = b.Byte(eb::AxisExtField(axis_, eb::ext::kStopReason));
}

std::string AxisTestMove::Text() const {
  if (!started_) return {};
  return StepsMovedText(moved_, asked_, axis_, reason_, !running_);
}

}  // namespace quarn::settings
