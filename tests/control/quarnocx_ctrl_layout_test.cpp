// Placing widgets on the host's window and moving whole arrangements to and
// from layout files, through the control's own methods.
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <functional>
#include <thread>

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QTest>
#include <QWidget>

#include "control/module_settings.h"
#include "control/quarnocx_ids.h"
#include "control/quarnocx_module.h"
#include "engine/engine_block.h"
#include "platform/ui/control_id.h"
#include "tests/control/test_support.h"
#include "tests/support/files.h"
#include "tests/support/sandbox.h"
#include "tests/support/wait_for.h"
#include "widgets/emerg_button.h"
#include "widgets/led_display.h"
#include "widgets/vari_jog_display.h"

namespace quarn::control {
namespace {

using testing::FakeSite;
using Kind = widgets::PanelWidget::Kind;

// Answers file dialogs from a queue and records everything asked.
class Prompts : public ui::PromptHandler {
 public:
  // The handler is registered for the object's lifetime, and leaving scope sets it back to none. A
  // test therefore creates it before the first call that may show a message.
  Prompts() { ui::SetPromptHandler(this); }
  ~Prompts() override { ui::SetPromptHandler(nullptr); }
  int Message(const QString& text, const QString& caption, int) override {
    messages.push_back(text);
    captions.push_back(caption);
    return ui::IDOK;
  }
  // Answers are used up from the front. A queued nullopt cancels one dialog, and an empty queue
  // cancels every later one, so a test that queues nothing still gets an answer at once.
  std::optional<QString> File(const ui::FileDialogRequest& r) override {
    requests.push_back(r);
    if (answers.empty()) return std::nullopt;
    auto a = answers.front();
    answers.erase(answers.begin());
    return a;
  }
  int Modal(QDialog&) override { return ui::IDCANCEL; }
  std::vector<QString> messages;
  std::vector<QString> captions;
  std::vector<ui::FileDialogRequest> requests;
  std::vector<std::optional<QString>> answers;
};

QString Box(const char* name) { return QDir(QString::fromStdString(quarn::test::Box())).filePath(name); }

// A failed ASSERT ends this helper alone, not the test that called it. The file is opened without
// text mode, so line endings reach the disk as given.
void WriteFile(const QString& path, const QByteArray& bytes) {
  ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(bytes);
}

using test::ReadFile;

// A left press where the widget opens its sizer: the DRO anywhere, the
// button in the margin outside its active area.
void PressForSizer(QWidget* w) {
  const QPoint at(3, 3);
  QMouseEvent e(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  // sendEvent delivers the press before it returns, so a caller can look at the sizer on its next
  // line.
  QApplication::sendEvent(w, &e);
}

// Counts the control's CloseSizer calls; a jog pad by default, since no
// automation method places one.
class StandIn final : public widgets::PanelWidget {
 public:
  explicit StandIn(Kind kind = Kind::Jog) : kind_(kind) {}
  Kind kind() const override { return kind_; }
  void Refresh() override {}
  void CloseSizer() override { ++sizerClosed; }
  int sizerClosed = 0;

 private:
  Kind kind_;
};

// The application must exist before the host window.
struct WithApp {
  // Placed has this as its base, and a base is built before any member. That puts the application
  // ahead of the `host` widget, which Qt requires.
  WithApp() { testing::App(); }
};

// The setting most tests use: a control with a host window and a queue of answers. The host is
// declared first because the site takes its address, and the prompts come last.
struct Placed : WithApp {
  Placed() : ctrl(testing::NewControl()), site(&host, /*inPlace=*/false) {
    host.resize(800, 600);
    ctrl.As<automation::IOleObject>()->SetClientSite(&site);
  }
  // The site is declared after the control and so is destroyed before it. Closing here, in the
  // destructor's body, happens while the site, the host and the prompt handler all still exist.
  ~Placed() { ctrl.As<automation::IOleObject>()->Close(); }
  // Walks the list from the head, so `i` counts from 0 in the order of placing. It checks no
  // bounds: `i` must be below the widget count. Positions shift when a widget is removed.
  widgets::PanelWidget* At(int i) {
    auto pos = ctrl->Widgets().HeadPosition();
    for (int k = 0; k < i; ++k) ctrl->Widgets().GetNext(pos);
    return WidgetList::At(pos);
  }
  bool Load(const QString& path) { return ctrl->LoadLayout(path.toStdU16String()); }

  QWidget host;
  automation::ComPtr<CQuarnocxCtrl> ctrl;
  FakeSite site;
  Prompts prompts;
};

QRect WindowRect(const QWidget* w) { return w->geometry(); }

TEST(Placement, DroRectangleAndControlIds) {
  Placed p;
  ASSERT_TRUE(p.ctrl->AddDRO(10, 20, 200, 40));
  ASSERT_TRUE(p.ctrl->AddEmergency(10, 70, 128, 40));
  ASSERT_TRUE(p.ctrl->AddDRO(-5, 0, 100, 30));
  EXPECT_EQ(WindowRect(p.At(0)), QRect(QPoint(10, 20), QSize(200, 40)));
  EXPECT_EQ(p.At(0)->parentWidget(), &p.host);
  EXPECT_EQ(ui::ControlId(p.At(0)), 1024);
  EXPECT_EQ(ui::ControlId(p.At(1)), 1) << "every emergency button has id 1";
  // The id comes from the place in the list and not from the number of DROs: this is the second
  // DRO but the third widget, hence 1024 + 2.
  EXPECT_EQ(ui::ControlId(p.At(2)), 1026);
  EXPECT_EQ(p.At(2)->geometry().left(), -5) << "placed partly outside the host's client area";
  EXPECT_TRUE(p.prompts.messages.empty());
}

TEST(Placement, WithoutHostWindowTheFailureIsShown) {
  auto ctrl = testing::NewControl();
  Prompts prompts;
  EXPECT_FALSE(ctrl->AddDRO(0, 0, 10, 10));
  EXPECT_FALSE(ctrl->AddEmergency(0, 0, 10, 10));
  EXPECT_EQ(prompts.messages, (std::vector<QString>{"DRO creation Failed", "Emergency Button Creation Failed"}));
  EXPECT_TRUE(ctrl->Widgets().IsEmpty());
  EXPECT_TRUE(ctrl->SweepTimerActive()) << "AddEmergency starts the sweep before it places";
}

// The platform's default caption is the host program's name, not the module's.
TEST(Placement, EveryMessageOfTheControlHasTheHostProgramsCaption) {
  auto ctrl = testing::NewControl();
  Prompts prompts;
  const QString before = QGuiApplication::applicationDisplayName();
  QGuiApplication::setApplicationDisplayName(QStringLiteral("Host Program"));
  // If both names were the same, the captions below could not tell which one was used.
  ASSERT_NE(QuarnocxModule::Instance().Application(), "Host Program");
  ctrl->AddDRO(0, 0, 10, 10);  // no host window
  ctrl->AddEmergency(0, 0, 10, 10);
  ctrl->StartEngine();  // no driver
  // The display name belongs to the whole process, so it is put back before the assertion that
  // could end the test early.
  QGuiApplication::setApplicationDisplayName(before);
  ASSERT_EQ(prompts.messages,
            (std::vector<QString>{"DRO creation Failed", "Emergency Button Creation Failed", "Error Starting Timer"}));
  EXPECT_EQ(prompts.captions, (std::vector<QString>(3, QStringLiteral("Host Program"))));
}

TEST(Placement, TheWidgetCapRefusesFurtherPlacementsAndEndsALoad) {
  Placed p;
  for (size_t i = 0; i < CQuarnocxCtrl::kMaxWidgets; ++i) ASSERT_TRUE(p.ctrl->AddDRO(0, 0, 10, 10)) << i;
  EXPECT_FALSE(p.ctrl->AddDRO(0, 0, 10, 10));
  EXPECT_FALSE(p.ctrl->AddEmergency(0, 0, 10, 10));
  EXPECT_EQ(p.prompts.messages, (std::vector<QString>{"DRO creation Failed", "Emergency Button Creation Failed"}));
  EXPECT_EQ(p.ctrl->Widgets().Count(), CQuarnocxCtrl::kMaxWidgets);

  // A layout of the cap loads whole; one record more fails the load with one message.
  QByteArray file;
  // A DRO record is a header and eight numbers, one to a line: left, right, top, bottom, source,
  // mode, incremental and lock. The edges are stored, not the size, so this one is 10 wide and 10
  // high.
  for (size_t i = 0; i < CQuarnocxCtrl::kMaxWidgets; ++i) file += "DRO#0 \n0\n10\n0\n10\n0\n1\n0\n0\n";
  WriteFile(Box("cap.lay"), file);
  // The button's record is the one past the cap. The DRO header after it tests that the load has
  // stopped, since a further attempt would add a "DRO creation Failed" message.
  WriteFile(Box("past-cap.lay"), file + "EMG#0 \n0\n10\n0\n10\n0\n0\n0\n0\nDRO#1 \n");
  p.prompts.messages.clear();
  // The list is already full here, so this succeeds only because a load deletes the old widgets
  // before it places new ones.
  EXPECT_TRUE(p.Load(Box("cap.lay")));
  EXPECT_EQ(p.ctrl->Widgets().Count(), CQuarnocxCtrl::kMaxWidgets);
  EXPECT_FALSE(p.Load(Box("past-cap.lay")));
  // The widgets read before the record that failed stay in place, although the load as a whole
  // gives false.
  EXPECT_EQ(p.ctrl->Widgets().Count(), CQuarnocxCtrl::kMaxWidgets);
  EXPECT_EQ(p.prompts.messages, (std::vector<QString>{"Emergency Button Creation Failed"}));
}

TEST(Placement, OnlyADroOrJogPadAtTheEndGivesUpItsSizer) {
  Placed p;
  ASSERT_TRUE(p.ctrl->AddDRO(0, 0, 100, 30));
  auto* first = static_cast<widgets::LedDisplay*>(p.At(0));
  PressForSizer(first);
  ASSERT_NE(first->Sizer(), nullptr);
  ASSERT_TRUE(p.ctrl->AddEmergency(0, 40, 134, 38));
  EXPECT_EQ(first->Sizer(), nullptr) << "the DRO at the end closes its sizer";

  // Neither a button at the end nor a DRO before it gives one up.
  PressForSizer(first);
  auto* button = static_cast<widgets::EmergButton*>(p.At(1));
  PressForSizer(button);
  ASSERT_NE(first->Sizer(), nullptr);
  ASSERT_NE(button->Sizer(), nullptr);
  ASSERT_TRUE(p.ctrl->AddDRO(0, 100, 100, 30));
  // The last widget when this DRO was added was the button, which keeps its sizer. The DRO further
  // up was not asked, so it keeps its own too.
  EXPECT_NE(button->Sizer(), nullptr) << "a button's sizer is left";
  EXPECT_NE(first->Sizer(), nullptr) << "only the last widget is asked";

  auto* jog = new StandIn;
  jog->setParent(&p.host);
  p.ctrl->AppendWidget(jog);
  ASSERT_TRUE(p.ctrl->AddEmergency(0, 150, 134, 38));
  EXPECT_EQ(jog->sizerClosed, 1) << "a jog pad at the end closes its sizer";
  ASSERT_TRUE(p.ctrl->AddDRO(0, 200, 100, 30));
  // The button placed in between is now the last widget, so the pad is not asked again and its
  // count stays at 1.
  EXPECT_EQ(jog->sizerClosed, 1);

  // The control itself leaves a button alone, not only the button's own code.
  auto* emergency = new StandIn(Kind::Emergency);
  emergency->setParent(&p.host);
  p.ctrl->AppendWidget(emergency);
  ASSERT_TRUE(p.ctrl->AddDRO(0, 250, 100, 30));
  EXPECT_EQ(emergency->sizerClosed, 0);
  p.ctrl->DeleteLayout();  // before SaveLayout could take the stand-in for a real button
}

TEST(Placement, OnlyTheEmergencyButtonStartsTheSweep) {
  Placed p;
  p.ctrl->AddDRO(0, 0, 100, 30);
  EXPECT_FALSE(p.ctrl->SweepTimerActive());
  p.ctrl->AddEmergency(0, 40, 100, 30);
  EXPECT_TRUE(p.ctrl->SweepTimerActive());
  EXPECT_TRUE(p.ctrl->DeleteLayout());
  EXPECT_FALSE(p.ctrl->DeleteLayout()) << "nothing left to delete";
  // The sweep runs on with an empty list; deleting the widgets does not stop it.
  EXPECT_TRUE(p.ctrl->SweepTimerActive());
}

TEST(LayoutSave, HeadersInListOrderAndTheDialogAsked) {
  Placed p;
  EXPECT_FALSE(p.ctrl->SaveLayout()) << "no widgets: no dialog";
  EXPECT_TRUE(p.prompts.requests.empty());

  p.ctrl->AddDRO(10, 20, 200, 40);
  p.ctrl->AddEmergency(10, 70, 128, 40);
  p.ctrl->AddDRO(10, 120, 200, 40);
  // The first answer cancels and the second gives a name, so the two calls below take both ways
  // through the dialog.
  p.prompts.answers = {std::nullopt, Box("typed-without-extension")};
  EXPECT_FALSE(p.ctrl->SaveLayout()) << "cancelled";
  ASSERT_TRUE(p.ctrl->SaveLayout());
  ASSERT_EQ(p.prompts.requests.size(), 2u);
  EXPECT_TRUE(p.prompts.requests[0].save);
  EXPECT_EQ(p.prompts.requests[0].initialName, "*.lay");
  EXPECT_EQ(p.prompts.requests[0].filter, "(*.lay)|*.lay|All Files (*.*)|*.*||");
  EXPECT_EQ(p.prompts.requests[0].defaultExtension, "lay") << "a name typed without it gets it";

  // The file has exactly the name the dialog returned. The extension is handed to the dialog as a
  // request, and the handler here ignores it, so none appears.
  const QByteArray text = ReadFile(Box("typed-without-extension"));
  // Headers are numbered per kind while the records keep the list's order, which puts DRO#1 after
  // EMG#0. The edges follow from the placement: left 10 and width 200 give right 210.
  EXPECT_TRUE(text.startsWith("DRO#0 \n10\n210\n20\n60\n0\n1\n0\n0\nEMG#0 \n10\n138\n70\n110\n0\n0\n0\n0\nDRO#1 \n"))
      << text.constData();
  EXPECT_FALSE(text.contains('\r'));
}

TEST(LayoutSave, AJogPadIsWrittenAsAJogRecordInListOrder) {
  Placed p;
  p.ctrl->AddDRO(10, 20, 200, 40);
  ASSERT_TRUE(p.ctrl->AddJogPad(300, 20, 120, 100));
  p.ctrl->Widgets().Tail()->SetLocked(1);
  p.ctrl->AddEmergency(10, 70, 128, 40);
  p.prompts.answers = {Box("with-jog.lay")};
  // A jog record holds the four edges, the horizontal and vertical axis, the lock, the hot key
  // flag and four key codes. The single 1 after the axes 0 and 1 is the lock set above.
  ASSERT_TRUE(p.ctrl->SaveLayout());
  // A pad's axes are X and Y and its keys none until its dialog sets them.
  EXPECT_EQ(ReadFile(Box("with-jog.lay")),
            "DRO#0 \n10\n210\n20\n60\n0\n1\n0\n0\n"
            "JOG#0 \n300\n420\n20\n120\n0\n1\n1\n0\n0\n0\n0\n0\n"
            "EMG#0 \n10\n138\n70\n110\n0\n0\n0\n0\n");
}

TEST(LayoutSave, AFileThatCannotBeWrittenGivesFalse) {
  Placed p;
  p.ctrl->AddDRO(0, 0, 100, 30);
  p.prompts.answers = {Box("no-such-dir/x.lay")};
  EXPECT_FALSE(p.ctrl->SaveLayout()) << "cannot be created";
  // Opened, but the data does not reach the disk: not reported as written.
  if (QFile::exists("/dev/full")) {
    // On Linux this device can be opened for writing but fails each write for lack of space, which
    // separates a failed write from a failed open.
    p.prompts.answers = {QStringLiteral("/dev/full")};
    EXPECT_FALSE(p.ctrl->SaveLayout()) << "write failed";
  }
  EXPECT_TRUE(p.prompts.messages.empty());
}

TEST(LayoutSave, ReplacesTheFileWholeAndAHardLinkKeepsTheOldBytes) {
  Placed p;
  p.ctrl->AddDRO(10, 20, 200, 40);
  p.ctrl->AddEmergency(10, 70, 128, 40);
  // Longer than the layout that replaces it, so that bytes left over from a partial overwrite
  // would show at the end of the file.
  const QByteArray old = "EMG#0 \n1\n2\n3\n4\n0\n0\n0\n0\n-- an older, longer layout --\n";
  WriteFile(Box("saved/panel.lay"), old);
  // Both names share one file on disk. Writing into it in place would change the backup as well,
  // so the unchanged backup shows that the save put a new file under the name.
  ASSERT_EQ(::link(QFile::encodeName(Box("saved/panel.lay")), QFile::encodeName(Box("saved/backup.lay"))), 0);
  p.prompts.answers = {Box("saved/panel.lay")};
  ASSERT_TRUE(p.ctrl->SaveLayout());
  EXPECT_EQ(ReadFile(Box("saved/panel.lay")),
            "DRO#0 \n10\n210\n20\n60\n0\n1\n0\n0\n"
            "EMG#0 \n10\n138\n70\n110\n0\n0\n0\n0\n");
  EXPECT_EQ(ReadFile(Box("saved/backup.lay")), old);
  EXPECT_EQ(QDir(Box("saved")).entryList(QDir::Files | QDir::Hidden), (QStringList{"backup.lay", "panel.lay"}))
      << "no temporary file left";
}

// Writes fail once a file would pass `bytes`: the real file layer, no root needed.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    previous_ = ::signal(SIGXFSZ, SIG_IGN);  // the write fails with EFBIG instead
    rlimit limit = saved_;
    // Just the soft limit is lowered. The hard limit stays as it was, which lets an ordinary user
    // raise the soft one again in the destructor. The limit holds for the whole process, so the
    // object should live briefly.
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &saved_);
    ::signal(SIGXFSZ, previous_);
  }

