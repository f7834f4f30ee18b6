// The form driven in-process, as an operator would drive it, with the real
// control module from the class registry and quarn-engine as a child; and
// the program driven by its host script. Every call the form makes goes
// through a recorder, so a call that must not happen is seen not happening.
#include <algorithm>
#include <csignal>
#include <cstring>
#include <memory>
#include <vector>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <QTimer>

#include "control/host_access.h"
#include "engine/engine_block.h"
#include "hosts/formbench/form1.h"
#include "hosts/formbench/twips.h"
#include "hosts/shared/quarnocx.h"
#include "platform/automation/com_object.h"
#include "platform/automation/com_ptr.h"
#include "platform/ui/control_id.h"
#include "platform/ui/prompt.h"
#include "tests/support/engine_process.h"
#include "tests/support/programs.h"

namespace quarn::formbench {
namespace {

using namespace automation;

// QStringLiteral needs a string literal, so the build must define QUARN_SOURCE_DIR with its
// quotes.
inline const QString kSource = QStringLiteral(QUARN_SOURCE_DIR);
// The variable is read anew on each call and gives an empty string when unset, so SetUp rejects an
// empty Box() before a path is built from it.
QString Box() { return qEnvironmentVariable("QUARN_TEST_BOX"); }

// One Invoke as it arrived, its arguments in the order in which the form passed them.
struct Call {
  DISPID id;
  std::vector<Variant> args;
};

// Passes each call on to the form's control and remembers it.
class Recorder final : public ComObject<IDispatch> {
 public:
  // The control is held by reference and belongs to the form, so a Recorder may pass calls on only
  // while that form lives.
  explicit Recorder(hosts::CQuarnocx& control) : control_(control) {}
  std::vector<Call> calls;
  std::vector<DISPID> Ids() const {
    std::vector<DISPID> ids;
    for (const Call& c : calls) ids.push_back(c.id);
    return ids;
  }

  // The recorder offers no type information and resolves no names, so it serves only a caller that
  // already knows the dispatch ids.
  const InterfaceInfo* GetTypeInfo() override { return nullptr; }
  HRESULT GetIDsOfNames(std::span<const std::string>, std::span<DISPID>) override { return E_NOTIMPL; }
  // The call is stored before it is passed on, so one that fails is still seen. With no engine,
  // for instance, InitEngine fails and kInit is in the list all the same.
  HRESULT Invoke(DISPID id, uint16_t flags, DispParams& params, Variant* result, uint32_t* argErr) override {
    calls.push_back({id, params.args});
    // The real dispatch is fetched for each call rather than kept. Without one the caller gets
    // E_FAIL, and the call stays recorded.
    IDispatch* real = control_.Dispatch();
    return real ? real->Invoke(id, flags, params, result, argErr) : E_FAIL;
  }

