/*
 * Builds clicks and drags as lists of mouse steps without sending anything. Each gesture takes its
 * first time from StartGesture and the others from Next, so times strictly rise along a list and
 * across gestures that share a clock.
 */
#include "hosts/quarnsh/mouse_gestures.h"

#include <algorithm>
#include <cstdlib>

namespace quarn::quarnsh {

std::optional<ClickKind> ParseClickKind(std::string_view word) {
  if (word == "left") return ClickKind::Left;
  if (word == "right") return ClickKind::Right;
  if (word == "double") return ClickKind::Double;
  return std::nullopt;
}

uint64_t MouseClock::StartGesture() {
  // The extra 1 puts the gap past the interval: with an interval of 500 and a last event at 10,
  // the gesture starts at 511.
  last_ += interval_ + 1;
  return last_;
}

uint64_t MouseClock::Next() { return ++last_; }

std::vector<MouseStep> ClickGesture(ClickKind kind, QPoint at, MouseClock& clock) {
  const Qt::MouseButton button = kind == ClickKind::Right ? Qt::RightButton : Qt::LeftButton;
  std::vector<MouseStep> steps;
  steps.push_back({MouseAction::Press, button, button, at, clock.StartGesture()});
  steps.push_back({MouseAction::Release, button, Qt::NoButton, at, clock.Next()});
  if (kind == ClickKind::Double) {
    steps.push_back({MouseAction::DoubleClick, button, button, at, clock.Next()});
    steps.push_back({MouseAction::Release, button, Qt::NoButton, at, clock.Next()});
  }
  return steps;
}

std::vector<QPoint> DragPath(QPoint from, QPoint to, int maxStep) {
  // A step of 0 or less would break the division below.
  maxStep = std::max(maxStep, 1);
  // 64 bits: a far drag times its step count does not fit an int.
  const int64_t dx = int64_t(to.x()) - from.x();
  const int64_t dy = int64_t(to.y()) - from.y();
  const int64_t longest = std::max(std::llabs(dx), std::llabs(dy));
  // Rounds up so that no step exceeds maxStep: 20 pixels at 8 give 27 / 8 = 3 steps. At least 1
  // keeps the end point when nothing moves.
  const int64_t n = std::max<int64_t>(1, (longest + maxStep - 1) / maxStep);
  std::vector<QPoint> path;
  path.reserve(size_t(n));
  // Multiplying before dividing keeps rounding errors from adding up: 0 to 20 in 3 steps passes 6,
  // 13 and 20, and i == n lands exactly on the end.
  for (int64_t i = 1; i <= n; ++i) path.emplace_back(int(from.x() + dx * i / n), int(from.y() + dy * i / n));
  return path;
}

std::vector<MouseStep> DragGesture(QPoint from, QPoint to, MouseClock& clock) {
  std::vector<MouseStep> steps;
  steps.push_back({MouseAction::Move, Qt::NoButton, Qt::NoButton, from, clock.StartGesture()});
  steps.push_back({MouseAction::Press, Qt::LeftButton, Qt::LeftButton, from, clock.Next()});
  for (QPoint p : DragPath(from, to, kDragStep))
    steps.push_back({MouseAction::Move, Qt::NoButton, Qt::LeftButton, p, clock.Next()});
  steps.push_back({MouseAction::Release, Qt::LeftButton, Qt::NoButton, to, clock.Next()});
  return steps;
}

}  // namespace quarn::quarnsh
