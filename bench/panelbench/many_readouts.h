#pragma once
// Where bench_panelbench's many read-outs go on panelbench's dialog, and
// where panelbench-bare puts as many bare widgets: a grid of 55 by 18
// pixels, stacked once it is full.
#include <QRect>

namespace quarn::bench {

inline constexpr int kManyReadouts = 10000;

inline QRect ReadoutPlace(int i) { return QRect(4 + (i % 9) * 60, 4 + (i / 9) % 16 * 20, 55, 18); }

}  // namespace quarn::bench