 private:
  rlimit saved_{};
  void (*previous_)(int) = nullptr;
};

// A tiny tmpfs filled to the last block, mounted in a mount namespace of this
// thread's own so that nothing outlives the test. Root only.
bool MountFullFileSystem(const QString& dir) {
  if (::geteuid() != 0 || ::unshare(CLONE_NEWNS) != 0) return false;
  // A new namespace may still share mount events with its parent. Making the tree private first
  // keeps the mount below from appearing outside this thread's namespace.
  if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return false;
  if (!QDir().mkpath(dir)) return false;
  return ::mount("tmpfs", QFile::encodeName(dir).constData(), "tmpfs", 0, "size=16k") == 0;
}

void FillUp(const QString& path) {
  const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(fd, 0);
  const std::string block(512, 'x');
  // Writes until one fails. The small pieces use up the last partly free space, which a single
  // large write could leave behind.
  while (::write(fd, block.data(), block.size()) > 0) {
  }
  ::close(fd);
}

TEST(LayoutSave, AFailedWriteLeavesTheOldFile) {
  Placed p;
  // The size matters: the text must pass the 4096 bytes allowed below, so that the save fails
  // partway through and not before its first byte.
  for (int i = 0; i < 300; ++i) p.ctrl->AddDRO(int16_t(i), 20, 200, 40);  // some 10 kB of text
  const QByteArray old = "DRO#0 \n1\n2\n3\n4\n5\n0\n0\n0\n";
  // Three things must hold after a failed save: it reports false, the old bytes are intact, and no
  // second file with the panel's name remains. The name filter leaves out the filler that shares
  // the directory in the second round.
  const auto expectOldBytes = [&](const QString& dir) {
    p.prompts.answers = {dir + "/panel.lay"};
    EXPECT_FALSE(p.ctrl->SaveLayout());
    EXPECT_EQ(ReadFile(dir + "/panel.lay"), old);
    EXPECT_EQ(QDir(dir).entryList(QDir::Files | QDir::Hidden).filter("panel"), QStringList{"panel.lay"})
        << "the temporary file is gone";
  };
  {
    SCOPED_TRACE("a write error");
    WriteFile(Box("limited/panel.lay"), old);
    // Set after the old file has been written, as the limit would apply to that write too. The end
    // of the block lifts it before the next round.
    FileSizeLimit limit(4096);
    expectOldBytes(Box("limited"));
  }
  const QString full = Box("full");
  // The write error above has been checked by now, so skipping gives up just the second half where
  // the mount is not possible.
  if (!MountFullFileSystem(full)) GTEST_SKIP() << "a full file system needs root and a mount";
  SCOPED_TRACE("a full file system");
  // The old file has to be there before the filler takes the remaining space.
  WriteFile(full + "/panel.lay", old);
  FillUp(full + "/filler");
  expectOldBytes(full);
  ::umount2(QFile::encodeName(full).constData(), MNT_DETACH);
}

