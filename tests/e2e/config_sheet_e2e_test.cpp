// What an operator enters on the configuration sheet's signal, pin and
// encoder pages reaches the engine block: quarnsh answers the sheet by
// control id, then InitEngine loads the settings into the block that
// quarn-engine shares, and the block's entries are read back.
#include <gtest/gtest.h>
#include <QFileInfo>
#include <QStringList>

#include <cstddef>
#include <string>

#include "engine/engine_block.h"
#include "tests/support/engine_process.h"
#include "tests/support/quarnsh_run.h"

namespace quarn::engine {
namespace {

using test::kBin;

class ConfigSheetToBlock : public test::ControlModuleTest {
 protected:
  void SetUp() override {
    test::ControlModuleTest::SetUp();
    if (IsSkipped()) return;
    if (!QFileInfo::exists(kBin + "/quarn-engine")) GTEST_SKIP() << "quarn-engine is not built";
    ASSERT_TRUE(engine_.Start());
  }
  void TearDown() override { engine_.Stop(); }
  test::EngineProcess engine_;
};

TEST_F(ConfigSheetToBlock, PagesTwoToSixReachTheBlockThroughInitEngine) {
  // Each page is applied before it is left, since a tab change drops what
  // was not: pages 4 and 5 then show the rows chosen on 2 and 3 enabled.
  // The encoder pins go with OK on the page in view.
  const QString script = QString(
      "create\n"
      "answer dialog \" Engine Configuration... Ports & Pins\""
      " tab 2 check 1050 1 check 1046 0 check 1066 1 check 1073 1 check 1075 1 get 1081 press 0x3021"
      " tab 3 check 1087 1 check 1093 0 get 1095 press 0x3021"
      " tab 4 get 1096 set 1151 2 set 1136 13 check 1096 1 set 1172 12 set 1175 2 check 1126 0 get 1101 press 0x3021"
      " tab 5 get 1154 set 1166 1 set 1167 9 check 1154 1 set 1164 2 press 0x3021"
      " tab 6 set 1163 2 set 1165 11 set 1164 2 set 1166 12 set 1171 1 set 1173 15"
      " press 1\n"
      "call ConfigEngine\n"
      "call InitEngine\n");
  struct Field {
    const char* what;
    size_t offset;
    const char* type;
    int expected;
  };
  const Field fields[] = {
      {"limit X plus active", InputField(0, input::kActive), "u8", 1},
      {"limit X plus pin", InputField(0, input::kPin), "u8", 13},
      {"limit X plus port", InputField(0, input::kPort), "u8", 2},
      {"limit X plus low active", InputField(0, input::kNeg), "u8", 1},
      {"limit X minus active", InputField(1, input::kActive), "u8", 0},
      {"limit X minus pin", InputField(1, input::kPin), "u8", 11},
      {"limit X minus low active", InputField(1, input::kNeg), "u8", 1},
      {"home X active", InputField(2, input::kActive), "u8", 1},
      {"home X pin", InputField(2, input::kPin), "u8", 12},
      {"home X port", InputField(2, input::kPort), "u8", 1},
      {"limit Z plus active", InputField(6, input::kActive), "u8", 1},
      {"emergency active", InputField(input::kEmergencyEntry, input::kActive), "u8", 1},
      {"emergency pin", InputField(input::kEmergencyEntry, input::kPin), "u8", 10},
      {"emergency port", InputField(input::kEmergencyEntry, input::kPort), "u8", 2},
      {"emergency low active", InputField(input::kEmergencyEntry, input::kNeg), "u8", 0},
      {"enable 1 active", OutputField(1, output::kActive), "u8", 1},
      {"enable 1 pin", OutputField(1, output::kPin), "u8", 17},
      {"enable 1 port", OutputField(1, output::kPort), "u8", 2},
      {"enable 2 active", OutputField(2, output::kActive), "u8", 1},
      {"enable 2 pin", OutputField(2, output::kPin), "u8", 9},
      {"enable 2 port", OutputField(2, output::kPort), "u8", 1},
      {"enable 2 low active", OutputField(2, output::kNeg), "u8", 1},
      {"external 1 active", OutputField(7, output::kActive), "u8", 1},
      {"external 1 pin", OutputField(7, output::kPin), "u8", 1},
      {"external 2 active", OutputField(8, output::kActive), "u8", 0},
      {"external 2 pin", OutputField(8, output::kPin), "u8", 14},
      {"digitise trigger active", OutputField(0, output::kActive), "u8", 0},
      {"encoder 1 enabled", EncoderField(0, encoder::kEnabled), "u8", 1},
      {"encoder 1 pin A", EncoderField(0, encoder::kPinA), "i32", 11},
      {"encoder 1 port A", EncoderField(0, encoder::kPortA), "i32", 2},
      {"encoder 1 pin B", EncoderField(0, encoder::kPinB), "i32", 12},
      {"encoder 1 port B", EncoderField(0, encoder::kPortB), "i32", 2},
      {"encoder 2 enabled", EncoderField(1, encoder::kEnabled), "u8", 0},
      {"encoder 3 enabled", EncoderField(2, encoder::kEnabled), "u8", 1},
      {"encoder 3 pin A", EncoderField(2, encoder::kPinA), "i32", 15},
      {"encoder 3 port A", EncoderField(2, encoder::kPortA), "i32", 1},
  };
  QString reads;
  for (const Field& f : fields) reads += QString("block get %1 %2\n").arg(f.offset).arg(f.type);
  const test::ShellOutcome r = test::Quarnsh(script + reads + "messages\n");
  ASSERT_EQ(r.status, 0) << r.output.toStdString();
  // Every Apply and the OK met the pin-plan check, each kept with OK: the
  // pins are set page by page, and port 2 is used but never enabled. The
  // messages are the check's; what matters here is what reached the block.
  QStringList lines;
  for (const QString& line : r.Lines())
    if (!line.startsWith("message: ") && !line.startsWith("  ")) lines << line;
  const QStringList head = {
      "created {F7348F3D-007D-40F1-9DB4-56627C0C991C}",
      // What the pages showed: no free input pins before the first Apply,
      // six output pins after it saved the ports page's port 1 and X, Y, Z;
      // the rows that the applied selections enabled.
      "control 1081: \"0\" enabled",
      "control 1095: \"6\" enabled",
      "control 1096: 0 enabled",
      "control 1101: 0 greyed",
      "control 1154: 0 enabled",
      "= void",
      "= true",
  };
  ASSERT_EQ(lines.size(), head.size() + qsizetype(std::size(fields)) + 1) << r.output.toStdString();
  EXPECT_EQ(lines.mid(0, head.size()), head);
  for (size_t i = 0; i < std::size(fields); ++i)
    EXPECT_EQ(lines[head.size() + qsizetype(i)], "= " + QString::number(fields[i].expected)) << fields[i].what;
  EXPECT_EQ(lines.last(), "messages: 5");  // four Applies and the OK
  EXPECT_TRUE(r.output.contains("\n  Emergency Stop: port 2 is not enabled\n")) << r.output.toStdString();
}

}  // namespace
}  // namespace quarn::engine
