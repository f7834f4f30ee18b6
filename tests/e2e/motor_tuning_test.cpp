// Motor tuning on a running engine, as an operator does it through quarnsh:
// hold Up in the motor setup dialog and the X axis moves down and stops;
// save new steps per unit and the millimetre DRO rescales.
#include <gtest/gtest.h>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>

#include "../support/engine_process.h"
#include "../support/quarnsh_run.h"
#include "platform/sysinfo/processor_clock.h"

namespace {

using quarn::test::kBin;
using quarn::test::Quarnsh;

class MotorTuningOnTheEngine : public quarn::test::ControlModuleTest {
 protected:
  void SetUp() override {
    ControlModuleTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    if (!QFileInfo::exists(kBin + "/quarn-engine")) GTEST_SKIP() << "quarn-engine is not built";
    ASSERT_TRUE(engine_.Start());
  }
  void TearDown() override { engine_.Stop(); }
  quarn::test::EngineProcess engine_;
};

// "= <n>" lines in order, and the DRO's text from each `widgets` listing.
struct Transcript {
  std::vector<long long> values;
  QStringList droTexts;
};

Transcript Read(const QString& output) {
  Transcript t;
  static const QRegularExpression text(R"(^0 DRO .* text="([^"]*)\"$)");
  for (const QString& line : output.split('\n', Qt::SkipEmptyParts)) {
    if (line.startsWith("= ")) {  // a result; those that are not numbers count as -999999999
      bool number = false;
      const long long v = line.mid(2).toLongLong(&number);
      t.values.push_back(number ? v : -999999999);
    }
    if (const QRegularExpressionMatch m = text.match(line); m.hasMatch()) t.droTexts << m.captured(1);
  }
  return t;
}

QString Millimetres(long long steps, double stepsPerUnit) {
  return QString::asprintf("%9.4f", double(float(double(steps) / stepsPerUnit)));
}

TEST_F(MotorTuningOnTheEngine, UpJogsXUntilReleasedAndSavedStepsRescaleTheDro) {
  const QString motor = "answer dialog \"Motors Setup Velocity/Acceleration\" ";
  const quarn::test::ShellOutcome r = Quarnsh(
      "create\n"
      "settings set Configured 1\n"
      "settings set XAxisOn 1\n"
      "call InitEngine\n"
      "call StartEngine\n"
      "block set estop 0\n"  // release the e-stop
      "call AddDRO 10 20 200 40\n"
      "answer dialog \"DRO Display Options\" check 1231 1 press 1\n"
      "click 0 2 2 right\n"     // the DRO in millimetres
      "block get x.position\n"  // 3: X at rest
      + motor +
      "set 1236 20 key Up down wait 400 key Up up wait 900 press 1\n"
      "call SetupMotor\n"
      "block get x.position\n"  // 5: X after the jog
      "wait 300\n"
      "block get x.position\n"     // 6: and still there
      "block get x.jog-active\n"   // 7: the jog ended
      "block get pulse-width\n"    // 8: 14 us in ticks
      "settings get PulseWidth\n"  // 9: stored by OK
      "sweep\n"
      "widgets\n" +
      motor +
      "set 1230 500 press 1235 key Down down wait 300 key Down up wait 900 press 1\n"
      "call SetupMotor\n"
      "block get x.position\n"  // 11: X after the second jog
      "settings get Steps[0]\n"
      "sweep\n"
      "widgets\n"
      "call StopEngine\n"
      "messages\n");
  ASSERT_EQ(r.status, 0) << r.output.toStdString();
  EXPECT_FALSE(r.output.contains("(closed)")) << "every dialog was answered: " << r.output.toStdString();
  EXPECT_TRUE(r.output.contains("\n= 500.\n")) << "Save Axis stored the steps: " << r.output.toStdString();
  EXPECT_TRUE(r.output.endsWith("messages: 0\n")) << r.output.toStdString();

  const Transcript t = Read(r.output);
  ASSERT_EQ(t.values.size(), 14u) << r.output.toStdString();
  const long long rest = t.values[3], afterUp = t.values[5], later = t.values[6], afterDown = t.values[11];
  EXPECT_EQ(rest, 0);
  EXPECT_LT(afterUp, rest) << "Up jogs in the minus direction";
  EXPECT_EQ(later, afterUp) << "released: the axis stopped";
  EXPECT_EQ(t.values[7], 0);
  const long long ticks = quarn::sysinfo::ProcessorClockHz() * 14 / 1000000;
  EXPECT_EQ(t.values[8], ticks);
  EXPECT_EQ(t.values[9], ticks);
  EXPECT_GT(afterDown, afterUp) << "Down jogs in the plus direction";

  ASSERT_EQ(t.droTexts.size(), 2) << r.output.toStdString();
  EXPECT_EQ(t.droTexts[0], Millimetres(afterUp, 1000));
  EXPECT_EQ(t.droTexts[1], Millimetres(afterDown, 500)) << "the new steps per unit";
}

}  // namespace