// The values differ from what a newly placed widget would have, so equal bytes mean that the lock,
// the source and the spare numbers were really loaded and not filled in again by the save.
TEST(LayoutLoad, RoundTripsByteForByte) {
  const QByteArray file =
      "DRO#0 \n10\n210\n20\n60\n7\n0\n0\n0\n"
      "EMG#0 \n10\n138\n70\n110\n1\n1\n-7\n99\n"
      "DRO#1 \n300\n500\n20\n60\n8\n3\n1\n1\n";
  WriteFile(Box("in.lay"), file);
  Placed p;
  ASSERT_TRUE(p.Load(Box("in.lay")));
  ASSERT_EQ(p.ctrl->Widgets().Count(), 3u);
  p.prompts.answers = {Box("out.lay")};
  ASSERT_TRUE(p.ctrl->SaveLayout());
  EXPECT_EQ(ReadFile(Box("out.lay")), file);
}

TEST(LayoutLoad, RecordValues) {
  WriteFile(Box("values.lay"),
            "garbage line\r\n"
            "DRO#0 \r\n40000\r\n40100\r\n0\r\n30\r\n8\r\n0\r\n1\r\n10\r\n"
            "JOG#0 \r\n1\r\n2\r\n3\r\n4\r\n0\r\n1\r\n0\r\n1\r\n37\r\n39\r\n38\r\n40\r\n"
            "EMG#0 \r\n0\r\n50\r\n0\r\n20\r\n10\r\n7\r\n5\r\n6\r\n"
            "DRO#1 \r\n1\r\n");
  Placed p;
  ASSERT_TRUE(p.Load(Box("values.lay")));
  ASSERT_EQ(p.ctrl->Widgets().Count(), 3u) << "the jog record makes no widget";

  auto* dro = static_cast<widgets::LedDisplay*>(p.At(0));
  // 40000 does not fit in 16 bits and becomes 40000 - 65536 = -25536. The width, 40100 - 40000 =
  // 100, is not affected.
  EXPECT_EQ(dro->geometry().left(), -25536) << "40000 through a 16-bit argument";
  EXPECT_EQ(dro->geometry().width(), 100);
  EXPECT_TRUE(dro->Locked()) << "a DRO lock line containing 1";
  EXPECT_EQ(dro->Source(), 8);
  EXPECT_EQ(dro->Incremental(), 1);
  // Source 8 is encoder 1, and the record's incremental flag picks its INC field instead of ABS.
  EXPECT_EQ(dro->Fields().value, engine::EncoderField(1, engine::encoder::kInc));

  auto* button = static_cast<widgets::EmergButton*>(p.At(1));
  EXPECT_EQ(button->kind(), Kind::Emergency);
  EXPECT_FALSE(button->Locked()) << "a button's lock number must be 1";
  // The 7 in the file reads as 0, while the 1 in the round trip above survives, so this number
  // works as a flag. The two after it are kept as they are.
  EXPECT_EQ(button->Reserved1(), 0);
  EXPECT_EQ(button->Reserved2(), 5);
  EXPECT_EQ(button->Reserved3(), 6);

  auto* cut = static_cast<widgets::LedDisplay*>(p.At(2));
  // Left is 1 and the missing right edge reads 0. The difference of -1 ends up as a width of 0,
  // and the widget is still created.
  EXPECT_EQ(cut->geometry(), QRect(1, 0, 0, 0)) << "a record cut off reads 0 for the rest";
  EXPECT_FALSE(cut->Locked());
}

