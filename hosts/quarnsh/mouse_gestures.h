#pragma once
// The mouse input of the widget commands as plain data: which events, where
// (in the host window's coordinates), with which buttons held and when.
//
// The time stamps come from a clock of our own that only moves with the
// gestures. Every gesture starts more than the double-click interval after
// the last event, so two `click` commands are never taken for a double
// click, however fast the script runs and whatever the machine's load; only
// the gesture made as a double click carries a double-click event.
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include <QPoint>
#include <Qt>

namespace quarn::quarnsh {

enum class ClickKind { Left, Right, Double };

// "left", "right" or "double".
std::optional<ClickKind> ParseClickKind(std::string_view word);

enum class MouseAction { Move, Press, Release, DoubleClick };

struct MouseStep {
  MouseAction action = MouseAction::Move;
  Qt::MouseButton button = Qt::NoButton;  // the button that changes; none for a move
  Qt::MouseButtons held;                  // the buttons down as the event reports them
  QPoint at;                              // host window coordinates
  uint64_t timestamp = 0;                 // milliseconds of the gesture clock

  bool operator==(const MouseStep&) const = default;
};

class MouseClock {
 public:
  explicit MouseClock(int doubleClickInterval) : interval_(doubleClickInterval < 0 ? 0 : doubleClickInterval) {}
  // The first event of a gesture: past the double-click interval of the last.
  uint64_t StartGesture();
  // The next event within a gesture.
  uint64_t Next();

 private:
  uint64_t interval_;
  uint64_t last_ = 0;
};

// Press and release; a double click is press, release, double-click event,
// release, as the platform reports one.
std::vector<MouseStep> ClickGesture(ClickKind kind, QPoint at, MouseClock& clock);

// The pointer arrives at `from` (so a sizer picks its handle, as it would
// under an operator's hand), the left button goes down, the pointer moves
// to `to` in steps of at most kDragStep pixels on each axis, and the button
// comes up there.
inline constexpr int kDragStep = 8;
std::vector<MouseStep> DragGesture(QPoint from, QPoint to, MouseClock& clock);

// The points a drag passes after `from`, evenly spaced, the last one `to`;
// just `to` when the two are the same.
std::vector<QPoint> DragPath(QPoint from, QPoint to, int maxStep);

}  // namespace quarn::quarnsh
