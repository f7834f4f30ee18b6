// The quarnsh program run as scripts run it, against the real control
// module registered in this test's own class registry.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../support/engine_process.h"
#include "../support/quarnsh_run.h"

namespace {

using quarn::test::kBin;
using quarn::test::Quarnsh;
using quarn::test::RunMerged;
using Outcome = quarn::test::ShellOutcome;

// Spelled in upper case with braces, exactly as the shell prints it, because most tests compare
// the output as a whole.
const QString kClsid = QStringLiteral("{F7348F3D-007D-40F1-9DB4-56627C0C991C}");

// Scratch directory for scripts, layouts and module copies, with the system's temporary directory
// as the fallback.
QString Box() { return qEnvironmentVariable("QUARN_TEST_BOX", QDir::tempPath()); }

// Tests that do not need the control.
TEST(QuarnshProgram, ScriptFromAFileAndItsErrors) {
  const QString path = Box() + "/echo.qsh";
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  // Covers four rules at once: the # line is skipped, quotes keep the double space, echo joins its
  // arguments with one space, and quit ends the run with status 0 before the last line.
  f.write("# greeting\necho \"hello  there\" world\nquit\necho never\n");
  f.close();
  Outcome r = RunMerged(kBin + "/quarnsh", {path});
  EXPECT_EQ(r.status, 0) << r.output.toStdString();
  EXPECT_EQ(r.output, "hello  there world\n");

  r = RunMerged(kBin + "/quarnsh", {Box() + "/missing.qsh"});
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(r.output.startsWith("error: cannot open script")) << r.output.toStdString();

  r = RunMerged(kBin + "/quarnsh", {"--size", "12"});
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(r.output.startsWith("error: window size \"12\" is not WIDTHxHEIGHT")) << r.output.toStdString();
}

TEST(QuarnshProgram, CommandsThatNeedAControlSaySo) {
  for (const char* line : {"methods", "call InitEngine", "block get 0 u8", "fill get 0 u8", "sweep",
                           "settings get Units"}) {
    const Outcome r = Quarnsh(QString(line) + "\n");
    EXPECT_EQ(r.status, 1) << line;
    EXPECT_EQ(r.output, "error: no control (use create first) (line 1)\n") << line;
  }
}

TEST(QuarnshProgram, BadClassesGiveClearErrors) {
  // The three cases fail at different stages: a ProgID that cannot be resolved, a well-formed
  // class id with no registration, and text in braces that does not parse as a class id.
  Outcome r = Quarnsh("create NO.SuchThing.1\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.output, "error: unknown ProgID \"NO.SuchThing.1\": 0x800401F3 (CO_E_CLASSSTRING) (line 1)\n");

  r = Quarnsh("create {00000000-1111-2222-3333-444444444444}\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.output,
            "error: class {00000000-1111-2222-3333-444444444444} is not registered: 0x80040154 "
            "(REGDB_E_CLASSNOTREG) (line 1)\n");

  r = Quarnsh("create {not-a-guid}\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.output, "error: \"{not-a-guid}\" is not a class id (line 1)\n");
}

TEST(QuarnshProgram, GarbageInTheClassRegistry) {
  const QString registry = qEnvironmentVariable("QUARN_AUTOMATION_REGISTRY");
  ASSERT_FALSE(registry.isEmpty());
  QFile f(registry);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  // Control bytes, an unclosed section, a line with an empty key and bytes that are not valid
  // UTF-8. The shell has to answer this with one error line and status 1, not with a crash.
  f.write("\x01\x02 this is not a registry [[[\n=\n\xff\xfe");
  f.close();
  const Outcome r = Quarnsh("create\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(r.output.startsWith("error: ")) << r.output.toStdString();
  EXPECT_EQ(r.Lines().size(), 1) << r.output.toStdString();
}

// Tests against the control module.
using QuarnshControl = quarn::test::ControlModuleTest;

TEST_F(QuarnshControl, CreateAndListTheMethods) {
  const Outcome r = Quarnsh("create\nmethods\n");
  ASSERT_EQ(r.status, 0) << r.output.toStdString();
  const QStringList lines = r.Lines();
  // One line for create, 29 for the main interface and 2 for the jog pads' interface. The checked
  // positions also fix the order of the list.
  ASSERT_EQ(lines.size(), 32) << r.output.toStdString();
  EXPECT_EQ(lines[0], "created " + kClsid);
  EXPECT_EQ(lines[1], "1 InitEngine() -> bool");
  EXPECT_EQ(lines[9], "9 AddEmergency(short x, short y, short width, short height) -> bool");
  EXPECT_EQ(lines[11], "11 AddDRO(short x, short y, short width, short height) -> void");
  EXPECT_EQ(lines[12], "12 LoadLayout(string FileName) -> bool");
  EXPECT_EQ(lines[29], "-552 AboutBox() -> void");
  // Then the jog pads' interface, each line led by its name.
  EXPECT_EQ(lines[30], "IQuarnocxPanel 1 AddJogPad(short x, short y, short width, short height) -> bool");
  EXPECT_EQ(lines[31], "IQuarnocxPanel 2 LoadLayoutWithJogPads(string FileName) -> bool");
}

TEST_F(QuarnshControl, CreateByClassIdOrProgIdInAnyCase) {
  // The first create uses a lower-case class id and the second a lower-case ProgID. Both answers
  // show the same upper-case class id.
  const Outcome r = Quarnsh("create {f7348f3d-007d-40f1-9db4-56627c0c991c}\ncreate quarnocx.quarnocxctrl.1\n");
  ASSERT_EQ(r.status, 0) << r.output.toStdString();
  EXPECT_EQ(r.output, "created " + kClsid + "\ncreated " + kClsid + "\n");
}

TEST_F(QuarnshControl, CallByNameAndByDispatchId) {
  // With no widgets, deleting the layout answers false.
  const Outcome r = Quarnsh("create\ncall DeleteLayout\ncall 8\ncall deletelayout\n");
  ASSERT_EQ(r.status, 0) << r.output.toStdString();
  EXPECT_EQ(r.output, "created " + kClsid + "\n= false\n= false\n= false\n");
}

TEST_F(QuarnshControl, CallErrorsStopTheScript) {
  struct Case {
    const char* line;
    const char* error;
  };
  const Case cases[] = {
      {"call NoSuchMethod", "error: unknown method \"NoSuchMethod\": 0x80020006 (DISP_E_UNKNOWNNAME) (line 2)"},
      {"call 99", "error: call 99 failed: 0x80020003 (DISP_E_MEMBERNOTFOUND) (line 2)"},
      {"call AddDRO 1 2", "error: AddDRO takes 4 arguments (short x, short y, short width, short height), 2 given (line 2)"},
      {"call AddDRO 1 2 40000 4", "error: argument 3 (short width): \"40000\" does not fit a short (line 2)"},
      {"call EncoderGetABS one", "error: argument 1 (short Encoder): \"one\" is not an integer (line 2)"},
  };
  for (const Case& c : cases) {
    const Outcome r = Quarnsh(QString("create\n%1\necho after\n").arg(c.line));
    EXPECT_EQ(r.status, 1) << c.line;
    // The exact comparison also proves that "echo after" did not run.
    EXPECT_EQ(r.output, "created " + kClsid + "\n" + c.error + "\n") << c.line;
  }
}

TEST_F(QuarnshControl, BlockAndFillFields) {
  // Values are written as one type and read back as another to show the raw bytes: -5 read as u32
  // is 4294967296 - 5 = 4294967291, and the largest u32 read as i32 is -1. The set commands print
  // nothing. Offset 34048 equals the buffer size, so it is the first byte outside.
  const Outcome r = Quarnsh(
      "create\n"
      "block set 33999 u8 1\n"
      "block get 33999 u8\n"
      "block set 32792 u16 0x378\n"
      "block get 32792 u16\n"
      "block set 33984 i32 -5\n"
      "block get 33984 u32\n"
      "fill set 127996 u32 4294967295\n"
      "fill get 127996 i32\n"
      "block get 34048 u8\n"
      "echo after\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.output, "created " + kClsid +
                          "\n= 1\n= 888\n= 4294967291\n= -1\n"
                          "error: offset 34048 is out of range for u8 (buffer of 34048 bytes) (line 10)\n");
}

TEST_F(QuarnshControl, FieldErrors) {
  // The first offset lies inside the buffer, as 33985 + 4 is 33989, but it is not a multiple of 4.
  // The rest are a value above 255, an offset just past the u32 at 127996, an unknown type and an
  // unknown subcommand.
  for (const char* line : {"block get 33985 u32", "block set 0 u8 256", "fill get 128000 u8", "block get 0 u64",
                           "block peek 0 u8"}) {
    const Outcome r = Quarnsh(QString("create\n%1\n").arg(line));
    EXPECT_EQ(r.status, 1) << line;
    // value(1) gives an empty string when there is no second line, so a missing error fails the
    // check instead of stopping the program.
    EXPECT_TRUE(r.Lines().value(1).startsWith("error: ")) << line << ": " << r.output.toStdString();
  }
}

TEST_F(QuarnshControl, SettingsSetGetUnset) {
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
  EXPECT_FALSE(text.contains("Units")) << text.toStdString();
}

TEST_F(QuarnshControl, AboutBoxIsClosedWhenUnanswered) {
  const Outcome r = Quarnsh("create\ncall AboutBox\ncall -552\n");
  ASSERT_EQ(r.status, 0) << r.output.toStdString();
  // A dialog with no queued answer is closed by the shell and reported on a line of its own. The
  // call still succeeds, so the script goes on. -552 is the dispatch id of the same method.
  EXPECT_EQ(r.output, "created " + kClsid +
                          "\ndialog: About Quarnocx Control (closed)\n= void\n"
                          "dialog: About Quarnocx Control (closed)\n= void\n");
}

TEST_F(QuarnshControl, AboutBoxAnsweredWithOk) {
  const Outcome r = Quarnsh(
      "create\n"
      "answer dialog \"About Quarnocx Control\" press 1\n"
      "call AboutBox\n"
      "messages\n");
  ASSERT_EQ(r.status, 0) << r.output.toStdString();
  EXPECT_EQ(r.output, "created " + kClsid + "\n= void\nmessages: 0\n");
}

TEST_F(QuarnshControl, DialogActionThatFailsStopsTheScript) {
  const Outcome r = Quarnsh(
      "create\n"
      "answer dialog \"About Quarnocx Control\" press 4242\n"
      "call AboutBox\n"
      "echo after\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.output, "created " + kClsid +
                          "\ndialog: About Quarnocx Control (closed)\n"
                          "error: dialog \"About Quarnocx Control\": press 4242: no control 4242 (line 3)\n");
}

TEST_F(QuarnshControl, TimerRunsOnlyInSweepAndWait) {
  // Without a driver the heartbeat stays 0: the eleventh silent sweep of an
  // emergency button forces the emergency state.
  const Outcome r = Quarnsh(
      "create\n"
      "call AddEmergency 10 10 134 38\n"
      "block set 33999 u8 0\n"
      "sweep 10\n"
      "block get 33999 u8\n"
      "sweep\n"
      "block get 33999 u8\n"
      "block set 33999 u8 0\n"
      "echo many commands, no sweep\n"
      "block get 33999 u8\n"
      "block get 33999 u8\n"
      "wait 2000\n"
      "block get 33999 u8\n");
  ASSERT_EQ(r.status, 0) << r.output.toStdString();
  EXPECT_EQ(r.output, "created " + kClsid +
                          "\n= true\n= 0\n= 1\n"
                          "many commands, no sweep\n= 0\n= 0\n= 1\n");
}

TEST_F(QuarnshControl, FileDialogAnswers) {
  const QString saved = Box() + "/saved.lay";
  // Each answer serves one dialog. The first save is cancelled, the second writes the file, and
  // the third finds no answer left, so its dialog is closed and reported. The load then takes a
  // new answer and opens the file written by the second save. arg() fills in both places marked
  // %1.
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
  // The lines are created, the void result of AddDRO, the three save results with one dialog line
  // among them, and the load result.
  ASSERT_EQ(lines.size(), 7) << r.output.toStdString();
  EXPECT_EQ(lines[2], "= false") << "cancelled";
  EXPECT_EQ(lines[3], "= true");
  EXPECT_EQ(lines[4], "dialog: Save As (closed)");
  EXPECT_EQ(lines[5], "= false");
  EXPECT_EQ(lines[6], "= true");
  EXPECT_TRUE(QFileInfo::exists(saved));
}

TEST_F(QuarnshControl, EncoderMethodsAndTheirDialogs) {
  // The memory value is an offset: 1100 - 100 gives the 1000 that EncoderGetABS returns, and
  // method 24 then answers with memory 3. Calibrating with 1000 stores "1000.". With the offset
  // back at 0, a count of 1000 makes 1000 / 1000 = 1 inch, or 25.4 mm, printed with 17 significant
  // digits.
  const Outcome r = Quarnsh(
      "create\n"
      "call EncoderSetMemory 0 3 100\n"
      "call EncoderUseMemory 0 3\n"
      "call EncoderSetABSCount 0 1100\n"
      "call EncoderGetABS 0\n"
      "call 24 0\n"
      "answer dialog \"Set Default Units for Setup\" check 1232 1 press 1\n"
      "call SetupUnits\n"
      "settings get Units\n"
      "answer dialog Dialog set 201 1000 press 1\n"
      "call CalibrateEncoders\n"
      "settings get Enc0Cal\n"
      "call EncoderSetMemory 0 3 0\n"
      "call EncoderSetABSCount 0 1000\n"
      "call EncoderGetABSinches 0\n"
      "call EncoderGetABSmms 0\n"
      "answer dialog Dialog set 202 abc press 1\n"
      "call CalibrateEncoders\n"
      "messages\n");
  ASSERT_EQ(r.status, 0) << r.output.toStdString();
  EXPECT_EQ(r.output, "created " + kClsid +
                          "\n= void\n= void\n= void\n= 1000\n= 3\n"
                          "= void\n= 1\n"
                          "= void\n= 1000.\n"
                          "= void\n= void\n= 1\n= 25.399999999999999\n"
                          // A box without a number: reported at the read and at the
                          // confirmation, and the dialog stays open.
                          "dialog: Dialog (closed)\n= void\n"
                          "message: Please enter a number.\nmessage: Please enter a number.\nmessages: 2\n");
}

// The leading space belongs to the window title and has to match. The inner quotes keep the title
// together as one argument in the script.
const char kSheet[] = "\" Engine Configuration... Ports & Pins\"";

TEST_F(QuarnshControl, ConfigurationSheetClosedUnanswered) {
  const Outcome r = Quarnsh(
      "create\ncall ConfigEngine\nsettings get Configured\nsettings get Port1On\n");
  ASSERT_EQ(r.status, 0) << r.output.toStdString();
  // Closing the sheet still marks the control as configured, but the port settings are not
  // written.
  EXPECT_EQ(r.output, "created " + kClsid +
                          "\ndialog:  Engine Configuration... Ports & Pins (closed)\n= void\n"
                          "= 1\n= (absent)\n");
}

TEST_F(QuarnshControl, ConfigurationSheetAnsweredWithOk) {
  const Outcome r = Quarnsh(QString("create\n"
                                    "answer dialog %1 press 1\n"
                                    "call ConfigEngine\n"
                                    "settings get Port1On\n"
                                    "settings get Port2Address\n"
                                    "settings get XAxisOn\n"
                                    "settings get AAxisOn\n"
                                    "messages\n")
                                .arg(kSheet));
  ASSERT_EQ(r.status, 0) << r.output.toStdString();
  // OK writes the values shown on the pages. With nothing changed by the script, the X axis is on
  // and the A axis is off, which the next test relies on to tell a changed setting from an
  // untouched one.
  EXPECT_EQ(r.output, "created " + kClsid + "\n= void\n= 1\n= 1\n= 1\n= 0\nmessages: 0\n");
}

TEST_F(QuarnshControl, ConfigurationSheetChoicesApplyAndValidation) {
  // Equal port addresses: the message at the choice and again at OK, and
  // the ports page writes nothing. Then a choice applied before Cancel stays.
  const Outcome r = Quarnsh(QString("create\n"
                                    "answer dialog %1 select 1043 0 press 1\n"
                                    "call ConfigEngine\n"
                                    "messages\n"
                                    "settings get Port2Address\n"
                                    "answer dialog %1 check 1084 1 press 0x3021 tab 5 tab 1 press 2\n"
                                    "call ConfigEngine\n"
                                    "settings get AAxisOn\n")
                                .arg(kSheet));
  ASSERT_EQ(r.status, 0) << r.output.toStdString();
  EXPECT_EQ(r.output, "created " + kClsid +
                          "\n= void\n"
                          "message: Please make Port 1 address differant from Port2\n"
                          "message: Please make Port 1 address differant from Port2\n"
                          "messages: 2\n= (absent)\n"
                          "= void\n= 1\n");
}

TEST_F(QuarnshControl, MissingModule) {
  // A registered copy of the module that is gone by the time it is created.
  const QString copy = Box() + "/Gone.so";
  // The copy has to exist while it is registered and be gone before create. That way the class is
  // found in the registry and the failure comes from loading, with a different code from that of
  // an unregistered class.
  ASSERT_TRUE(QFile::copy(module_, copy));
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
  // The arguments go to the engine process, so a test can start an engine that refuses or fails. A
  // missing engine program counts as a skip and not as a failure.
  void StartEngine(const std::vector<std::string>& args = {}) {
    if (!QFileInfo::exists(kBin + "/quarn-engine")) GTEST_SKIP() << "quarn-engine is not built";
    ASSERT_TRUE(engine_.Start(args));
  }
  // Also called in the middle of a test to stop one engine before the next is started in the same
  // member.
  void TearDown() override { engine_.Stop(); }
  quarn::test::EngineProcess engine_;
};

TEST_F(QuarnshEngine, StartBeatStop) {
  StartEngine();
  // Configured is set first so that InitEngine does not open the configuration sheet, which would
  // add a dialog line. The counter at 33984 is zeroed after the start, so a value above 0 must
  // come from beats during the wait.
  const Outcome r = Quarnsh(
      "create\n"
      "settings set Configured 1\n"
      "call InitEngine\n"
      "call StartEngine\n"
      "block set 33984 u32 0\n"
      "wait 300\n"
      "block get 33984 u32\n"
      "call StopEngine\n"
      "messages\n");
  ASSERT_EQ(r.status, 0) << r.output.toStdString();
  const QStringList lines = r.Lines();
  ASSERT_EQ(lines.size(), 6) << r.output.toStdString();
  // The beat count varies from run to run, so the output is compared in parts around it.
  EXPECT_EQ(lines.mid(0, 3), (QStringList{"created " + kClsid, "= true", "= true"}));
  ASSERT_TRUE(lines[3].startsWith("= "));
  // toLongLong() gives 0 for text that is not a number, so a garbled answer fails here too.
  EXPECT_GT(lines[3].mid(2).toLongLong(), 0) << "the engine beats while wait runs the loop";
  EXPECT_EQ(lines.mid(4), (QStringList{"= true", "messages: 0"}));
}

TEST_F(QuarnshEngine, FirstInitOnAFreshStoreShowsTheSheet) {
  StartEngine();
  const Outcome r = Quarnsh(
      "create\n"
      "call InitEngine\n"
      "settings get Configured\n"
      "settings get Port1On\n");
  ASSERT_EQ(r.status, 0) << r.output.toStdString();
  // Without the Configured setting, InitEngine opens the sheet by itself. The shell closes it, and
  // InitEngine still returns true, so a cancelled setup does not block initialization.
  EXPECT_EQ(r.output, "created " + kClsid +
                          "\ndialog:  Engine Configuration... Ports & Pins (closed)\n= true\n= 1\n= (absent)\n");
}

TEST_F(QuarnshEngine, RefusedStartIsSilentFailedStartIsReported) {
  // The same script runs against both engines, and StartEngine returns false each time. Only the
  // messages tell the two cases apart: none for a refusal, one for a failure.
  const QString script =
      "create\n"
      "settings set Configured 1\n"
      "call InitEngine\n"
      "call StartEngine\n"
      "messages\n";
  StartEngine({"--refuse-start"});
  Outcome r = Quarnsh(script);
  ASSERT_EQ(r.status, 0) << r.output.toStdString();
  EXPECT_EQ(r.output, "created " + kClsid + "\n= true\n= false\nmessages: 0\n");
  // The first engine has to be stopped here because engine_ holds one process, and the second run
  // needs different arguments.
  TearDown();

  StartEngine({"--fail", "0x222000"});
  r = Quarnsh(script);
  ASSERT_EQ(r.status, 0) << r.output.toStdString();
  EXPECT_EQ(r.output, "created " + kClsid + "\n= true\n= false\nmessage: Error Starting Timer\nmessages: 1\n");
}

}  // namespace