TEST(LayoutLoad, FailuresStillDeleteTheOldWidgets) {
  Placed p;
  WriteFile(Box("jog-only.lay"), "JOG#0 \n1\n2\n3\n4\n0\n1\n0\n1\n37\n39\n38\n40\n");
  p.ctrl->AddDRO(0, 0, 100, 30);
  EXPECT_FALSE(p.Load(Box("missing.lay")));
  EXPECT_TRUE(p.ctrl->Widgets().IsEmpty());

  p.ctrl->AddDRO(0, 0, 100, 30);
  EXPECT_FALSE(p.Load("dialog")) << "the open dialog cancelled";
  EXPECT_TRUE(p.ctrl->Widgets().IsEmpty());
  // One request in all: the missing file was reported by the return value alone, and the name
  // "dialog" is what opened the file dialog.
  ASSERT_EQ(p.prompts.requests.size(), 1u);
  EXPECT_FALSE(p.prompts.requests[0].save);
  EXPECT_EQ(p.prompts.requests[0].initialName, "*.lay");

  p.prompts.answers = {Box("jog-only.lay")};
  // A load succeeds when the file could be read, even if none of its records made a widget.
  EXPECT_TRUE(p.Load("dialog"));
  EXPECT_TRUE(p.ctrl->Widgets().IsEmpty());
  EXPECT_TRUE(p.Load(Box("jog-only.lay")));
}

