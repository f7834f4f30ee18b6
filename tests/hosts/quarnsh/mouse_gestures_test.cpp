// The widget commands' mouse input as data: what each gesture sends, and
// time stamps that keep separate clicks from pairing into a double click.
#include "hosts/quarnsh/mouse_gestures.h"

#include <algorithm>
#include <cstdlib>

#include <gtest/gtest.h>

namespace quarn::quarnsh {

// Readable failures.
inline void PrintTo(const QPoint& p, std::ostream* os) { *os << "(" << p.x() << ", " << p.y() << ")"; }

namespace {

// The double-click time in milliseconds given to the clock. Gestures are spaced around this value,
// so the tests do not depend on the system setting.
constexpr int kInterval = 400;

// Unlike key names, these words must match exactly, including case and trailing spaces.
TEST(MouseGestures, ClickKinds) {
  EXPECT_EQ(ParseClickKind("left"), ClickKind::Left);
  EXPECT_EQ(ParseClickKind("right"), ClickKind::Right);
  EXPECT_EQ(ParseClickKind("double"), ClickKind::Double);
  for (const char* word : {"", "Left", "middle", "dbl", "left "}) EXPECT_EQ(ParseClickKind(word), std::nullopt) << word;
}

using A = MouseAction;

TEST(MouseGestures, WhatEachGestureSends) {
  MouseClock clock(kInterval);
  const QPoint p(5, 7);
  const std::vector<MouseStep> right = ClickGesture(ClickKind::Right, p, clock);
  ASSERT_EQ(right.size(), 2u);
  EXPECT_EQ(right[0].action, A::Press);
  EXPECT_EQ(right[0].button, Qt::RightButton);
  // The held buttons are those down after the event, so a press includes its own button and a
  // release no longer does.
  EXPECT_EQ(right[0].held, Qt::RightButton);
  EXPECT_EQ(right[1].action, A::Release);
  EXPECT_EQ(right[1].held, Qt::NoButton);

  // As the platform reports a double click: the second press is a double-click event.
  const std::vector<MouseStep> dbl = ClickGesture(ClickKind::Double, p, clock);
  ASSERT_EQ(dbl.size(), 4u);
  const A order[] = {A::Press, A::Release, A::DoubleClick, A::Release};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(dbl[i].action, order[i]) << i;
    EXPECT_EQ(dbl[i].button, Qt::LeftButton) << i;
    EXPECT_EQ(dbl[i].at, p) << i;
  }
  EXPECT_EQ(dbl[2].held, Qt::LeftButton);
  // Within one double click the second press must fall inside the interval, the opposite of the
  // rule for separate gestures.
  EXPECT_LT(dbl[2].timestamp - dbl[0].timestamp, uint64_t(kInterval));

  // A drag hovers first, then moves with the button held and lets go at the end.
  const std::vector<MouseStep> drag = DragGesture(QPoint(0, 0), QPoint(20, -3), clock);
  // The longer axis covers 20 pixels, which takes three moves of at most 8. With the hover, the
  // press and the release that makes six steps.
  ASSERT_EQ(drag.size(), 6u);
  EXPECT_EQ(drag[0].action, A::Move);
  EXPECT_EQ(drag[0].held, Qt::NoButton);
  EXPECT_EQ(drag[1].action, A::Press);
  for (size_t i = 2; i < 5; ++i) {
    EXPECT_EQ(drag[i].action, A::Move) << i;
    EXPECT_EQ(drag[i].held, Qt::LeftButton) << i;
  }
  EXPECT_EQ(drag[5].action, A::Release);
  EXPECT_EQ(drag[5].at, QPoint(20, -3));
}

// Clicks and drags alternate on a single clock, giving six presses at nearly the same place. Only
// the time between them can keep them from pairing.
TEST(MouseGestures, SeparateGesturesNeverPairIntoADoubleClick) {
  MouseClock clock(kInterval);
  std::vector<MouseStep> all;
  for (int i = 0; i < 3; ++i) {
    for (const MouseStep& s : ClickGesture(ClickKind::Left, QPoint(1, 1), clock)) all.push_back(s);
    for (const MouseStep& s : DragGesture(QPoint(1, 1), QPoint(30, 1), clock)) all.push_back(s);
  }
  // Zero means that no press has been seen yet, so the first one is not measured.
  uint64_t lastPress = 0;
  for (size_t i = 0; i < all.size(); ++i) {
    if (i > 0) {
      // Time must advance strictly at every step, across the border between gestures as well.
      EXPECT_GT(all[i].timestamp, all[i - 1].timestamp) << i;
    }
    if (all[i].action != A::Press) continue;
    if (lastPress != 0) {
      EXPECT_GT(all[i].timestamp - lastPress, uint64_t(kInterval)) << i;
    }
    lastPress = all[i].timestamp;
  }
  EXPECT_EQ(std::count_if(all.begin(), all.end(), [](const MouseStep& s) { return s.action == A::DoubleClick; }), 0);
}

// The number of steps is the longer axis divided by the step of 8, rounded up: 8 pixels take one,
// 9 take two, and 65535 take 8192. No movement still gives one step, so a drag has a move even
// when it ends where it began.
TEST(MouseGestures, DragPathSteps) {
  struct Case {
    const char* name;
    QPoint from, to;
    size_t steps;
  };
  const Case cases[] = {
      {"no movement", {3, 4}, {3, 4}, 1},
      {"exactly one step", {0, 0}, {8, 0}, 1},
      {"one past a step", {0, 0}, {9, 0}, 2},
      {"the longer axis counts", {0, 0}, {20, -3}, 3},
      {"backwards", {100, 50}, {60, 50}, 5},
      // Far apart: the steps must not overflow on the way.
      {"corner to corner", {-32768, -32768}, {32767, 32767}, 8192},
  };
  for (const Case& c : cases) {
    const std::vector<QPoint> path = DragPath(c.from, c.to, kDragStep);
    ASSERT_EQ(path.size(), c.steps) << c.name;
    EXPECT_EQ(path.back(), c.to) << c.name;
    // The path leaves out its starting point, so the first step is measured from there. The last
    // point must be the target exactly, with no rounding left over.
    QPoint prev = c.from;
    for (const QPoint& p : path) {
      EXPECT_LE(std::abs(p.x() - prev.x()), kDragStep) << c.name;
      EXPECT_LE(std::abs(p.y() - prev.y()), kDragStep) << c.name;
      prev = p;
    }
  }
}

}  // namespace
}  // namespace quarn::quarnsh
