// A jog pad placed by a script through IQuarnocxPanel, dragged on a running
// quarn-engine: the drag held in the lower-right quadrant moves X plus and
// Y plus in the block, and the release stops both.
#include <gtest/gtest.h>

#include "tests/support/engine_process.h"
#include "tests/support/quarnsh_run.h"

namespace quarn::test {
namespace {

class JogPadE2E : public ControlModuleTest {};

TEST_F(JogPadE2E, AHeldDragMovesXAndYAndTheReleaseStopsBoth) {
  EngineProcess engine;
  ASSERT_TRUE(engine.Start());
  const ShellOutcome r = Quarnsh(
      "create\n"
      "settings set Configured 1\n"
      "settings set XAxisOn 1\n"
      "settings set YAxisOn 1\n"
      "call InitEngine\n"
      "call StartEngine\n"
      "call AddJogPad 300 10 124 124\n"
      "block set estop 0\n"
      "mouse 0 down 100 100\n"
      "wait 400\n"
      "mouse 0 move 110 110\n"
      "wait 200\n"
      "block get x.position\n"
      "block get y.position\n"
      "mouse 0 up 110 110\n"
      "wait 600\n"
      "block get x.jog-active\n"
      "block get y.jog-active\n"
      "block get x.position\n"
      "wait 300\n"
      "block get x.position\n"
      "call StopEngine\n");
  ASSERT_EQ(r.status, 0) << r.output.toStdString();
  const QStringList lines = r.Lines();
  ASSERT_GE(lines.size(), 11) << r.output.toStdString();
  const auto value = [&](int fromEnd) { return lines[lines.size() - fromEnd].mid(2).toInt(); };
  EXPECT_GT(value(7), 0) << "X moved plus: " << r.output.toStdString();
  EXPECT_GT(value(6), 0) << "Y moved plus: " << r.output.toStdString();
  EXPECT_EQ(value(5), 0) << "X stopped (the engine cleared jog active)";
  EXPECT_EQ(value(4), 0) << "Y stopped";
  EXPECT_EQ(value(3), value(2)) << "X stands still after the release";
}

}  // namespace
}  // namespace quarn::test