// A FIFO, a device or a directory reads as a missing file, at once.
TEST(LayoutLoad, OnlyARegularFileIsRead) {
  const QString fifo = Box("fifo.lay");
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  // Should the load wait for a writer after all, one comes and hands it a record.
  std::atomic<bool> done{false};
  // A safety net against a hung test. The thread normally wakes when `done` is set, and after
  // three seconds it acts anyway to free a load that is blocked on the FIFO.
  std::thread writer([&] {
    test::WaitFor([&] { return done.load(); }, std::chrono::seconds(3));
    // Opening a FIFO for writing without blocking fails at once when nobody is reading, so after a
    // prompt load the thread writes nothing and can be joined.
    const int fd = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK);
    if (fd >= 0) {
      const char record[] = "DRO#0 \n0\n10\n0\n10\n0\n1\n0\n0\n";
      [[maybe_unused]] auto n = ::write(fd, record, sizeof record - 1);
      ::close(fd);
    }
  });
  Placed p;
  p.ctrl->AddDRO(0, 0, 100, 30);
  EXPECT_FALSE(p.Load(fifo));
  done = true;
  writer.join();
  EXPECT_TRUE(p.ctrl->Widgets().IsEmpty());

  // A DRO is placed before each load, so the empty list afterwards shows that the refused path
  // still deleted the old widgets.
  for (const QString& path : {QStringLiteral("/dev/zero"), QStringLiteral("/dev/null"), Box("")}) {
    p.ctrl->AddDRO(0, 0, 100, 30);
    EXPECT_FALSE(p.Load(path)) << path.toStdString();
    EXPECT_TRUE(p.ctrl->Widgets().IsEmpty());
  }
  EXPECT_TRUE(p.prompts.messages.empty());
}

// Peak resident memory since ResetPeak, in kB.
long PeakKb() {
  // Linux reports the peak in the VmHWM line as a number followed by kB. The six characters cut
  // off are the label, and -1 means that the file or the line was not there.
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : status.readAll().split('\n'))
    if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').front().toLong();
  return -1;
}
bool ResetPeak() {
  // On Linux, writing 5 to this file sets the peak back to the present use. Without that, memory
  // used earlier in the process could hide what the load takes.
  QFile clear(QStringLiteral("/proc/self/clear_refs"));
  return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
}

TEST(LayoutLoad, AHugeFileFailsWithinBoundedMemory) {
  Placed p;
  // A record, then 256 MiB without a line feed: one endless line, and far
  // past any layout's size. Sparse, so it takes no disk.
  const QString huge = Box("huge.lay");
  WriteFile(huge, "DRO#0 \n0\n10\n0\n10\n0\n1\n0\n0\nEMG#0 \n");
  // Extending the file adds zero bytes, which contain no line feed, so the rest of the file
  // belongs to the last line.
  ASSERT_TRUE(QFile::resize(huge, qint64(256) << 20));
  p.ctrl->AddDRO(0, 0, 100, 30);
  const bool canMeasure = ResetPeak();
  const long before = PeakKb();
  EXPECT_FALSE(p.Load(huge));
  // The bound is checked only where the peak could be both reset and read. It is 32 MiB, an eighth
  // of the file, so reading the file whole would exceed it.
  if (canMeasure && before > 0) {
    EXPECT_LT(PeakKb() - before, 32 * 1024) << "kB more at the peak";
  }
  // The file starts with a complete DRO record, so an empty list means that it was refused as a
  // whole and not after its first widget.
  EXPECT_TRUE(p.ctrl->Widgets().IsEmpty()) << "no widget from a file past the limit";
}

TEST(LayoutLoad, AnOverLongLineIsCutAndTheRestOfItDropped) {
  // 400 kB lines: a keyword past the first few kilobytes is never seen, and
  // a number's trailing blanks cost nothing.
  const QByteArray far(400000, ' ');
  // The second long line must still read as 12, and the next line must be the 112. Were the rest
  // of a cut line handed on as further lines, the later fields would shift and the rectangle below
  // would be wrong.
  WriteFile(Box("long.lay"), "junk" + far + "DRO\n" + "DRO#0 \n12" + far + "\n112\n5\n35\n8\n3\n1\n0\n");
  Placed p;
  ASSERT_TRUE(p.Load(Box("long.lay")));
  ASSERT_EQ(p.ctrl->Widgets().Count(), 1u);
  auto* dro = static_cast<widgets::LedDisplay*>(p.At(0));
  EXPECT_EQ(dro->geometry(), QRect(12, 5, 100, 30));
  EXPECT_EQ(dro->Source(), 8);
}

TEST(LayoutLoad, AFailedWidgetDoesNotTakeItsRecordsValues) {
  // No host window: every record fails with its message, the load goes on.
  auto ctrl = testing::NewControl();
  Prompts prompts;
  WriteFile(Box("two.lay"), "DRO#0 \n0\n10\n0\n10\n3\n3\n0\n1\nEMG#0 \n0\n10\n0\n10\n1\n0\n0\n0\n");
  // Unlike the widget cap, a missing host window does not end the load. Both records are tried,
  // each gives its message, and the result is true because the file was read.
  EXPECT_TRUE(ctrl->LoadLayout(Box("two.lay").toStdU16String()));
  EXPECT_EQ(prompts.messages, (std::vector<QString>{"DRO creation Failed", "Emergency Button Creation Failed"}));
  EXPECT_TRUE(ctrl->Widgets().IsEmpty());
}

// Two buttons on one window share one heartbeat reading per sweep.
TEST(EmergencyWatch, SeveralButtonsDoNotLatchWhileTheEngineBeats) {
  Placed p;
  p.ctrl->AddEmergency(0, 0, 134, 38);
  p.ctrl->AddEmergency(0, 50, 134, 38);
  const engine::EngineBlock block = p.ctrl->Block();
  block.SetEmergency(false);
  // The heartbeat is set again before every sweep, as a running engine would do. Thirty sweeps are
  // far beyond the ten silent ones allowed, so a second button that took the shared reading for
  // silence would have latched by the end.
  for (int i = 0; i < 30; ++i) {
    block.SetU32(engine::block::kHeartbeat, 1);
    p.ctrl->DeliverTimer(1);
  }
  EXPECT_FALSE(block.Emergency());
  // Silence is counted in sweeps, not in buttons. If each of the two buttons added to one count,
  // eleven would be passed in the sixth sweep.
  for (int i = 0; i < 10; ++i) p.ctrl->DeliverTimer(1);
  EXPECT_FALSE(block.Emergency()) << "ten silent sweeps are tolerated";
  p.ctrl->DeliverTimer(1);
  EXPECT_TRUE(block.Emergency()) << "the eleventh latches";
}

// The emergency released with every output on, as a running machine has it.
void RunMachine(const engine::EngineBlock& block) {
  // The test writes the block directly, without a click on a button. Callers do this after placing
  // their widgets, so a latch found later comes from the step under test.
  block.SetEmergency(false);
  for (int n = 0; n < engine::output::kCount; ++n) block.SetByte(engine::OutputField(n, engine::output::kState), 1);
}

