// wait never returns before its time, long waits included (Qt makes single
// shots of 2 s and more coarse, and those may fire early).
#include "hosts/quarnsh/event_wait.h"

#include <chrono>

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QTimer>

namespace quarn::quarnsh {
namespace {

TEST(Wait, NeverReturnsBeforeItsTimeAndRunsTheLoopMeanwhile) {
  int argc = 1;
  char name[] = "event_wait_test";
  char* argv[] = {name, nullptr};
  QCoreApplication app(argc, argv);
  using Clock = std::chrono::steady_clock;
  for (const int ms : {0, 1, 30, 2000}) {
    int ticks = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] { ++ticks; });
    tick.start(10);
    const Clock::time_point start = Clock::now();
    WaitMilliseconds(ms);
    const auto took = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start);
    EXPECT_GE(took.count(), ms * 1000) << ms << " ms";
    if (ms >= 30) {
      EXPECT_GT(ticks, 0) << "the event loop ran";
    }
  }
}

}  // namespace
}  // namespace quarn::quarnsh
