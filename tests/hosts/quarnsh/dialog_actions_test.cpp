// The keyboard, slider and wait actions as a script writes them.
#include "hosts/quarnsh/dialog_actions.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <Qt>

namespace quarn::quarnsh {
namespace {

// Seventeen words make six actions, because each kind takes a fixed number of operands: two for
// key and slide, one for wait. In \"key up down\" the first operand is therefore the key and the
// second its state, although up is also a state.
TEST(InputActions, Parse) {
  const std::vector<std::string> words{"key",  "up",  "down", "wait",   "300",  "key",   "Up",    "up", "slide",
                                       "1226", "200", "key",  "Return", "down", "slide", "0x4CA", "-5"};
  Result<std::vector<DialogAction>> got = ParseDialogActions(words);
  ASSERT_TRUE(got.ok()) << got.error();
  const std::vector<DialogAction>& a = got.value();
  ASSERT_EQ(a.size(), 6u);
  EXPECT_EQ(a[0].kind, DialogAction::Key);
  EXPECT_EQ(a[0].number, int(Qt::Key_Up));
  EXPECT_TRUE(a[0].down);
  EXPECT_EQ(a[1].kind, DialogAction::Wait);
  EXPECT_EQ(a[1].number, 300);
  EXPECT_FALSE(a[2].down);
  EXPECT_EQ(a[3].kind, DialogAction::Slide);
  EXPECT_EQ(a[3].id, 1226);
  EXPECT_EQ(a[3].number, 200);
  EXPECT_EQ(a[4].number, int(Qt::Key_Return));
  std::vector<std::string> described;
  described.reserve(a.size());
  // The description keeps a key name as the script spelled it but writes numbers in decimal, so
  // 0x4CA comes back as 1226.
  for (const DialogAction& x : a) described.push_back(DescribeAction(x));
  EXPECT_EQ(described, (std::vector<std::string>{"key up down", "wait 300", "key Up up", "slide 1226 200",
                                                 "key Return down", "slide 1226 -5"}));
}

// Ids and wait times must lie between 0 and the largest int, whereas a slide position need only be
// an integer. Whether the slider accepts it is decided when the action is applied to a real
// control, which is why -5 parses above.
TEST(InputActions, RefusesBadOperands) {
  const struct {
    std::vector<std::string> words;
    const char* reason;
  } cases[] = {
      {{"key", "Up"}, "dialog action key needs 2 operands"},
      {{"key", "Upward", "down"}, "unknown key \"Upward\""},
      {{"key", "Up", "pressed"}, "key state \"pressed\" is not down or up"},
      {{"slide", "1226"}, "dialog action slide needs 2 operands"},
      {{"slide", "-1", "5"}, "control id \"-1\" is outside 0 to 2147483647"},
      {{"slide", "1226", "half"}, "slider position \"half\" is not an integer"},
      {{"wait"}, "dialog action wait needs 1 operand"},
      {{"wait", "-1"}, "wait time \"-1\" is outside 0 to 2147483647"},
  };
  for (const auto& c : cases) {
    Result<std::vector<DialogAction>> got = ParseDialogActions(c.words);
    ASSERT_FALSE(got.ok()) << c.reason;
    // The reasons are compared whole, so rewording a message in the parser means changing this
    // table too.
    EXPECT_EQ(got.error(), c.reason);
  }
}

}  // namespace
}  // namespace quarn::quarnsh