// Latched as a click latches: the flag set and every output off.
::testing::AssertionResult LatchedAsAClick(const engine::EngineBlock& block) {
  // Both halves are needed, since the flag alone would leave outputs running. The result names the
  // first output still on, which a plain bool could not.
  if (!block.Emergency()) return ::testing::AssertionFailure() << "the emergency is released";
  for (int n = 0; n < engine::output::kCount; ++n)
    if (block.Byte(engine::OutputField(n, engine::output::kState)) != 0)
      return ::testing::AssertionFailure() << "output " << n << " is still on";
  return ::testing::AssertionSuccess();
}

TEST(EmergencyOnScreen, TheLastButtonGoingLatchesTheEmergencyFirst) {
  Placed p;
  const engine::EngineBlock block = p.ctrl->Block();

  p.ctrl->AddDRO(0, 0, 100, 30);
  p.ctrl->AddEmergency(0, 40, 134, 38);
  RunMachine(block);
  EXPECT_TRUE(p.ctrl->DeleteLayout());
  EXPECT_TRUE(LatchedAsAClick(block)) << "DeleteLayout";

  // "Delete this control" on one of two buttons leaves the machine running;
  // on the second it latches.
  p.ctrl->AddEmergency(0, 0, 134, 38);
  p.ctrl->AddEmergency(0, 40, 134, 38);
  p.ctrl->AddDRO(0, 80, 100, 30);
  RunMachine(block);
  // This only marks the widget; the sweep delivered on the next line removes it, and it is there
  // that the control decides whether to latch.
  p.At(0)->SetDeleteRequested(1);
  p.ctrl->DeliverTimer(1);
  ASSERT_EQ(p.ctrl->Widgets().Count(), 2u);
  EXPECT_FALSE(block.Emergency());
  // The first button has left the list, so position 0 is now the second button, the last one on
  // the screen.
  p.At(0)->SetDeleteRequested(1);
  p.ctrl->DeliverTimer(1);
  ASSERT_EQ(p.ctrl->Widgets().Count(), 1u);
  EXPECT_TRUE(LatchedAsAClick(block)) << "the sweep's delete";

  // Removing read-outs beside a button changes nothing; a released state
  // with no button ever placed is left alone too.
  RunMachine(block);
  EXPECT_TRUE(p.ctrl->DeleteLayout());
  p.ctrl->AddDRO(0, 0, 100, 30);
  p.ctrl->AddEmergency(0, 40, 134, 38);
  p.ctrl->AddDRO(0, 80, 100, 30);
  RunMachine(block);
  p.At(0)->SetDeleteRequested(1);
  p.ctrl->DeliverTimer(1);
  EXPECT_FALSE(block.Emergency());
}

TEST(EmergencyOnScreen, AButtonGoingWithTheHostsWindowLatches) {
  WithApp app;
  auto ctrl = testing::NewControl();
  // Made on the heap so that the test can destroy it before the control. Qt deletes child widgets
  // with their parent, so the button goes without the control having asked for it.
  auto* host = new QWidget;
  FakeSite site(host, /*inPlace=*/false);
  ctrl.As<automation::IOleObject>()->SetClientSite(&site);
  ASSERT_TRUE(ctrl->AddEmergency(0, 0, 134, 38));
  RunMachine(ctrl->Block());
  delete host;
  EXPECT_TRUE(ctrl->Widgets().IsEmpty());
  EXPECT_TRUE(LatchedAsAClick(ctrl->Block()));
  // Closed by hand because this test has no Placed to do it. The site is declared after the
  // control and would otherwise be destroyed before it.
  ctrl.As<automation::IOleObject>()->Close();
}

TEST(EmergencyOnScreen, ALoadThatLeavesNoButtonLatches) {
  WriteFile(Box("dro.lay"), "DRO#0 \n0\n100\n0\n30\n0\n1\n0\n0\n");
  WriteFile(Box("emg.lay"), "EMG#0 \n0\n134\n0\n38\n0\n0\n0\n0\n");
  WriteFile(Box("jog.lay"), "JOG#0 \n1\n2\n3\n4\n0\n1\n0\n1\n37\n39\n38\n40\n");
  WriteFile(Box("emg-jog.lay"), "EMG#0 \n0\n134\n0\n38\n0\n0\n0\n0\nJOG#0 \n1\n2\n3\n4\n0\n1\n0\n1\n37\n39\n38\n40\n");
  // What counts is the screen after the load. A button replaced by one from the file does not
  // latch, whereas a load that ends with none does, even if there was none before or the file is
  // missing.
  struct Case {
    const char* file;
    bool jogPads;
    bool buttonBefore;
    bool latched;
  } cases[] = {
      {"dro.lay", false, false, true},     {"dro.lay", false, true, true},       {"jog.lay", true, false, true},
      {"missing.lay", false, false, true}, {"emg.lay", false, true, false},      {"emg.lay", false, false, false},
      {"emg-jog.lay", true, true, false},  {"emg-jog.lay", false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + (c.jogPads ? " with jog pads" : "") + (c.buttonBefore ? " over a button" : ""));
    Placed p;
    if (c.buttonBefore) p.ctrl->AddEmergency(0, 0, 134, 38);
    // Comes after the optional button is placed and before the load, so the load alone can change
    // the state that is checked.
    RunMachine(p.ctrl->Block());
    const std::u16string path = Box(c.file).toStdU16String();
    if (c.jogPads)
      p.ctrl->LoadLayoutWithJogPads(path);
    else
      p.ctrl->LoadLayout(path);
    if (c.latched)
      EXPECT_TRUE(LatchedAsAClick(p.ctrl->Block()));
    else
      EXPECT_FALSE(p.ctrl->Block().Emergency());
  }

  // The open dialog is up with no button on the screen: that latches, even
  // when the file chosen brings a button back.
  Placed p;
  p.ctrl->AddEmergency(0, 0, 134, 38);
  RunMachine(p.ctrl->Block());
  // The loop above loads this same file by its path without latching, so the time spent in the
  // dialog makes the difference.
  p.prompts.answers = {Box("emg.lay")};
  EXPECT_TRUE(p.Load("dialog"));
  EXPECT_EQ(p.ctrl->Widgets().Count(), 1u);
  EXPECT_TRUE(LatchedAsAClick(p.ctrl->Block()));
}

// Records, per window, the events Qt delivers from its posted queue.
class PostedSpy final : public QObject {
 public:
  // Installed on the application, the filter sees events for every object, so widgets are picked
  // out before the cast. The type is copied because the event does not outlive its delivery, and
  // false lets the event go on to its receiver.
  bool eventFilter(QObject* o, QEvent* e) override {
    if (o->isWidgetType()) seen.push_back({static_cast<QWidget*>(o), e->type()});
    return false;
  }
  std::vector<std::pair<QWidget*, QEvent::Type>> seen;
};

