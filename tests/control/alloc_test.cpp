// The sweep and the list walk must not touch the heap: a counting
// replacement of the global operator new watches them.
#include <gtest/gtest.h>

#include "test_support.h"
#include "tests/support/alloc_counter.h"

namespace quarn::control {
namespace {

using test::allocations;
using testing::DummyWidget;
using Kind = widgets::PanelWidget::Kind;

TEST(Allocations, ListAllocatesOneBlockPerTenAppendsAndNothingToWalkOrRemove) {
  testing::App();
  std::vector<std::unique_ptr<DummyWidget>> owned;
  owned.reserve(21);
  for (int i = 0; i < 21; ++i) owned.push_back(std::make_unique<DummyWidget>(Kind::Dro, "w", nullptr));
  WidgetList list;
  const long before = allocations.load();
  for (int i = 0; i < 21; ++i) list.AddTail(owned[size_t(i)].get());
  EXPECT_EQ(allocations.load() - before, 3);

  const long walking = allocations.load();
  int seen = 0;
  for (auto pos = list.HeadPosition(); pos;) {
    auto here = pos;
    list.GetNext(pos);
    if (++seen % 2) list.RemoveAt(here);
  }
  for (int i = 0; i < 10; ++i) list.AddTail(owned[size_t(i)].get());  // reuses freed nodes
  EXPECT_EQ(allocations.load() - walking, 0);
}

TEST(Allocations, SweepOverStillWidgetsAllocatesNothing) {
  auto ctrl = testing::NewControl();
  for (int i = 0; i < 30; ++i) ctrl->AppendWidget(new DummyWidget(Kind::Dro, "w", nullptr));
  ctrl->DeliverTimer(1);  // first sweep out of the way
  const long before = allocations.load();
  for (int i = 0; i < 50; ++i) ctrl->DeliverTimer(1);
  EXPECT_EQ(allocations.load() - before, 0);
}

}  // namespace
}  // namespace quarn::control
