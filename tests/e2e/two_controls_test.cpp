// Two controls against one engine, each in its own process as two host
// programs would be: this test's own control and one in quarnsh. The
// machine belongs to the control that started it until that one stops it
// or goes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../control/test_support.h"
#include "../support/engine_process.h"
#include "../support/quarnsh_run.h"
#include "../support/wait_for.h"
#include "control/module_settings.h"
#include "engine/engine_block.h"

namespace quarn::control {
namespace {

namespace eb = quarn::engine;

// The other window's StartEngine and, unless `leave`, its StopEngine; the
// lines quarnsh printed after "created".
QStringList OtherWindow(bool leave = false) {
  const test::ShellOutcome r = test::Quarnsh(
      "create\n"
      "settings set Configured 1\n"
      "call InitEngine\n"
      "call StartEngine\n" +
      QString(leave ? "" : "call StopEngine\n") + "messages\n");
  EXPECT_EQ(r.status, 0) << r.output.toStdString();
  return r.Lines().mid(1);
}

class TwoControls : public test::ControlModuleTest {};

TEST_F(TwoControls, TheSecondStartIsRefusedWhileTheFirstsMachineRuns) {
  test::EngineProcess engine;
  ASSERT_TRUE(engine.Start());
  ModuleSettings().WriteInt("Configured", 1);
  testing::ScriptedPrompt prompt;
  auto first = testing::NewControl();
  ASSERT_TRUE(first->InitEngine());
  ASSERT_TRUE(first->StartEngine());
  const eb::EngineBlock block = first->Block();
  const auto beating = [&] {
    block.SetU32(eb::block::kHeartbeat, 0);
    return test::WaitFor([&] { return block.Heartbeat() != 0; });
  };

  // Refused, without a message; and its StopEngine leaves our machine running.
  EXPECT_EQ(OtherWindow(), (QStringList{"= true", "= false", "= true", "messages: 0"}));
  EXPECT_TRUE(beating()) << "the other window took the machine over";

  // Once we have stopped, the other window's start is accepted.
  ASSERT_TRUE(first->StopEngine());
  EXPECT_EQ(OtherWindow(/*leave=*/true), (QStringList{"= true", "= true", "messages: 0"}));
  // That window has gone without stopping: ours starts again.
  EXPECT_TRUE(first->StartEngine());
  EXPECT_TRUE(beating());
  EXPECT_TRUE(prompt.messages.empty());
  EXPECT_TRUE(first->StopEngine());
}

}  // namespace
}  // namespace quarn::control