// A widget destroyed with events still posted searches Qt's whole queue:
// every placement leaves none of its own behind, and still paints.
TEST(PostedEvents, APlacedWidgetLeavesNoEventOfItsOwnInTheQueue) {
  WriteFile(Box("one.lay"), "DRO#0 \n0\n100\n0\n30\n0\n1\n0\n0\n");
  const struct {
    const char* what;
    std::function<void(Placed&)> place;
  } cases[] = {
      {"AddDRO", [](Placed& p) { p.ctrl->AddDRO(0, 0, 100, 30); }},
      {"AddEmergency", [](Placed& p) { p.ctrl->AddEmergency(0, 0, 134, 38); }},
      {"AddJogPad", [](Placed& p) { p.ctrl->AddJogPad(0, 0, 120, 120); }},
      {"LoadLayout", [](Placed& p) { p.Load(Box("one.lay")); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Placed p;
    // The window must be on the screen before the placement, as a child of a hidden window would
    // not be painted and the last checks could not pass.
    p.host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&p.host));
    c.place(p);
    ASSERT_EQ(p.ctrl->Widgets().Count(), 1u);
    QWidget* widget = p.At(0);
    // The spy starts after the placement, so it sees what was left in the queue and none of the
    // events delivered while the widget was being made.
    PostedSpy spy;
    qApp->installEventFilter(&spy);
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    qApp->removeEventFilter(&spy);
    bool painted = false;
    for (const auto& [w, type] : spy.seen) {
      // Child widgets count as well, since they too are destroyed with the placed one. The paint,
      // however, must be for the widget itself.
      const bool ours = w == widget || widget->isAncestorOf(w);
      if (!ours) continue;
      EXPECT_NE(type, QEvent::PolishRequest) << w->metaObject()->className();
      EXPECT_NE(type, QEvent::UpdateLater) << w->metaObject()->className();
      painted = painted || (w == widget && type == QEvent::Paint);
    }
    EXPECT_TRUE(painted) << "the first paint still comes";
    // The missing polish request alone might mean that polishing never happened. This attribute
    // shows that it did, before the event could be left waiting.
    EXPECT_TRUE(widget->testAttribute(Qt::WA_WState_Polished));
  }
}

TEST(WidgetDescription, WhatScriptsSee) {
  Placed p;
  p.ctrl->AddDRO(10, 20, 200, 40);
  p.ctrl->AddEmergency(10, 70, 128, 40);
  p.ctrl->Block().SetEmergency(false);
  std::string kind, state;
  QWidget* window = nullptr;
  ASSERT_TRUE(p.ctrl->DescribeWidget(0, &kind, &window, &state));
  EXPECT_EQ(kind, "DRO");
  EXPECT_EQ(window, p.At(0));
  // rfind from position 0 compares the start of the string and nothing more; the displayed text
  // that follows is left open.
  EXPECT_EQ(state.rfind("source=0 mode=1 incremental=0 locked=0 delete=0 text=", 0), 0u) << state;
  ASSERT_TRUE(p.ctrl->DescribeWidget(1, &kind, &window, &state));
  EXPECT_EQ(kind, "EMG");
  EXPECT_EQ(state, "locked=0 delete=0 picture=145");
  EXPECT_FALSE(p.ctrl->DescribeWidget(2, &kind, &window, &state));
  EXPECT_FALSE(p.ctrl->DescribeWidget(-1, &kind, &window, &state));
  EXPECT_EQ(p.ctrl->WidgetCount(), 2);
}

}  // namespace
}  // namespace quarn::control

// --- jog pads, through IQuarnocxPanel ----------------------------------------

namespace quarn::control {
namespace {

automation::ComPtr<automation::IDispatch> Panel(CQuarnocxCtrl& ctrl) {
  automation::ComPtr<automation::IDispatch> panel;
  // EXPECT is used because ASSERT cannot return from a function that has a result. On failure the
  // pointer is still returned, and the first caller asserts that it is set.
  EXPECT_EQ(ctrl.QueryInterface(kIidQuarnocxPanel, panel.Out()), automation::S_OK);
  return panel;
}

// Goes through dispatch id 1, as a script would, where other tests call the control's AddJogPad
// directly. The Invoke status and the method's own result are separate: a refused pad would still
// be an S_OK with false.
bool CallAddJogPad(automation::IDispatch& panel, int16_t x, int16_t y, int16_t w, int16_t h) {
  std::vector<automation::Variant> args = {automation::Variant::I2(x), automation::Variant::I2(y),
                                           automation::Variant::I2(w), automation::Variant::I2(h)};
  automation::DispParams params;
  params.args = args;
  automation::Variant result;
  EXPECT_EQ(panel.Invoke(1, automation::DISPATCH_METHOD, params, &result, nullptr), automation::S_OK);
  return result.AsBool();
}

// Gives null for a widget of another kind, so the callers check the result before using it where
// the kind is in question.
widgets::VariJogDisplay* Pad(widgets::PanelWidget* w) { return qobject_cast<widgets::VariJogDisplay*>(w); }

TEST(JogPadPlacement, AddJogPadThroughTheSecondInterface) {
  Placed p;
  automation::ComPtr<automation::IDispatch> panel = Panel(*p.ctrl.Get());
  ASSERT_TRUE(panel);
  const automation::InterfaceInfo* info = panel->GetTypeInfo();
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->name, "IQuarnocxPanel");
  EXPECT_EQ(info->iid, automation::MakeGuid("{E0D93EC2-448A-4479-9AA8-CC8261A8FE7B}"));
  // Written in lower case on purpose: names are looked up without regard to case.
  const std::string name = "addjogpad";
  automation::DISPID id = 0;
  EXPECT_EQ(panel->GetIDsOfNames({&name, 1}, {&id, 1}), automation::S_OK);
  EXPECT_EQ(id, 1);
  // The same object: its IUnknown is the control's, and _DQuarnocx is untouched.
  automation::ComPtr<automation::IUnknown> unknown = panel.As<automation::IUnknown>();
  // COM requires an object to give one and the same IUnknown whichever interface it is asked
  // through, and callers compare these pointers for identity. The cast goes by way of IDispatch to
  // say which of the control's bases is meant.
  EXPECT_EQ(unknown.Get(), static_cast<automation::IUnknown*>(static_cast<automation::IDispatch*>(p.ctrl.Get())));
  EXPECT_EQ(p.ctrl->GetTypeInfo()->methods.size(), 29u);
  EXPECT_EQ(p.ctrl->GetTypeInfo()->FindByName("AddJogPad"), nullptr);