 private:
  hosts::CQuarnocx& control_;
};

// Message boxes recorded and answered with OK; modal dialogs (the first-time
// configuration sheet) answered with their OK button.
class Answers final : public ui::PromptHandler {
 public:
  // The handler is installed for exactly the lifetime of this object, so anything that may still
  // raise a prompt has to be destroyed before it.
  Answers() { ui::SetPromptHandler(this); }
  ~Answers() override { ui::SetPromptHandler(nullptr); }
  struct Shown {
    QString text, caption;
    int buttons;
    friend bool operator==(const Shown&, const Shown&) = default;
  };
  std::vector<Shown> messages;
  // The answer is IDOK whatever buttons were asked for, so a box with OK and Cancel is accepted
  // too. Tests that care compare the recorded buttons.
  int Message(const QString& text, const QString& caption, int buttons) override {
    messages.push_back({text, caption, buttons});
    return ui::IDOK;
  }
  // No file is chosen, which lets a click on LoadLayout return without an operator.
  std::optional<QString> File(const ui::FileDialogRequest&) override { return std::nullopt; }
  // exec() blocks until the dialog closes, so the answer has to be queued first. The zero timer
  // then fires inside the dialog's own event loop.
  int Modal(QDialog& dialog) override {
    // The pointer turns null if the dialog is deleted, which the lambda checks on entry and again
    // after the click.
    QPointer<QDialog> guard(&dialog);
    QTimer::singleShot(0, &dialog, [guard] {
      if (!guard) return;
      if (auto* ok = ui::FindControl<QAbstractButton>(guard.data(), 1)) ok->click();
      // A dialog that stays open after its OK button, or has no such button, is rejected here.
      // Otherwise exec() would not return and the test would hang.
      if (guard && guard->isVisible()) guard->reject();
    });
    const int result = dialog.exec();
    // Qt's Rejected is 0, which is not the value of IDCANCEL, so it is translated. Other results
    // go back unchanged.
    return result == QDialog::Rejected ? ui::IDCANCEL : result;
  }
};

// Reads a 16-bit or a 32-bit integer as one type. This hides which of the two it was, so a test
// that cares compares Type() separately.
int32_t Long(const Variant& v) { return v.Type() == VT_I2 ? v.AsI2() : v.AsI4(); }

// The ids are written out as numbers, so a form that calls a method under another id fails the
// comparisons below.
constexpr DISPID kInit = 1, kConfig = 2, kStart = 3, kStop = 4, kSave = 7, kDelete = 8, kAddEmergency = 9, kAddDro = 11,
                 kLoad = 12, kSetAbs = 15;

// Each test runs with Box()/run as its working directory, which is where the form finds
// default.lay. The recorder sits between the form and its control, while the engine runs as a
// separate process whose log shows what reached it.
class FormbenchForm : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp keeps the test body from running, so nothing is written to a path
    // that starts at an empty box.
    ASSERT_FALSE(Box().isEmpty()) << "run through tests/isolated.sh";
    ASSERT_TRUE(test::RegisterModule());
    dir_ = Box() + "/run";
    ASSERT_TRUE(QDir().mkpath(dir_));
    ASSERT_TRUE(QDir::setCurrent(dir_));
  }
  void TearDown() override {
    // The form goes first, while the recorder, the engine and the prompt handler it may still use
    // exist.
    form_.reset();
    QDir::setCurrent(Box());
  }

  // The log lies beside the run directory, not in it, and is read back by the tests to see which
  // requests reached the engine.
  std::string EngineLog() const { return Box().toStdString() + "/engine.log"; }
  ::testing::AssertionResult StartEngine(const std::vector<std::string>& options = {}) {
    return engine_.StartLogged(EngineLog(), options);
  }

  // Builds, initialises and shows a form whose calls are recorded. It uses EXPECT because gtest's
  // ASSERT macros cannot be used in a function that returns a value.
  Form1& Open() {
    // The new form is built before the assignment destroys an old one, so tests that open a second
    // form reset form_ first.
    form_ = std::make_unique<Form1>();
    recorder_ = MakeComObject<Recorder>(form_->Control());
    // The recorder must be in place before Initialise, which may already call LoadLayout. Set
    // later, it would miss that call.
    form_->Control().SetCaller(ComPtr<IDispatch>(recorder_.Get()));
    EXPECT_TRUE(form_->Initialise()) << std::hex << form_->CreateResult();
    form_->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(form_.get()));
    return *form_;
  }

  // Only direct children are searched, so a button nested in another widget is not taken by
  // mistake. The ASSERT leaves Click alone; the calling test goes on with a failure noted.
  void Click(const char* name) {
    auto* button = form_->findChild<QPushButton*>(QString::fromLatin1(name), Qt::FindDirectChildrenOnly);
    ASSERT_NE(button, nullptr) << name;
    QTest::mouseClick(button, Qt::LeftButton);
  }

  // What the control placed on the form: every direct child but the buttons and the control.
  std::vector<QWidget*> Widgets() {
    // The order is that of the form's child list, so the widget added last is at the back. The
    // button test relies on this.
    std::vector<QWidget*> out;
    for (QWidget* w : form_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
      if (!qobject_cast<QPushButton*>(w) && w != &form_->Control()) out.push_back(w);
    return out;
  }

  engine::EngineBlock Block() {
    // This goes to the real control and past the recorder, so looking at the engine's data adds
    // nothing to the recorded calls. If the interface is not offered, the block is built on a null
    // pointer.
    ComPtr<control::IQuarnocxHostAccess> access =
        ComPtr<IUnknown>(form_->Control().Control()).As<control::IQuarnocxHostAccess>();
    return engine::EngineBlock(access ? access->EngineBlockData() : nullptr);
  }

  // Members are destroyed in reverse order, so the handler declared first outlives the form and
  // the engine.
  Answers answers_;
  test::EngineProcess engine_;
  QString dir_;
  std::unique_ptr<Form1> form_;
  ComPtr<Recorder> recorder_;
};

