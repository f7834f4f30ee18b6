// The widget commands of quarnsh (widgets, click, drag, mouse, key, grab) run as scripts
// run them, against the real control module registered in this test's own
// class registry.
#include <gtest/gtest.h>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QStringList>

#include "tests/support/quarnsh_run.h"
#include "tests/support/sandbox.h"

namespace {

using quarn::test::kBin;
using Outcome = quarn::test::ShellOutcome;

const QString kCreated = QStringLiteral("created {F7348F3D-007D-40F1-9DB4-56627C0C991C}\n");

class QuarnshWidgets : public quarn::test::ControlModuleTest {
 protected:
  static Outcome Run(const QString& script, const QStringList& args = {}) { return quarn::test::Quarnsh(script, args); }
};

// A DRO (its digits cover all but a 4-pixel frame on the left and 5 on top)
// and an emergency button whose picture area starts at (5, 5).
const char kTwoWidgets[] =
    "create\n"
    "call AddDRO 10 20 200 40\n"
    "call AddEmergency 10 70 134 38\n"
    "block set estop 0\n";

TEST_F(QuarnshWidgets, GrabSavesTheHostWindow) {
  const QString path = quarn::test::QBox() + "/host.png";
  const Outcome r =
      Run(QString(kTwoWidgets) + "grab \"" + path + "\"\ngrab /no/such/dir/x.png\n", {"--size", "320x240"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.output, kCreated + "= true\n= true\nerror: cannot write the picture \"/no/such/dir/x.png\" (line 6)\n");
  const QImage image(path, "PNG");
  ASSERT_FALSE(image.isNull()) << path.toStdString();
  EXPECT_EQ(image.size(), QSize(320, 240));
  // The left end of the E-Stop picture is green.
  const QColor c = image.pixelColor(16, 88);
  EXPECT_GT(c.green(), 150) << c.name().toStdString();
  EXPECT_LT(c.red(), 120) << c.name().toStdString();
  EXPECT_LT(c.blue(), 120) << c.name().toStdString();
}

TEST_F(QuarnshWidgets, BadWordsAndPointsAreErrors) {
  struct Case {
    const char* line;
    const char* error;
  };
  const Case cases[] = {
      {"click 2 5 5", "no widget 2 (the control has 1 widget)"},
      {"click -1 5 5", "no widget -1 (the control has 1 widget)"},
      {"click one 5 5", "widget index \"one\" is not an integer"},
      {"click 0 5 y", "y \"y\" is not an integer"},
      {"drag 0 5 5 40000 5", "x2 \"40000\" is outside -32768 to 32767"},
      {"click 0 5 5 middle", "unknown click \"middle\" (left, right or double)"},
      {"click 0 -11 5", "point (-11, 5) of widget 0 lies outside the host window"},
      {"click 0 5", "usage: click <index> <x> <y> [left|right|double]"},
      {"drag 0 1 2 3", "usage: drag <index> <x1> <y1> <x2> <y2>"},
  };
  for (const Case& c : cases) {
    const Outcome r = Run(QString("create\ncall AddDRO 10 20 200 40\n%1\necho after\n").arg(c.line));
    EXPECT_EQ(r.status, 1) << c.line;
    EXPECT_EQ(r.output, kCreated + "= true\nerror: " + c.error + " (line 3)\n") << c.line;
  }
  const Outcome r = Run("widgets\n");
  EXPECT_EQ(r.output, "error: no control (use create first) (line 1)\n");
}

}  // namespace

namespace {

// A jog pad from a layout file with its hot keys on: Up for horizontal
// plus, Down for vertical minus. No engine runs, so jog active stays as
// the pad leaves it.
TEST_F(QuarnshWidgets, JogPadsKeysAndAHeldMouse) {
  const QString lay = QDir(qEnvironmentVariable("QUARN_TEST_BOX")).filePath("pad.lay");
  QFile f(lay);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("JOG#0 \n300\n424\n10\n114\n0\n1\n0\n1\n38\n0\n0\n40\n");
  f.close();
  const Outcome r =
      Run("create\n"
          "call LoadLayoutWithJogPads \"" +
          lay +
          "\"\n"
          "widgets\n"
          "key 0 Up down\n"
          "block get x.jog-active\n"
          "block get x.jog-dir\n"  // plus
          "key 0 Up up\n"
          "block get x.jog-stop\n"
          "key 0 Down down\n"
          "block get y.jog-dir\n"  // minus
          "mouse 0 down 30 30\n"   // upper left: both minus, but both are active already
          "widgets\n"
          "mouse 0 move -50 -50\n"
          "block get x.jog-speed\n"  // at full deflection (minus side)
          "mouse 0 up -50 -50\n"
          "block get y.jog-stop\n"
          "widgets\n"
          "call AddJogPad 10 10 100 100\n"
          "mouse 7 down 1 1\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.output,
            kCreated +
                "= true\n"
                "0 JOG 300 10 124 104 horizontal=0 vertical=1 locked=0 delete=0 hotkeys=1 keys=38,0,0,40 dragging=0\n"
                "= 1\n= 1\n= 1\n= 0\n"
                "0 JOG 300 10 124 104 horizontal=0 vertical=1 locked=0 delete=0 hotkeys=1 keys=38,0,0,40 dragging=1\n"
                "= 512000\n= 1\n"
                "0 JOG 300 10 124 104 horizontal=0 vertical=1 locked=0 delete=0 hotkeys=1 keys=38,0,0,40 dragging=0\n"
                "= true\n"
                "error: no widget 7 (the control has 2 widgets) (line 19)\n");
}

}  // namespace
