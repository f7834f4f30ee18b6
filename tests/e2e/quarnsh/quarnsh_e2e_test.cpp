// The quarnsh program run as scripts run it, against the real control
// module registered in this test's own class registry: the cases that check
// more than the output. Scripts checked by their output alone are data files
// in scripts/, run by quarnsh_scripts_test.cpp.
#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <string>
#include <vector>

#include "tests/support/engine_process.h"
#include "tests/support/quarnsh_run.h"
#include "tests/support/sandbox.h"

namespace {

using quarn::test::kBin;
using quarn::test::Quarnsh;
using quarn::test::RunMerged;
using Outcome = quarn::test::ShellOutcome;

// Braces and capitals count here, because the tests compare whole output lines holding this id,
// such as "created {F7348F3D-...}".
const QString kClsid = QStringLiteral("{F7348F3D-007D-40F1-9DB4-56627C0C991C}");

QString Box() { return quarn::test::QBox(); }

// Tests that do not need the control.
TEST(QuarnshProgram, ScriptFromAFileAndItsErrors) {
  const QString path = Box() + "/echo.qsh";
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  // Each line has its own job: the comment must print nothing, the quotes must keep both spaces
  // between the words, and quit must end the run with status 0 before the last echo.
  f.write("# greeting\necho \"hello  there\" world\nquit\necho never\n");
  f.close();
  Outcome r = RunMerged(kBin + "/quarnsh", {path});
  EXPECT_EQ(r.status, 0) << r.output.toStdString();
  EXPECT_EQ(r.output, "hello  there world\n");

  // Nothing in this test creates missing.qsh. Only the start of the message is compared, which
  // leaves the rest of its wording free.
  r = RunMerged(kBin + "/quarnsh", {Box() + "/missing.qsh"});
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(r.output.startsWith("error: cannot open script")) << r.output.toStdString();

  // "12" has a width but no x and height, so the run ends on the option itself; no script is
  // given.
  r = RunMerged(kBin + "/quarnsh", {"--size", "12"});
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(r.output.startsWith("error: window size \"12\" is not WIDTHxHEIGHT")) << r.output.toStdString();
}

TEST(QuarnshProgram, CommandsThatNeedAControlSaySo) {
  for (const char* line :
       {"methods", "call InitEngine", "block get 0 u8", "fill get 0 u8", "sweep", "settings get Units"}) {
    const Outcome r = Quarnsh(QString(line) + "\n");
    EXPECT_EQ(r.status, 1) << line;
    EXPECT_EQ(r.output, "error: no control (use create first) (line 1)\n") << line;
  }
}

TEST(QuarnshProgram, GarbageInTheClassRegistry) {
  const QString registry = qEnvironmentVariable("QUARN_AUTOMATION_REGISTRY");
  ASSERT_FALSE(registry.isEmpty());
  QFile f(registry);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  // The bytes mix control characters, unclosed brackets, a line with an empty key and, at the end,
  // \xff\xfe, which is not valid UTF-8. There is no NUL among them, so write() with a plain char
  // pointer takes the whole string.
  f.write("\x01\x02 this is not a registry [[[\n=\n\xff\xfe");
  f.close();
  const Outcome r = Quarnsh("create\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(r.output.startsWith("error: ")) << r.output.toStdString();
  // One line in all: create must give a single error, with no "created" line before it and nothing
  // after.
  EXPECT_EQ(r.Lines().size(), 1) << r.output.toStdString();
}

// Tests against the control module.
using QuarnshControl = quarn::test::ControlModuleTest;

TEST_F(QuarnshControl, CreateAndListTheMethods) {
  const Outcome r = Quarnsh("create\nmethods\n");
  ASSERT_EQ(r.status, 0) << r.output.toStdString();
  const QStringList lines = r.Lines();
  ASSERT_EQ(lines.size(), 51) << r.output.toStdString();
  EXPECT_EQ(lines[0], "created " + kClsid);
  EXPECT_EQ(lines[1], "1 InitEngine() -> bool");
  EXPECT_EQ(lines[9], "9 AddEmergency(short x, short y, short width, short height) -> bool");
  EXPECT_EQ(lines[11], "11 AddDRO(short x, short y, short width, short height) -> void");
  EXPECT_EQ(lines[12], "12 LoadLayout(string FileName) -> bool");
  // The listing prints the dispatch id, not the position: AboutBox has the standard id -552 and
  // still comes last of its interface.
  EXPECT_EQ(lines[29], "-552 AboutBox() -> void");
  // Then the jog pads' interface, each line led by its name.
  EXPECT_EQ(lines[30], "IQuarnocxPanel 1 AddJogPad(short x, short y, short width, short height) -> bool");
  EXPECT_EQ(lines[31], "IQuarnocxPanel 2 LoadLayoutWithJogPads(string FileName) -> bool");
  EXPECT_EQ(lines[32], "IQuarnocxPanel 3 EngineState() -> long");
  EXPECT_EQ(lines[36], "IQuarnocxPanel 7 JogStep(short Axis, short Direction, double Distance, double Speed) -> bool");
  EXPECT_EQ(lines[38], "IQuarnocxPanel 9 WidgetInfo(short Index) -> string");
  EXPECT_EQ(lines[40], "IQuarnocxPanel 11 HomeAxis(short Axis) -> bool");
  EXPECT_EQ(lines[44], "IQuarnocxPanel 15 TouchOff(short Axis, double Value) -> bool");
  EXPECT_EQ(lines[45], "IQuarnocxPanel 16 SetupHoming() -> void");
  EXPECT_EQ(lines[46], "IQuarnocxPanel 17 TestMachineIO() -> void");
  EXPECT_EQ(lines[50], "IQuarnocxPanel 21 ActiveOffsetSet() -> short");
}

TEST_F(QuarnshControl, CallErrorsStopTheScript) {
  struct Case {
    const char* line;
    const char* error;
  };
  const Case cases[] = {
      {"call NoSuchMethod", "error: unknown method \"NoSuchMethod\": 0x80020006 (DISP_E_UNKNOWNNAME) (line 2)"},
      {"call 99", "error: call 99 failed: 0x80020003 (DISP_E_MEMBERNOTFOUND) (line 2)"},
      {"call AddDRO 1 2",
       "error: AddDRO takes 4 arguments (short x, short y, short width, short height), 2 given (line 2)"},
      {"call AddDRO 1 2 40000 4", "error: argument 3 (short width): \"40000\" does not fit a short (line 2)"},
      {"call EncoderGetABS one", "error: argument 1 (short Encoder): \"one\" is not an integer (line 2)"},
  };
  for (const Case& c : cases) {
    // The output is compared whole, so an "after" from the echo would fail the test: that is how
    // it shows that the script stopped at the call.
    const Outcome r = Quarnsh(QString("create\n%1\necho after\n").arg(c.line));
    EXPECT_EQ(r.status, 1) << c.line;
    EXPECT_EQ(r.output, "created " + kClsid + "\n" + c.error + "\n") << c.line;
  }
}

TEST_F(QuarnshControl, FieldErrors) {
  for (const char* line :
       {"block get 33985 u32", "block set 0 u8 256", "fill get 128000 u8", "block get 0 u64", "block peek 0 u8"}) {
    // Valid and invalid parts are mixed on purpose; "block set 0 u8 256", for one, is one above
    // the largest u8, 255.
    const Outcome r = Quarnsh(QString("create\n%1\n").arg(line));
    EXPECT_EQ(r.status, 1) << line;
    // value(1) yields an empty string when there is no second line, so a command that wrongly
    // passes in silence fails the check instead of reading past the list.
    EXPECT_TRUE(r.Lines().value(1).startsWith("error: ")) << line << ": " << r.output.toStdString();
  }
}

TEST_F(QuarnshControl, SettingsSetGetUnset) {
  // Only the gets print; set and unset are silent, so the four "= " lines are the four gets that
  // succeed. "1000." must come back with its trailing dot, which shows that the value is kept as
  // text. The bad key comes last because its error ends the script, with status 1.
  const Outcome r = Quarnsh(
      "create\n"
      "settings get Units\n"
      "settings set Units 1\n"
      "settings get Units\n"
      "settings set Steps[0] \"1000.\"\n"
      "settings get Steps[0]\n"
      "settings unset Units\n"
      "settings get Units\n"
      "settings get Bad/Key\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.output, "created " + kClsid +
                          "\n= (absent)\n= 1\n= 1000.\n= (absent)\n"
                          "error: settings key \"Bad/Key\" holds / or \\ (line 9)\n");
  // The control's store: company Quarn, the module's name.
  QFile store(qEnvironmentVariable("XDG_CONFIG_HOME") + "/Quarn/Quarnocx.conf");
  ASSERT_TRUE(store.open(QIODevice::ReadOnly)) << store.fileName().toStdString();
  const QString text = QString::fromUtf8(store.readAll());
  EXPECT_TRUE(text.contains("[Preferences]")) << text.toStdString();
  // quarnsh has ended by now, so this reads what reached the disk: the unset key must be gone from
  // the file itself. Steps[0] was left set.
  EXPECT_FALSE(text.contains("Units")) << text.toStdString();
}

TEST_F(QuarnshControl, FileDialogAnswers) {
  const QString saved = Box() + "/saved.lay";
  // An answer serves one dialog. The first save is cancelled, the second takes the path, and the
  // third finds no answer left, so its dialog is reported, closed and counted as false. The load
  // then gets a fresh answer naming the file the second save wrote.
  const Outcome r = Quarnsh(QString("create\n"
                                    "call AddDRO 10 20 200 40\n"
                                    "answer file cancel\n"
                                    "call SaveLayout\n"
                                    "answer file \"%1\"\n"
                                    "call SaveLayout\n"
                                    "call SaveLayout\n"
                                    "answer file \"%1\"\n"
                                    "call LoadLayout dialog\n")
                                .arg(saved));
  ASSERT_EQ(r.status, 0) << r.output.toStdString();
  const QStringList lines = r.Lines();
  // The answer lines print nothing: the seven are created, the reply to AddDRO, three saves, the
  // report of the unanswered dialog and the load.
  ASSERT_EQ(lines.size(), 7) << r.output.toStdString();
  EXPECT_EQ(lines[2], "= false") << "cancelled";
  EXPECT_EQ(lines[3], "= true");
  EXPECT_EQ(lines[4], "dialog: Save As (closed)");
  EXPECT_EQ(lines[5], "= false");
  EXPECT_EQ(lines[6], "= true");
  EXPECT_TRUE(QFileInfo::exists(saved));
}

TEST_F(QuarnshControl, MissingModule) {
  // A registered copy of the module that is gone by the time it is created.
  const QString copy = Box() + "/Gone.so";
  ASSERT_TRUE(QFile::copy(module_, copy));
  // Registering must come before the removal: the registry then still names the copy, and create
  // fails on loading it, not on finding the class. The error below gives the copy's path, not
  // module_.
  ASSERT_TRUE(quarn::test::RegisterModule(copy));
  ASSERT_TRUE(QFile::remove(copy));
  const Outcome r = Quarnsh("create\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.output, "error: cannot load the server module \"" + copy + "\" of class " + kClsid +
                          ": 0x8007007E (CO_E_DLLNOTFOUND) (line 1)\n");
}

// With a running engine process.
class QuarnshEngine : public QuarnshControl {
 protected:
  void StartEngine(const std::vector<std::string>& args = {}) {
    if (!QFileInfo::exists(kBin + "/quarn-engine")) GTEST_SKIP() << "quarn-engine is not built";
    ASSERT_TRUE(engine_.Start(args));
  }
  // GoogleTest also runs this when an ASSERT has ended the test body early, so stopping the engine
  // does not depend on the script's success.
  void TearDown() override { engine_.Stop(); }
  quarn::test::EngineProcess engine_;
};

TEST_F(QuarnshEngine, StartBeatStop) {
  StartEngine();
  // Configured is set before InitEngine, and no dialog line may show up in the output. The
  // heartbeat is zeroed only after StartEngine, so a value above 0 after the 300 ms wait must come
  // from beats during it.
  const Outcome r = Quarnsh(
      "create\n"
      "settings set Configured 1\n"
      "call InitEngine\n"
      "call StartEngine\n"
      "block set heartbeat 0\n"
      "wait 300\n"
      "block get heartbeat\n"
      "call StopEngine\n"
      "messages\n");
  ASSERT_EQ(r.status, 0) << r.output.toStdString();
  const QStringList lines = r.Lines();
  ASSERT_EQ(lines.size(), 6) << r.output.toStdString();
  EXPECT_EQ(lines.mid(0, 3), (QStringList{"created " + kClsid, "= true", "= true"}));
  ASSERT_TRUE(lines[3].startsWith("= "));
  // mid(2) drops the "= ". Text that is not a number converts to 0 and fails here as well.
  EXPECT_GT(lines[3].mid(2).toLongLong(), 0) << "the engine beats while wait runs the loop";
  EXPECT_EQ(lines.mid(4), (QStringList{"= true", "messages: 0"}));
}

}  // namespace
