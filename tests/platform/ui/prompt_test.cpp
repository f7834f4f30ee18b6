// The prompt service of platform/ui: filter conversion, routing through the
// installed handler, and the default handler's real Qt dialogs.
#include "platform/ui/prompt.h"

#include <functional>

#include <gtest/gtest.h>
#include <QDialog>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include "tests/support/qt_app.h"

namespace quarn::ui {
namespace {

TEST(ToQtNameFilters, PlatformFilterText) {
  struct Case {
    const char* label;
    QString in;
    QStringList out;
  };
  // The input alternates names and patterns between bars, and each pair becomes one Qt filter with
  // its patterns in parentheses, separated by spaces instead of semicolons. So "Text
  // (*.doc)|*.txt||" gives "Text (*.txt)": the group in the name is replaced by the real pattern.
  const Case cases[] = {
      {"the layout filter", "(*.lay)|*.lay|All Files (*.*)|*.*||", {"(*.lay)", "All Files (*.*)"}},
      {"named entry", "Layout Files (*.lay)|*.lay||", {"Layout Files (*.lay)"}},
      {"name without a pattern group", "Layouts|*.lay||", {"Layouts (*.lay)"}},
      {"the pattern part wins", "Text (*.doc)|*.txt||", {"Text (*.txt)"}},
      {"several patterns", "Pictures (*.bmp;*.png)|*.bmp;*.png||", {"Pictures (*.bmp *.png)"}},
      {"no trailing bars", "(*.lay)|*.lay", {"(*.lay)"}},
      {"already Qt form", "Images (*.png *.xpm)", {"Images (*.png *.xpm)"}},
      {"a name left without its pattern", "(*.lay)|*.lay|Odd", {"(*.lay)", "Odd"}},
      {"empty", "", {}},
      {"only bars", "||", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(ToQtNameFilters(c.in), c.out) << c.label;
}

// Keeps the arguments of the last message and gives answers that are easy to recognise: IDNO to a
// box with only OK, the initial name with "!" added, and 77. A result like these must have come
// through this handler.
struct Recorder final : PromptHandler {
  QString text, caption;
  int buttons = -1;
  int Message(const QString& t, const QString& c, int b) override {
    text = t;
    caption = c;
    buttons = b;
    return IDNO;
  }
  std::optional<QString> File(const FileDialogRequest& r) override { return r.initialName + "!"; }
  int Modal(QDialog&) override { return 77; }
};

TEST(PromptService, CallsGoThroughTheInstalledHandler) {
  // App() comes first because a QDialog, made further down, needs an application object. The
  // display name set here is the default caption expected below.
  quarn::test::App().setApplicationDisplayName("Quarn Test");
  Recorder r;
  SetPromptHandler(&r);
  EXPECT_EQ(&CurrentPromptHandler(), &r);
  EXPECT_EQ(MessageBox("DRO creation Failed"), IDNO);
  EXPECT_EQ(r.text, "DRO creation Failed");
  EXPECT_EQ(r.caption, "Quarn Test") << "no caption means the default caption";
  EXPECT_EQ(r.buttons, MB_OK);
  MessageBox("t", "Own Caption", MB_YESNO);
  EXPECT_EQ(r.caption, "Own Caption");
  EXPECT_EQ(r.buttons, MB_YESNO);
  EXPECT_EQ(FileDialog({false, {}, "*.lay", {}}), QString("*.lay!"));
  QDialog d;
  EXPECT_EQ(RunModal(d), 77);
  // The handler is a local object, so it is taken out before it goes out of scope. A null pointer
  // brings back the default handler.
  SetPromptHandler(nullptr);
  EXPECT_NE(&CurrentPromptHandler(), &r);
}

// Runs `act` on the modal widget once it is shown.
void WhenModal(const std::function<void(QWidget*)>& act) {
  // Must be called before the dialog is opened, since the call that opens it blocks until it
  // closes. The timer then fires inside the dialog's own event loop.
  auto* poll = new QTimer;
  QObject::connect(poll, &QTimer::timeout, [poll, act] {
    if (QWidget* w = QApplication::activeModalWidget(); w && w->isVisible()) {
      // Stopped before `act` runs, because `act` may open another modal window, whose event loop
      // would fire this timer again.
      poll->stop();
      // The timer is still delivering its signal here, so its deletion waits for the event loop.
      poll->deleteLater();
      act(w);
    }
  });
  poll->start(5);
}

TEST(DefaultPromptHandler, MessageBoxShowsCaptionTextAndButtons) {
  quarn::test::App();
  SetPromptHandler(nullptr);
  QString title, text;
  int buttonCount = 0;
  WhenModal([&](QWidget* w) {
    auto* box = qobject_cast<QMessageBox*>(w);
    ASSERT_NE(box, nullptr);
    title = box->windowTitle();
    text = box->text();
    buttonCount = int(box->buttons().size());
    // The click ends the box's event loop, which lets the MessageBox call below return.
    box->button(QMessageBox::No)->click();
  });
  EXPECT_EQ(MessageBox("Continue?", "Quarnocx", MB_YESNO), IDNO);
  EXPECT_EQ(title, "Quarnocx");
  EXPECT_EQ(text, "Continue?");
  EXPECT_EQ(buttonCount, 2);

  WhenModal([](QWidget* w) { qobject_cast<QMessageBox*>(w)->button(QMessageBox::Ok)->click(); });
  EXPECT_EQ(MessageBox("Please make Port 1 address differant from Port2"), IDOK);
}

TEST(DefaultPromptHandler, FileDialogUsesTheConvertedFilter) {
  quarn::test::App();
  SetPromptHandler(nullptr);
  QTemporaryDir dir;
  const QString chosen = dir.filePath("saved.lay");
  QStringList filters;
  bool saving = false;
  WhenModal([&](QWidget* w) {
    auto* fd = qobject_cast<QFileDialog*>(w);
    ASSERT_NE(fd, nullptr);
    filters = fd->nameFilters();
    saving = fd->acceptMode() == QFileDialog::AcceptSave;
    fd->selectFile(chosen);
    // accept() is protected in QFileDialog and public in QDialog. The call is virtual, so the file
    // dialog's own version still runs.
    static_cast<QDialog*>(fd)->accept();  // QFileDialog::accept, which takes the chosen file
  });
  FileDialogRequest save;
  // In save mode the chosen file need not exist, and saved.lay does not.
  save.save = true;
  save.filter = "(*.lay)|*.lay|All Files (*.*)|*.*||";
  save.initialName = "*.lay";
  EXPECT_EQ(FileDialog(save), chosen);
  EXPECT_EQ(filters, (QStringList{"(*.lay)", "All Files (*.*)"}));
  EXPECT_TRUE(saving);

  WhenModal([](QWidget* w) { qobject_cast<QDialog*>(w)->reject(); });
  EXPECT_EQ(FileDialog(save), std::nullopt) << "cancel";
}

// "mill" typed into a save dialog becomes mill.lay, and it is mill.lay
// the dialog asks about replacing.
TEST(DefaultPromptHandler, ASaveDialogAddsTheDefaultSuffixBeforeAskingToReplace) {
  quarn::test::App();
  SetPromptHandler(nullptr);
  QTemporaryDir dir;
  // The file has to exist under its full name, or the dialog would have nothing to ask about.
  QFile existing(dir.filePath("mill.lay"));
  ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
  existing.close();
  QString asked;
  WhenModal([&](QWidget* w) {
    auto* fd = qobject_cast<QFileDialog*>(w);
    ASSERT_NE(fd, nullptr);
    fd->selectFile(dir.filePath("mill"));
    // Set up before accept(), which blocks while the question is open. By then the question is the
    // active modal widget, so this second timer finds it and not the file dialog.
    WhenModal([&](QWidget* q) {
      auto* box = qobject_cast<QMessageBox*>(q);
      ASSERT_NE(box, nullptr);
      asked = box->text();
      box->button(QMessageBox::Yes)->click();
    });
    static_cast<QDialog*>(fd)->accept();
  });
  FileDialogRequest save;
  save.save = true;
  save.filter = "(*.lay)|*.lay|All Files (*.*)|*.*||";
  save.defaultExtension = "lay";
  EXPECT_EQ(FileDialog(save), dir.filePath("mill.lay"));
  EXPECT_TRUE(asked.contains("mill.lay")) << asked.toStdString();
}

TEST(DefaultPromptHandler, ModalRunsTheDialogAndMapsItsResult) {
  quarn::test::App();
  SetPromptHandler(nullptr);
  QDialog d;
  WhenModal([](QWidget* w) { qobject_cast<QDialog*>(w)->accept(); });
  EXPECT_EQ(RunModal(d), IDOK);
  // Closing a QDialog by its window rejects it, so the second run of the same dialog ends in
  // IDCANCEL.
  WhenModal([](QWidget* w) { w->close(); });
  EXPECT_EQ(RunModal(d), IDCANCEL) << "the close box";
}

}  // namespace
}  // namespace quarn::ui
