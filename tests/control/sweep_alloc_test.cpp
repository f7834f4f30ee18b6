// A sweep in which every read-out's value changes, and the repaint that
// follows, counted at the C library's malloc, Qt's own buffers included: the
// sweep asks for its repaints without allocating, and the read-outs' own
// paint code allocates nothing beyond what Qt's paint event machinery takes
// for any widget that blits a kept image.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include <QApplication>
#include <QPainter>
#include <QTest>
#include <QWidget>

#include "engine/engine_block.h"
#include "settings/memory_settings.h"
#include "test_support.h"
#include "tests/support/blitter.h"
#include "tests/support/malloc_counter.h"
#include "widgets/dro_source.h"
#include "widgets/led_display.h"

namespace quarn::control {
namespace {

using test::mallocs;

constexpr int kReadOuts = 24;

using test::Blitter;

class SweepAllocations : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!test::MallocCounting()) GTEST_SKIP() << "the sanitizer owns malloc";
    for (QWidget* host : {&host_, &bare_}) {
      host->resize(700, 500);
      host->show();
      ASSERT_TRUE(QTest::qWaitForWindowExposed(host));
    }
    for (int i = 0; i < kReadOuts; ++i) {
      const QRect rect((i % 3) * 230, (i / 3) * 50, 220, 40);
      auto* dro = new widgets::LedDisplay(settings_);
      dro->SetEngineBlock(ctrl_->EngineBlockData());
      ASSERT_TRUE(dro->Create(&host_, rect, 1024 + i));
      dro->SetSource(i % 6);
      dro->SetDisplayMode(i % 2 ? widgets::kDroCounts : widgets::kDroMillimetres);
      dro->SelectSource();
      ctrl_->AppendWidget(dro);
      auto* blitter = new Blitter(&bare_);
      // The digits' own rectangle inside a read-out's border.
      blitter->setGeometry(rect.adjusted(5, 6, -5, -6));
      blitter->show();
      blitters_.push_back(blitter);
    }
    // Everything painted once at its size, the sweep table built.
    for (int round = 0; round < 3; ++round) {
      MoveEveryAxis();
      ctrl_->DeliverTimer(1);
      for (Blitter* b : blitters_) b->Ask();
      Paint();
    }
  }

  void MoveEveryAxis() {
    ++step_;
    for (int a = 0; a < 6; ++a)
      engine::EngineBlock(ctrl_->EngineBlockData())
          .SetI32(engine::AxisField(a, engine::axis::kPosition), step_ * 1000 + a);
  }
  static void Paint() {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
  }

  automation::ComPtr<CQuarnocxCtrl> ctrl_ = testing::NewControl();
  settings::MemorySettings settings_;
  QWidget host_, bare_;
  std::vector<Blitter*> blitters_;
  int step_ = 0;
};

TEST_F(SweepAllocations, AChangingSweepAndItsRepaintAllocateNothingOfTheirOwn) {
  // A still sweep touches nothing.
  long before = mallocs.load();
  for (int i = 0; i < 10; ++i) ctrl_->DeliverTimer(1);
  EXPECT_EQ(mallocs.load() - before, 0) << "still sweeps";

  for (int round = 0; round < 5; ++round) {
    SCOPED_TRACE(round);
    MoveEveryAxis();
    before = mallocs.load();
    ctrl_->DeliverTimer(1);
    const long sweep = mallocs.load() - before;
    // Qt posts one update request to the window for the whole frame, the
    // first time anything in it asks: not one per read-out.
    EXPECT_LE(sweep, 1) << "a sweep in which all " << kReadOuts << " read-outs changed";

    before = mallocs.load();
    Paint();
    const long repaint = mallocs.load() - before;

    for (Blitter* b : blitters_) b->Ask();
    before = mallocs.load();
    Paint();
    const long baseline = mallocs.load() - before;
    EXPECT_LE(repaint, baseline) << "the read-outs' repaint against " << kReadOuts << " bare blits";
  }
}

}  // namespace
}  // namespace quarn::control
