// The 100 ms widget sweep: refresh in list order, destroy what asked to go,
// keep walking.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QPointer>

#include "test_support.h"

namespace quarn::control {
namespace {

using testing::DummyWidget;
using testing::NewControl;
using Kind = widgets::PanelWidget::Kind;
using Log = std::vector<std::string>;

// Fixture whose widgets write their name to one log on refresh and "~name" on destruction, so a
// single comparison checks both the order and the moment of each event. Most tests call
// DeliverTimer directly, which sweeps without waiting for a real timer. The log is declared before
// the control and so outlives the fixture's reference to it.
class Sweep : public ::testing::Test {
 protected:
  // The returned pointer is only good until a sweep or DestroyWidgets destroys the widget.
  DummyWidget* Add(Kind kind, const std::string& name) {
    auto* w = new DummyWidget(kind, name, &log);
    ctrl->AppendWidget(w);
    return w;
  }
  std::vector<const widgets::PanelWidget*> Listed() const {
    std::vector<const widgets::PanelWidget*> out;
    // GetNext returns the entry and moves pos on; pos becomes null after the last one, which ends
    // the loop.
    for (auto pos = ctrl->Widgets().HeadPosition(); pos;) out.push_back(ctrl->Widgets().GetNext(pos));
    return out;
  }

  Log log;
  automation::ComPtr<CQuarnocxCtrl> ctrl = NewControl();
};

TEST_F(Sweep, EmptyListDoesNothing) {
  EXPECT_FALSE(ctrl->SweepTimerActive()) << "nothing sweeps before the first emergency button";
  ctrl->DeliverTimer(1);
  EXPECT_TRUE(ctrl->Widgets().IsEmpty());
  EXPECT_TRUE(log.empty());
}

TEST_F(Sweep, AnyTimerIdRunsTheSweepInListOrder) {
  Add(Kind::Dro, "dro");
  Add(Kind::Emergency, "emg");
  Add(Kind::Jog, "jog");
  // Five ids over three widgets give fifteen log entries.
  for (int id : {1, 0, 2, -1, 4711}) ctrl->DeliverTimer(id);
  Log expected;
  for (int i = 0; i < 5; ++i) expected.insert(expected.end(), {"dro", "emg", "jog"});
  EXPECT_EQ(log, expected);
}

TEST_F(Sweep, FirstAndLastFlaggedGoInOneSweepAndTheMiddleIsRefreshed) {
  DummyWidget* first = Add(Kind::Dro, "first");
  DummyWidget* middle1 = Add(Kind::Emergency, "m1");
  DummyWidget* middle2 = Add(Kind::Jog, "m2");
  DummyWidget* last = Add(Kind::Dro, "last");
  first->SetDeleteRequested(1);
  last->SetDeleteRequested(1);
  // QPointer turns null when its widget is destroyed, so these can be checked after the sweep,
  // when first and last dangle.
  QPointer<QWidget> firstAlive = first, lastAlive = last;

  ctrl->DeliverTimer(1);
  // Each flagged widget is refreshed once more, then destroyed at once.
  EXPECT_EQ(log, (Log{"first", "~first", "m1", "m2", "last", "~last"}));
  EXPECT_TRUE(firstAlive.isNull());
  EXPECT_TRUE(lastAlive.isNull());
  EXPECT_EQ(Listed(), (std::vector<const widgets::PanelWidget*>{middle1, middle2}));

  log.clear();
  ctrl->DeliverTimer(1);
  EXPECT_EQ(log, (Log{"m1", "m2"}));
}

// The flag is set inside Refresh, so the sweep has to read it after refreshing, not before. First
// sweep: a, b, ~b, c. In the second, a reaches its threshold of 2 and goes, and c is still
// refreshed.
TEST_F(Sweep, WidgetThatAsksDuringItsRefreshGoesInThatSweep) {
  DummyWidget* a = Add(Kind::Dro, "a");
  DummyWidget* b = Add(Kind::Emergency, "b");
  Add(Kind::Dro, "c");
  a->deleteOnRefresh = 2;
  b->deleteOnRefresh = 1;
  ctrl->DeliverTimer(1);
  ctrl->DeliverTimer(1);
  EXPECT_EQ(log, (Log{"a", "b", "~b", "c", "a", "~a", "c"}));
  EXPECT_EQ(ctrl->Widgets().Count(), 1u);
}

TEST_F(Sweep, EveryWidgetFlaggedEmptiesTheListAndLaterSweepsDoNothing) {
  for (const char* name : {"a", "b", "c"}) Add(Kind::Dro, name)->SetDeleteRequested(1);
  // Started so the last check can show that emptying the list leaves the timer running; the sweeps
  // here come from DeliverTimer.
  ctrl->StartSweepTimer();
  ctrl->DeliverTimer(1);
  EXPECT_EQ(log, (Log{"a", "~a", "b", "~b", "c", "~c"}));
  EXPECT_TRUE(ctrl->Widgets().IsEmpty());
  EXPECT_EQ(ctrl->Widgets().BlockCount(), 0u) << "emptying frees the nodes";
  log.clear();
  ctrl->DeliverTimer(1);
  EXPECT_TRUE(log.empty());
  EXPECT_TRUE(ctrl->SweepTimerActive());
}

// Runs the event loop until `done` or a generous deadline.
template <class Pred>
bool SpinUntil(Pred done) {
  // Ten seconds in all, with each wait for events capped at 50 ms so the condition is looked at
  // again even when nothing arrives.
  QDeadlineTimer deadline(10000);
  while (!done() && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  // Asked once more, so a condition met in the last pass counts; false means the deadline ran out.
  return done();
}

TEST_F(Sweep, RealTimerDrivesTheSweepAndKeepsRunningAfterTheListEmpties) {
  DummyWidget* w = Add(Kind::Emergency, "emg");
  ctrl->StartSweepTimer();
  ctrl->StartSweepTimer();  // a second button restarts the one timer
  // Two refreshes, not one, show that the timer repeats.
  ASSERT_TRUE(SpinUntil([&] { return w->refreshes >= 2; }));

  EXPECT_TRUE(ctrl->DestroyWidgets());
  EXPECT_FALSE(ctrl->DestroyWidgets()) << "nothing left to destroy";
  EXPECT_TRUE(ctrl->SweepTimerActive());

  // A widget added later is picked up by the running timer.
  DummyWidget* later = Add(Kind::Dro, "later");
  // StartSweepTimer is not called again, so this refresh can only come from the timer started
  // before the list was emptied.
  EXPECT_TRUE(SpinUntil([&] { return later->refreshes >= 1; }));
}

}  // namespace
}  // namespace quarn::control