TEST_F(FormbenchForm, LoadsDefaultLayOnlyWhenItIsThere) {
  struct Row {
    const char* what;
    bool file;
    std::vector<DISPID> calls;
  };
  const Row rows[] = {
      {"no default.lay: LoadLayout is not called at all", false, {}},
      {"default.lay there: loaded once", true, {kLoad}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // QFile::copy does not overwrite an existing file, so one left behind would make the copy
    // below fail.
    QFile::remove(dir_ + "/default.lay");
    if (row.file) {
      ASSERT_TRUE(QFile::copy(kSource + "/examples/default.lay", dir_ + "/default.lay"));
    }
    Open();
    EXPECT_EQ(recorder_->Ids(), row.calls);
    // Widgets appear exactly when the file was there, so the recorded load is also shown to have
    // had an effect.
    EXPECT_EQ(Widgets().empty(), !row.file);
    EXPECT_FALSE(form_->EngineStarted());
    form_.reset();
  }
  // A directory of that name is no layout file.
  QFile::remove(dir_ + "/default.lay");
  // mkdir needs the name to be free, hence the removal just before it. The form's check must tell
  // a file from a folder, as a mere test for existence would lead to a load here.
  ASSERT_TRUE(QDir(dir_).mkdir("default.lay"));
  Open();
  EXPECT_TRUE(recorder_->calls.empty());
}

TEST_F(FormbenchForm, ASecondStartEngineClickCallsNothing) {
  ASSERT_TRUE(StartEngine());
  Open();
  Click("StartEngine");
  ASSERT_TRUE(form_->EngineStarted());
  Click("StartEngine");
  // Both clicks together leave one kInit and one kStart. A second click that got through would
  // append to this list.
  EXPECT_EQ(recorder_->Ids(), (std::vector<DISPID>{kInit, kStart}));
  const std::vector<std::string> codes = test::LoggedCodes(EngineLog());
  // 0x222000 is the start request. Counting it in the log checks the engine's side as well as the
  // form's calls.
  EXPECT_EQ(std::count(codes.begin(), codes.end(), "0x222000"), 1);
  // Only the first-time sheet's pin-plan check, on a store with no pins yet.
  ASSERT_EQ(answers_.messages.size(), 1u);
  EXPECT_EQ(answers_.messages[0].buttons, ui::MB_OKCANCEL);
  EXPECT_TRUE(answers_.messages[0].text.startsWith("X Axis Step: port 0 does not exist (1 or 2)"));
}

TEST_F(FormbenchForm, AFailedEngineCallShowsItsMessageAndTheNextClickStartsOver) {
  struct Row {
    const char* what;
    std::vector<std::string> engineOptions;  // empty name: no engine at all
    bool engine;
    const char* message;
    std::vector<DISPID> oneClick;
  };
  const Row rows[] = {
      {"no engine: InitEngine fails", {}, false, "Unable to initialise Quarn engine", {kInit}},
      {"the start refused", {"--refuse-start"}, true, "Unable to start Quarn engine", {kInit, kStart}},
      {"the start request failing", {"--fail", "0x222000"}, true, "Unable to start Quarn engine", {kInit, kStart}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // The engine of the previous row has other options, and the row without an engine must find
    // none running.
    engine_.Stop();
    if (row.engine) {
      ASSERT_TRUE(StartEngine(row.engineOptions));
    }
    // Open() and the click may both add messages, so those of the previous row are dropped before
    // the last one is examined.
    answers_.messages.clear();
    Open();
    Click("StartEngine");
    EXPECT_FALSE(form_->EngineStarted());
    // The form's own message comes last (a failed start call has the control's before it).
    ASSERT_FALSE(answers_.messages.empty());
    EXPECT_EQ(answers_.messages.back(), (Answers::Shown{row.message, "formbench", ui::MB_OK}));
    // A failed InitEngine ends the sequence before StartEngine is tried, while a failed start
    // comes after a good init.
    EXPECT_EQ(recorder_->Ids(), row.oneClick);
    // Engine started stayed false: the next click begins again with InitEngine.
    Click("StartEngine");
    // The whole sequence is expected twice over: {kInit, kStart} becomes {kInit, kStart, kInit,
    // kStart}.
    std::vector<DISPID> twice = row.oneClick;
    twice.insert(twice.end(), row.oneClick.begin(), row.oneClick.end());
    EXPECT_EQ(recorder_->Ids(), twice);
    form_.reset();
  }
}

TEST_F(FormbenchForm, UnloadingStopsTheEngineOnlyAfterAStart) {
  ASSERT_TRUE(StartEngine());
  Open();
  // close() takes the unload path an operator would take. Only afterwards is the object destroyed,
  // so the recorded calls belong to the closing.
  form_->close();
  EXPECT_TRUE(recorder_->calls.empty()) << "closed before any start: no control method";
  form_.reset();

  Open();
  Click("StartEngine");
  ASSERT_TRUE(form_->EngineStarted());
  form_->close();
  EXPECT_EQ(recorder_->Ids(), (std::vector<DISPID>{kInit, kStart, kStop}));
  const std::vector<std::string> codes = test::LoggedCodes(EngineLog());
  ASSERT_FALSE(codes.empty());
  // 0x222004 is the stop request, and being last in the log it shows that nothing was sent to the
  // engine after it.
  EXPECT_EQ(codes.back(), "0x222004");
}

TEST_F(FormbenchForm, EachButtonCallsItsMethodWithItsArguments) {
  ASSERT_TRUE(StartEngine());
  Open();
  struct Row {
    const char* button;
    DISPID id;
    std::vector<Variant> args;
  };
  // The argument types are part of what is checked. Positions and sizes fit 16 bits, but 199000 is
  // above 32767 and has to travel as a 32-bit integer.
  const Row rows[] = {
      {"AddDRO", kAddDro, {Variant::I2(10), Variant::I2(30), Variant::I2(100), Variant::I2(70)}},
      {"AddEmergency", kAddEmergency, {Variant::I2(10), Variant::I2(110), Variant::I2(100), Variant::I2(50)}},
      {"Enc0_199", kSetAbs, {Variant::I2(0), Variant::I4(199000)}},
      {"Enc1_199", kSetAbs, {Variant::I2(1), Variant::I4(199000)}},
      {"ConfigEngine", kConfig, {}},
      {"SaveLayout", kSave, {}},
      {"DeleteLayout", kDelete, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.button);
    // The form stays open across the rows, so the list is emptied to leave just the call of this
    // click.
    recorder_->calls.clear();
    Click(row.button);
    ASSERT_EQ(recorder_->calls.size(), 1u);
    EXPECT_EQ(recorder_->calls[0].id, row.id);
    ASSERT_EQ(recorder_->calls[0].args.size(), row.args.size());
    for (size_t i = 0; i < row.args.size(); ++i) {
      // Long() treats both integer widths alike, so the type needs its own comparison.
      EXPECT_EQ(recorder_->calls[0].args[i].Type(), row.args[i].Type()) << i;
      EXPECT_EQ(Long(recorder_->calls[0].args[i]), Long(row.args[i])) << i;
    }
    if (row.id == kSetAbs) {
      // The count is read back from the engine's data under the encoder number that was passed, so
      // a value written to the other encoder is noticed.
      EXPECT_EQ(Block().EncoderAbs(Long(row.args[0])), 199000) << "the raw count, on its encoder";
    }
    if (row.id == kAddDro || row.id == kAddEmergency) {
      ASSERT_FALSE(Widgets().empty());
      // The newest child is at the back of the list, so this is the widget the click has just
      // placed. Its arguments are left, top, width and height in pixels.
      const QRect placed = Widgets().back()->geometry();
      EXPECT_EQ(placed, QRect(Long(row.args[0]), Long(row.args[1]), Long(row.args[2]), Long(row.args[3])));
    }
  }
}

TEST_F(FormbenchForm, LoadLayoutAsksTheControlForADialog) {
  Open();
  Click("LoadLayout");
  ASSERT_EQ(recorder_->calls.size(), 1u);
  EXPECT_EQ(recorder_->calls[0].id, kLoad);
  ASSERT_EQ(recorder_->calls[0].args.size(), 1u);
  // VT_BYREF means the form passes its string variable and not just a value, so the callee can
  // write through it.
  EXPECT_EQ(recorder_->calls[0].args[0].Type(), VT_BSTR | VT_BYREF);
}

TEST_F(FormbenchForm, TheFormIsItsTwipsGeometryInPixelsWithEveryCaptionWhole) {
  const QFont defaultFont = QApplication::font();
  QFont large = defaultFont;
  large.setPointSizeF(defaultFont.pointSizeF() * 1.6);
  // The larger font makes captions that may no longer fit their twips size, which exercises the
  // growing of buttons and form.
  for (const QFont& font : {defaultFont, large}) {
    SCOPED_TRACE(font.toString().toStdString());
    // The font is set before the form is made, so the sizes are worked out with it.
    QApplication::setFont(font);
    Form1& form = Open();
    const double dpiX = form.logicalDpiX(), dpiY = form.logicalDpiY();
    // In the form's declared order.
    const char* names[] = {"DeleteLayout", "SaveLayout", "Enc1_199",     "ConfigEngine", "StartEngine",
                           "Enc0_199",     "LoadLayout", "AddEmergency", "AddDRO"};
    const auto buttons = form.findChildren<QPushButton*>(Qt::FindDirectChildrenOnly);
    // The loop below indexes nine buttons, so a different count has to end the test here.
    ASSERT_EQ(buttons.size(), 9);
    for (int i = 0; i < 9; ++i) {
      SCOPED_TRACE(names[i]);
      QPushButton& b = *buttons[i];
      EXPECT_EQ(b.objectName(), names[i]);
      const QRect twips = TwipsToPixels(b.property("twips").toRect(), dpiX, dpiY);
      // Growth may move only the right and bottom edges: the corner must match exactly, the size
      // is a lower bound.
      EXPECT_EQ(b.geometry().topLeft(), twips.topLeft());
      EXPECT_GE(b.width(), twips.width());
      EXPECT_GE(b.height(), twips.height());
      // Where the style draws the caption, and clips it.
      QStyleOptionButton option;
      option.initFrom(&b);
      // A style may reserve room for the default frame, so without this flag the contents
      // rectangle could differ from the one used for painting.
      if (b.autoDefault() || b.isDefault()) option.features |= QStyleOptionButton::AutoDefaultButton;
      const QRect contents = b.style()->subElementRect(QStyle::SE_PushButtonContents, &option, &b);
      // TextShowMnemonic measures the caption as drawn, without counting an ampersand that marks a
      // shortcut.
      const QSize text = b.fontMetrics().size(Qt::TextShowMnemonic, b.text());
      EXPECT_GE(contents.width(), text.width()) << b.text().toStdString();
      EXPECT_GE(contents.height(), text.height()) << b.text().toStdString();
    }
    EXPECT_EQ(form.windowTitle(), "OCX test");
    // Its twips size, grown only as far as the buttons need.
    const QSize outer = TwipsToPixels(QRect(0, 0, 7935, 5715), dpiX, dpiY).size();
    // Uniting with a null rectangle yields the other one, so the empty start adds no false point
    // at the origin.
    QRect placed;
    for (QPushButton* b : buttons) placed |= b->geometry();
    // The twips size is that of the whole window, while the buttons are placed in the client area,
    // so the frame's share is needed to compare the two.
    const QSize frame = form.frameGeometry().size() - form.size();
    // QRect::right() is the last pixel inside, hence the + 1: a button at 88 that is 89 wide has
    // right() 176 and needs a width of 177. expandedTo takes the larger value in each direction.
    EXPECT_EQ(form.frameGeometry().size(), outer.expandedTo(QSize(placed.right() + 1, placed.bottom() + 1) + frame));
    EXPECT_TRUE(form.rect().contains(placed)) << "no caption cut at the form's edge";
    // These positions hold only at 15 twips a pixel, for example 5280 / 15 = 352, so other
    // resolutions skip them.
    if (dpiX == 96 && dpiY == 96) {
      EXPECT_EQ(form.findChild<QPushButton*>("StartEngine")->pos(), QPoint(8, 352));
      EXPECT_EQ(form.findChild<QPushButton*>("Enc1_199")->pos(), QPoint(456, 0));
    }
    form_.reset();
  }
  // The application font is shared by the whole process, so tests that follow would otherwise run
  // with the large one.
  QApplication::setFont(defaultFont);
}

// The program as a process, driven by the host script panelbench also reads.
class FormbenchProgram : public FormbenchForm {
 protected:
  // Writes the script into the box, runs the program in the run directory with the script named in
  // its environment, and returns its status and output.
  test::RunResult Formbench(const QString& script) {
    const QString path = Box() + "/form.script";
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(script.toUtf8());
    // Closing flushes the text to disk, which must happen before the other process reads it.
    f.close();
    test::RunOptions options;
    options.dir = dir_;
    options.env = {{"QUARN_DEMO_SCRIPT", path}};
    return test::RunProgram(test::kBin + "/formbench", {}, options);
  }
};

TEST_F(FormbenchProgram, AScriptClicksButtonsByNameAndQuitUnloadsTheForm) {
  ASSERT_TRUE(StartEngine());
  const test::RunResult r = Formbench(
      "answer\n"
      "click StartEngine\n"
      "click StartEngine\n"
      "click Enc0_199\n"
      "click NoSuchButton\n"
      "quit\n");
  // A click on an unknown button is reported on the output but does not fail the run: the script
  // goes on to quit and the status is 0.
  EXPECT_EQ(r.status, 0) << r.err.toStdString();
  EXPECT_TRUE(r.out.contains("demo: no button NoSuchButton")) << r.out.toStdString();
  // One start, and the stop of the unloaded form.
  const std::vector<std::string> codes = test::LoggedCodes(EngineLog());
  EXPECT_EQ(std::count(codes.begin(), codes.end(), "0x222000"), 1);
  ASSERT_FALSE(codes.empty());
  EXPECT_EQ(codes.back(), "0x222004");
}

// Killed or interrupted: the form is unloaded as by its close box, so the
// engine it started is stopped and the program ends normally.
TEST_F(FormbenchProgram, SigtermAndSigintUnloadTheForm) {
  ASSERT_TRUE(StartEngine());
  const QString path = Box() + "/held.script";
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  // The word started is printed after the click, so the signal is not sent before the script has
  // got past it. The long wait keeps the program alive until then.
  f.write("answer\nclick StartEngine\necho started\nwait 600000\n");
  f.close();
  for (const int signal : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(signal);
    // One engine and one log serve both signals, so the second pass already finds the stop of the
    // first. Counting before and after isolates the stop of this run.
    const std::vector<std::string> before = test::LoggedCodes(EngineLog());
    test::RunOptions options;
    options.dir = dir_;
    options.env = {{"QUARN_DEMO_SCRIPT", path}};
    const test::RunResult r = test::RunProgramUntilSignalled(test::kBin + "/formbench", options, "started", signal);
    // A process killed by the signal itself would not end with status 0, so this shows that the
    // signal was handled.
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    const std::vector<std::string> codes = test::LoggedCodes(EngineLog());
    EXPECT_EQ(std::count(codes.begin(), codes.end(), "0x222004"),
              std::count(before.begin(), before.end(), "0x222004") + 1)
        << "the engine stopped";
  }
}

TEST_F(FormbenchProgram, ABadScriptIsRefusedBeforeTheForm) {
  const test::RunResult r = Formbench("click StartEngine\nclick 0\n");
  EXPECT_EQ(r.status, 2);
  EXPECT_TRUE(r.err.contains("formbench: demo script")) << r.err.toStdString();
  EXPECT_TRUE(r.err.contains("line 2: click: \"0\" is not a control id")) << r.err.toStdString();

  // A script that cannot be read, missing or a folder, is refused alike.
  for (const QString& path : {Box() + "/no-such.script", Box()}) {
    test::RunOptions options;
    options.dir = dir_;
    options.env = {{"QUARN_DEMO_SCRIPT", path}};
    const test::RunResult missing = test::RunProgram(test::kBin + "/formbench", {}, options);
    EXPECT_EQ(missing.status, 2) << path.toStdString();
    // The message quotes the path as given. Box() is itself a folder, which makes it the second
    // case.
    EXPECT_TRUE(missing.err.contains("formbench: cannot read the demo script \"" + path + "\""))
        << missing.err.toStdString();
  }
}

}  // namespace
}  // namespace quarn::formbench
