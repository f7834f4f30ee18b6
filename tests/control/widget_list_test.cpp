// The WidgetList on its own: order, removal while walking, node blocks.
#include <gtest/gtest.h>

#include <memory>

#include "control/widget_list.h"
#include "test_support.h"

namespace quarn::control {
namespace {

using testing::DummyWidget;
using Kind = widgets::PanelWidget::Kind;
using W = widgets::PanelWidget;

// Fixture in which owned keeps the widgets and the list only borrows pointers to them. The list is
// declared last, so it is destroyed while those widgets still exist.
class WidgetListTest : public ::testing::Test {
 protected:
  // App() comes first because Qt needs its application object before any QWidget is built.
  void SetUp() override {
    testing::App();
    for (int i = 0; i < 25; ++i) owned.push_back(std::make_unique<DummyWidget>(Kind::Dro, std::to_string(i), nullptr));
  }
  W* w(int i) { return owned[size_t(i)].get(); }
  std::vector<W*> Walk() const {
    std::vector<W*> out;
    for (auto pos = list.HeadPosition(); pos;) out.push_back(list.GetNext(pos));
    return out;
  }
  std::vector<std::unique_ptr<DummyWidget>> owned;
  WidgetList list;
};

TEST_F(WidgetListTest, KeepsCreationOrder) {
  EXPECT_TRUE(list.IsEmpty());
  EXPECT_EQ(list.Head(), nullptr);
  EXPECT_EQ(list.Tail(), nullptr);
  for (int i = 0; i < 4; ++i) list.AddTail(w(i));
  EXPECT_EQ(Walk(), (std::vector<W*>{w(0), w(1), w(2), w(3)}));
  EXPECT_EQ(list.Count(), 4u);
  EXPECT_EQ(list.Head(), w(0));
  EXPECT_EQ(list.Tail(), w(3));
}

// The cases build on each other, as the list is never refilled: seven entries shrink to six, five,
// two and none. Reordering them would break the expected remainders.
TEST_F(WidgetListTest, RemovingTheEntryInHandWhileWalking) {
  for (int i = 0; i < 7; ++i) list.AddTail(w(i));
  struct Case {
    const char* what;
    std::vector<int> drop;
    std::vector<int> left;
  } cases[] = {
      {"head", {0}, {1, 2, 3, 4, 5, 6}},
      {"tail", {6}, {1, 2, 3, 4, 5}},
      {"every other", {1, 3, 5}, {2, 4}},
      {"the rest", {2, 4}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (auto pos = list.HeadPosition(); pos;) {
      // Kept because GetNext moves pos on. By the time RemoveAt drops this entry, pos already
      // stands on the next one, so the walk goes on undisturbed.
      auto here = pos;
      W* widget = list.GetNext(pos);
      for (int d : c.drop)
        if (widget == w(d)) {
          EXPECT_EQ(list.RemoveAt(here), widget);
        }
    }
    std::vector<W*> expected;
    for (int i : c.left) expected.push_back(w(i));
    EXPECT_EQ(Walk(), expected);
    EXPECT_EQ(list.Count(), expected.size());
    // The emptiness test is needed for the last case, since front() and back() are undefined on an
    // empty vector.
    EXPECT_EQ(list.Head(), expected.empty() ? nullptr : expected.front());
    EXPECT_EQ(list.Tail(), expected.empty() ? nullptr : expected.back());
  }
}

TEST_F(WidgetListTest, EmptyingFreesNodesButNotWidgets) {
  for (int i = 0; i < 12; ++i) list.AddTail(w(i));
  list.RemoveAll();
  EXPECT_TRUE(list.IsEmpty());
  EXPECT_EQ(list.HeadPosition(), nullptr);
  // Calls into a widget after RemoveAll, which works only if the list left it alive.
  EXPECT_EQ(w(0)->kind(), Kind::Dro) << "widgets are untouched";

  // Removing the last entry one by one empties the same way.
  list.AddTail(w(1));
  list.AddTail(w(2));
  EXPECT_TRUE(list.Remove(w(2)));
  EXPECT_TRUE(list.Remove(w(1)));
  // An emptied list has to accept entries again, with head and tail both starting afresh.
  list.AddTail(w(3));
  EXPECT_EQ(Walk(), (std::vector<W*>{w(3)}));
}

TEST_F(WidgetListTest, RemovingWhatIsNotThere) {
  list.AddTail(w(0));
  EXPECT_FALSE(list.Remove(w(1)));
  EXPECT_FALSE(list.Remove(nullptr));
  EXPECT_EQ(list.RemoveAt(nullptr), nullptr);
  // GetNext advances the position it is given, so it needs a variable, not a bare nullptr. At the
  // end it returns null.
  WidgetList::Position end = nullptr;
  EXPECT_EQ(list.GetNext(end), nullptr);
  EXPECT_EQ(list.Count(), 1u);
}

}  // namespace
}  // namespace quarn::control
