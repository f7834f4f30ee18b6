// The demo script reader: what each command becomes, and the first bad line
// stops the whole script with its line number.
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>
#include <Qt>

#include "hosts/shared/demo_script.h"

namespace quarn::hosts {
namespace {

using Kind = DemoStep::Kind;

// Builds an expected step. Fields left out stay at zero or empty, so a row also checks that the
// parser leaves unused fields alone. The fourth number comes after the text because just one
// command, jog-pad, needs it.
DemoStep Step(Kind kind, int32_t a = 0, int32_t b = 0, int32_t c = 0, std::string text = {}, int32_t d = 0) {
  DemoStep s;
  s.kind = kind;
  s.a = a;
  s.b = b;
  s.c = c;
  s.d = d;
  s.text = std::move(text);
  return s;
}

// The fields mean different things for each kind. A jog holds axis index, speed and milliseconds:
// "jog c 25000 0.25" becomes 5, 25000 and 250. A click holds a numeric id in the first field, or 0
// there and the control's name in the text.
TEST(DemoScript, Commands) {
  struct Row {
    const char* line;
    DemoStep step;
  };
  // Blanks and a carriage return around a line are dropped, but the inner spaces of an echo stay.
  // Menu paths and picture names may contain spaces, and the quotes around a menu path are
  // optional. "print status" uses -1 where "print steps" has an axis index, since 0 is already X.
  const Row rows[] = {
      {"wait 250", Step(Kind::Wait, 250)},
      {"  wait\t0  ", Step(Kind::Wait, 0)},
      {"click 1001", Step(Kind::Click, 1001)},
      {"click StartEngine", Step(Kind::Click, 0, 0, 0, "StartEngine")},
      {"click Enc0_199", Step(Kind::Click, 0, 0, 0, "Enc0_199")},
      {"click-at 300 80", Step(Kind::ClickAt, 300, 80)},
      {"jog X 2000 3", Step(Kind::Jog, 0, 2000, 3000)},
      {"jog c 25000 0.25", Step(Kind::Jog, 5, 25000, 250)},
      {"answer", Step(Kind::Answer)},
      {"picture demo shot.png", Step(Kind::Picture, 0, 0, 0, "demo shot.png")},
      {"echo  engine   running ", Step(Kind::Echo, 0, 0, 0, "engine   running")},
      {"echo", Step(Kind::Echo)},
      {"quit\r", Step(Kind::Quit)},
      {"jog-pad 420 70 130 131", Step(Kind::JogPad, 420, 70, 130, {}, 131)},
      {"mouse down 500 150", Step(Kind::Mouse, DemoStep::kDown, 500, 150)},
      {"mouse move 0 32767", Step(Kind::Mouse, DemoStep::kMove, 0, 32767)},
      {"mouse up 1 2", Step(Kind::Mouse, DemoStep::kUp, 1, 2)},
      {"key Right down", Step(Kind::Key, Qt::Key_Right, DemoStep::kKeyDown)},
      {"key f1 up", Step(Kind::Key, Qt::Key_F1, DemoStep::kKeyUp)},
      {"key Plus repeat", Step(Kind::Key, Qt::Key_Plus, DemoStep::kKeyRepeat)},
      {"key 3 down", Step(Kind::Key, Qt::Key_3, DemoStep::kKeyDown)},
      {"menu \"Machine/Motors...\"", Step(Kind::Menu, 0, 0, 0, "Machine/Motors...")},
      {"menu Layout/Save As...", Step(Kind::Menu, 0, 0, 0, "Layout/Save As...")},
      {"print status", Step(Kind::Print, -1)},
      {"print steps z", Step(Kind::Print, 2)},
  };
  for (const Row& row : rows) {
    // Each row is a whole script of one line without a newline, so a last line that is not
    // terminated is covered as well.
    const DemoScript s = ParseDemoScript(row.line);
    // The reason is read from the error only when the check fails, which is the one case where
    // there is an error to read.
    ASSERT_FALSE(s.error) << row.line << ": " << s.error->reason;
    ASSERT_EQ(s.steps.size(), 1u) << row.line;
    EXPECT_EQ(s.steps[0], row.step) << row.line;
  }
}

TEST(DemoScript, CommentsBlankLinesAndOrder) {
  // Mixes both line endings. Blank lines and comments, indented ones too, yield no steps, so six
  // lines give three steps in the order written.
  const DemoScript s = ParseDemoScript("# the demo\n\nanswer\r\n   # indented comment\nclick 1001\nquit");
  ASSERT_FALSE(s.error);
  ASSERT_EQ(s.steps.size(), 3u);
  EXPECT_EQ(s.steps[0].kind, Kind::Answer);
  EXPECT_EQ(s.steps[1], Step(Kind::Click, 1001));
  EXPECT_EQ(s.steps[2].kind, Kind::Quit);
}

// A script is accepted whole or not at all, so a typing mistake near the end cannot leave a
// half-run demo.
TEST(DemoScript, BadLinesNameTheirLineAndDropTheScript) {
  struct Row {
    const char* line;
    const char* reason;
  };
  // A wrong number of words gives the usage line, and a bad value names the word at fault. Limits
  // are inclusive: 600000 would pass for wait, 600001 does not. A number must fill its word, so
  // "10ms" is refused, and so is "nan", although it compares as neither below nor above a limit.
  const Row rows[] = {
      {"jump 3", "unknown command \"jump\""},
      {"wait", "usage: wait MS"},
      {"wait -1", "wait: \"-1\" is not 0 to 600000 milliseconds"},
      {"wait 600001", "wait: \"600001\" is not 0 to 600000 milliseconds"},
      {"wait 10ms", "wait: \"10ms\" is not 0 to 600000 milliseconds"},
      {"click 0", "click: \"0\" is not a control id"},
      {"click 1 2", "usage: click ID|NAME"},
      {"click _x", "click: \"_x\" is not a control id"},
      {"click-at 10", "usage: click-at X Y"},
      {"click-at 10 -1", "click-at: \"-1\" is not 0 to 32767"},
      {"jog W 100 1", "jog: \"W\" is not one of the axes X, Y, Z, A, B, C"},
      {"jog X 0 1", "jog: \"0\" is not 1 to 25000 steps per second"},
      {"jog X 25001 1", "jog: \"25001\" is not 1 to 25000 steps per second"},
      {"jog X 100 0.05", "jog: \"0.05\" is not 0.1 to 3600 seconds"},
      {"jog X 100 nan", "jog: \"nan\" is not 0.1 to 3600 seconds"},
      {"jog X 100", "usage: jog AXIS SPEED SECONDS"},
      {"picture", "usage: picture FILE"},
      {"answer now", "usage: answer"},
      {"quit 0", "usage: quit"},
      {"jog-pad 1 2 3", "usage: jog-pad X Y W H"},
      {"jog-pad 1 2 0 5", "jog-pad: \"0\" is not 1 to 32767"},
      {"jog-pad -1 2 3 5", "jog-pad: \"-1\" is not 0 to 32767"},
      {"mouse press 1 2", "mouse: \"press\" is not down, move or up"},
      {"mouse down 1", "usage: mouse down|move|up X Y"},
      {"mouse up 1 40000", "mouse: \"40000\" is not 0 to 32767"},
      {"key Right", "usage: key NAME down|up|repeat"},
      {"key Rigth down", "key: \"Rigth\" is no key name"},
      {"key Right press", "key: \"press\" is not down, up or repeat"},
      {"menu", "usage: menu \"TITLE/ITEM\""},
      {"menu \"Machine\"", "usage: menu \"TITLE/ITEM\""},
      {"menu /Motors...", "usage: menu \"TITLE/ITEM\""},
      {"menu Machine/", "usage: menu \"TITLE/ITEM\""},
      {"print", "usage: print status|steps AXIS"},
      {"print steps", "usage: print status|steps AXIS"},
      {"print steps W", "print: \"W\" is not one of the axes X, Y, Z, A, B, C"},
  };
  for (const Row& row : rows) {
    // Puts the bad line third, after a good command and a comment. The expected line number 3
    // shows that comments are counted, and the empty step list shows that the good "answer" before
    // the error is dropped too.
    const DemoScript s = ParseDemoScript(std::string("answer\n# two\n") + row.line + "\nquit\n");
    ASSERT_TRUE(s.error) << row.line;
    EXPECT_EQ(s.error->line, 3) << row.line;
    EXPECT_EQ(s.error->reason, row.reason) << row.line;
    EXPECT_TRUE(s.steps.empty()) << row.line;
  }
}

// Keeps the shipped examples in step with the parser: a renamed command or a tightened range fails
// here.
TEST(DemoScript, TheExampleScriptsRead) {
  for (const char* name : {"demo-offscreen.script", "demo-display.script"}) {
    std::ifstream in(std::string(QUARN_SOURCE_DIR) + "/examples/" + name);
    // Stops on a file that cannot be opened, which would otherwise be parsed as empty text.
    ASSERT_TRUE(in) << name;
    std::stringstream text;
    text << in.rdbuf();
    const DemoScript s = ParseDemoScript(text.str());
    EXPECT_FALSE(s.error) << name << " line " << s.error->line << ": " << s.error->reason;
    EXPECT_FALSE(s.steps.empty()) << name;
  }
}

}  // namespace
}  // namespace quarn::hosts
