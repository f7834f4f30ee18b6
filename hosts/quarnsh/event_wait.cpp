#include "hosts/quarnsh/event_wait.h"

#include <algorithm>
#include <chrono>

#include <QEventLoop>
#include <QTimer>

namespace quarn::quarnsh {

void WaitMilliseconds(int32_t ms) {
  // A precise timer: Qt makes longer single shots coarse, which may fire
  // 5 % early. Should any fire early all the same, wait out the rest.
  using Clock = std::chrono::steady_clock;
  const Clock::time_point end = Clock::now() + std::chrono::milliseconds(ms);
  do {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - Clock::now());
    QEventLoop loop;
    QTimer::singleShot(int(std::max<int64_t>(0, left.count())), Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
  } while (Clock::now() < end);
}

}  // namespace quarn::quarnsh
