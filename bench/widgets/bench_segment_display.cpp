// SegmentDisplay against Qt's own seven-segment widget, QLCDNumber: the same
// text changing before every paint, the same size, each widget shown in a
// window of its own and repainted at once through its paint event
// (QWidget::repaint), the two interleaved round by round.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include <QApplication>
#include <QImage>
#include <QLCDNumber>
#include <QTest>

#include "bench/support/goal_table.h"
#include "widgets/segment_display.h"

namespace {

using Clock = std::chrono::steady_clock;

// Created on the first call and shared by both benchmark sizes. QApplication keeps references to
// argc and argv for its whole life, so they are static too.
QApplication& App() {
  static int argc = 1;
  static char name[] = "bench_segment_display";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

// The two arguments are width and height in pixels. Each round times a batch of paints of one
// widget and then of the other, and the goal is judged on the median of the rounds' ratios, so a
// disturbance in a few rounds hardly moves it.
void BM_SegmentAgainstLcd(benchmark::State& state) {
  App();
  const QSize size(int(state.range(0)), int(state.range(1)));
  QWidget oursWindow, lcdWindow;
  auto* ours = new quarn::widgets::SegmentDisplay(&oursWindow, QRect(QPoint(0, 0), size));
  ours->ComputeGeometry();
  auto* lcd = new QLCDNumber(&lcdWindow);
  // Nine places hold the whole "%9.4f" text, decimal point included: the largest value, 99999 *
  // 0.0125, prints as 1249.9875.
  lcd->setDigitCount(9);
  lcd->setSegmentStyle(QLCDNumber::Filled);
  lcd->setGeometry(QRect(QPoint(0, 0), size));
  for (QWidget* w : {&oursWindow, &lcdWindow}) {
    w->resize(size);
    w->show();
    (void)QTest::qWaitForWindowExposed(w);
  }
  char text[32];
  int value = 0;
  const auto next = [&] {
    // Steps of 0.0125 show in four decimals, so each text differs from the one before. Both
    // widgets draw from the one counter and buffer, and a returned text lasts only until the next
    // call.
    std::snprintf(text, sizeof text, "%9.4f", (++value % 100000) * 0.0125);
    return text;
  };
  std::vector<double> ratios;
  double oursTotal = 0, lcdTotal = 0;
  for (auto _ : state) {
    for (int round = 0; round < 40; ++round) {
      constexpr int kPaints = 100;
      auto t0 = Clock::now();
      for (int i = 0; i < kPaints; ++i) {
        ours->SetText(next());
        ours->repaint();
      }
      const double o = std::chrono::duration<double, std::nano>(Clock::now() - t0).count() / kPaints;
      t0 = Clock::now();
      for (int i = 0; i < kPaints; ++i) {
        lcd->display(QString::fromLatin1(next()));
        lcd->repaint();
      }
      const double l = std::chrono::duration<double, std::nano>(Clock::now() - t0).count() / kPaints;
      if (round < 5) continue;  // caches and fonts settle
      // The two times of a ratio were taken back to back, so a slow change in machine speed
      // largely cancels out.
      ratios.push_back(o / l);
      oursTotal += o;
      lcdTotal += l;
    }
  }
  std::sort(ratios.begin(), ratios.end());
  // One iteration leaves 40 - 5 = 35 ratios, so this takes index 17, the middle one.
  const double ratio = ratios[ratios.size() / 2];
  state.counters["ratio"] = ratio;
  const double n = double(ratios.size());
  char what[64];
  std::snprintf(what, sizeof what, "SegmentDisplay paint vs QLCDNumber, %dx%d", size.width(), size.height());
  // The times printed are means in microseconds while the ratio is a median, so dividing one
  // printed time by the other need not give it exactly.
  quarn::bench::ReportGoal(what, quarn::bench::Figure(oursTotal / n / 1000, "us"),
                           quarn::bench::Figure(lcdTotal / n / 1000, "us QLCDNumber"), ratio, "at most 0.08",
                           ratio <= 0.08);
}
BENCHMARK(BM_SegmentAgainstLcd)->Args({150, 25})->Args({300, 60})->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