  ASSERT_TRUE(p.ctrl->AddDRO(10, 20, 200, 40));
  PressForSizer(p.At(0));
  ASSERT_NE(static_cast<widgets::LedDisplay*>(p.At(0))->Sizer(), nullptr);
  // The DRO is the last widget at this moment, so placing a pad closes its sizer just as placing a
  // DRO or a button does.
  ASSERT_TRUE(CallAddJogPad(*panel.Get(), 300, 20, 124, 104));
  EXPECT_EQ(static_cast<widgets::LedDisplay*>(p.At(0))->Sizer(), nullptr) << "the last widget's sizer closes";
  ASSERT_TRUE(p.ctrl->AddDRO(10, 70, 200, 40));
  ASSERT_TRUE(p.ctrl->AddJogPad(300, 140, 124, 104));
  widgets::VariJogDisplay* first = Pad(p.At(1));
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->parentWidget(), &p.host);
  EXPECT_FALSE(first->isHidden()) << "a visible child";
  EXPECT_EQ(first->geometry(), QRect(300, 20, 124, 104));
  EXPECT_EQ(first->EngineBlock(), p.ctrl->EngineBlockData());
  // Pads have a number range of their own. The second pad is the fourth widget in the list and
  // still gets 1301, where a DRO's number would count every widget before it.
  EXPECT_EQ(ui::ControlId(first), 1300);
  EXPECT_EQ(ui::ControlId(p.At(3)), 1301) << "1300 + the pads before it";
  // The motor tuning defaults: X 1000 steps, 2 per second, 4 per second squared.
  EXPECT_EQ(first->HorizontalMouseSpeed(), 512000);
  // Speeds are steps times velocity times 256, so X has 1000 * 2 * 256 = 512000.
  EXPECT_EQ(first->HorizontalMouseAcceleration(), 40);
  EXPECT_EQ(first->VerticalMouseSpeed(), 399872);
  EXPECT_TRUE(p.prompts.messages.empty());
}

TEST(JogPadPlacement, WithoutHostWindowTheFailureIsShown) {
  auto ctrl = testing::NewControl();
  Prompts prompts;
  EXPECT_FALSE(ctrl->AddJogPad(0, 0, 100, 100));
  EXPECT_EQ(prompts.messages, (std::vector<QString>{"Jog Pad Creation Failed"}));
  EXPECT_TRUE(ctrl->Widgets().IsEmpty());
}

TEST(JogPadPlacement, ASavedPadComesBackWithJogPadsAndIsSkippedOtherwise) {
  const QString file = Box("pads.lay");
  {
    Placed p;
    ASSERT_TRUE(p.ctrl->AddJogPad(300, 20, 124, 104));
    widgets::VariJogDisplay* pad = Pad(p.At(0));
    pad->SetAxes(2, 3);
    // Given in hexadecimal here and written in decimal: 0x26, 0x28, 0x41 and 0x5A are the 38, 40,
    // 65 and 90 at the end of the record.
    pad->SetKeys({0x26, 0x28, 0x41, 0x5A});
    pad->SetHotKeysSet(true);
    pad->SetLocked(1);
    ASSERT_TRUE(p.ctrl->AddDRO(10, 20, 200, 40));
    p.prompts.answers = {file};
    ASSERT_TRUE(p.ctrl->SaveLayout());
  }
  EXPECT_EQ(ReadFile(file),
            "JOG#0 \n300\n424\n20\n124\n2\n3\n1\n1\n38\n40\n65\n90\n"
            "DRO#0 \n10\n210\n20\n60\n0\n1\n0\n0\n");

  Placed p;
  // The first control and its host are gone by now, so whatever this pad has comes from the file.
  ASSERT_TRUE(p.ctrl->LoadLayoutWithJogPads(file.toStdU16String()));
  ASSERT_EQ(p.ctrl->Widgets().Count(), 2u);
  widgets::VariJogDisplay* pad = Pad(p.At(0));
  ASSERT_NE(pad, nullptr);
  EXPECT_EQ(pad->geometry(), QRect(300, 20, 124, 104));
  EXPECT_EQ(pad->HorizontalAxis(), 2);
  EXPECT_EQ(pad->VerticalAxis(), 3);
  EXPECT_EQ(pad->Locked(), 1);
  EXPECT_TRUE(pad->HotKeysSet());
  EXPECT_EQ(pad->Keys(), (widgets::HotKeys{0x26, 0x28, 0x41, 0x5A}));
  // 1782.4 * 2 * 256 is 912588.8, and the fraction is dropped. Speeds are not in the record; they
  // are worked out from the motor settings for the axis that was loaded.
  EXPECT_EQ(pad->HorizontalMouseSpeed(), 912588) << "Z: 1782.4 steps, velocity 2";
  EXPECT_EQ(p.At(1)->kind(), Kind::Dro);
  p.prompts.answers = {Box("again.lay")};
  ASSERT_TRUE(p.ctrl->SaveLayout());
  EXPECT_EQ(ReadFile(Box("again.lay")), ReadFile(file));

  // _DQuarnocx.LoadLayout keeps skipping the record; the DRO after it loads.
  ASSERT_TRUE(p.Load(file));
  ASSERT_EQ(p.ctrl->Widgets().Count(), 1u);
  EXPECT_EQ(p.At(0)->kind(), Kind::Dro);
}

TEST(JogPadPlacement, AxesFromAFileOutsideXToCJogNothing) {
  WriteFile(Box("bad.lay"), "JOG#0 \n0\n124\n0\n104\n9\n-3\n0\n0\n0\n0\n0\n0\n");
  Placed p;
  ASSERT_TRUE(p.ctrl->LoadLayoutWithJogPads(Box("bad.lay").toStdU16String()));
  widgets::VariJogDisplay* pad = Pad(p.At(0));
  ASSERT_NE(pad, nullptr);
  // The number from the file is kept as it was read. It is the speed that makes the pad harmless:
  // with no motor settings for such an axis it stays 0.
  EXPECT_EQ(pad->HorizontalAxis(), 9);
  EXPECT_EQ(pad->HorizontalMouseSpeed(), 0);
  EXPECT_EQ(pad->VerticalMouseSpeed(), 0);
}

TEST(JogPadPlacement, SetupMotorMakesPadsRereadTheirSpeeds) {
  Placed p;
  ASSERT_TRUE(p.ctrl->AddJogPad(300, 20, 124, 104));
  // Written after the pad was placed, so the pad still holds the speed for the earlier velocity.
  // The motor dialog is then cancelled by the prompt handler, and the pads reread all the same.
  ModuleSettings().WriteString("Vel[0]", "1.");
  p.ctrl->SetupMotor();
  // With the velocity at 1, X has 1000 * 1 * 256 = 256000. The hot keys keep their own copy of the
  // speed, which must follow too.
  EXPECT_EQ(Pad(p.At(0))->HorizontalMouseSpeed(), 256000);
  EXPECT_EQ(Pad(p.At(0))->HotKeySpeeds()[0].speed, 256000);
}

}  // namespace
}  // namespace quarn::control
