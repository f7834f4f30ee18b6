// The dialog driven in-process, as an operator would drive it, with the real
// control module from the class registry and quarn-engine as a child.
#include <memory>
#include <variant>

#include <QAction>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTest>

#include "control/host_access.h"
#include "hosts/panelbench/about_dlg.h"
#include "hosts/panelbench/panelbench_dlg.h"
#include "hosts/panelbench/panelbench_icon.h"
#include "hosts/panelbench/panelbench_resources.h"
#include "hosts/shared/quarnocx.h"
#include "layout/layout_file.h"
#include "platform/automation/com_ptr.h"
#include "platform/ui/dialog_units.h"
#include "tests/hosts/panelbench/panelbench_test_support.h"

namespace quarn::panelbench {
namespace {

using namespace testing;

// Compared exactly, leading blank included.
constexpr char kSheetCaption[] = " Engine Configuration... Ports & Pins";
// Codes as the test engine records them. A refused start is still counted under kStart but brings
// no kRun; kStop appears when ExitTest ends an engine that was started.
constexpr char kStart[] = "0x222000";
constexpr char kRun[] = "0x222014";
constexpr char kStop[] = "0x222004";

QRect Du(const DuRectTemplate& r) { return ui::DuRect(r.x, r.y, r.width, r.height, ui::DialogUnits()); }

// The dialog is never run with exec(): Open() initialises and shows it, the tests click its
// buttons, and the outcome is read from the engine's record of codes, the answers given to prompts
// and the dialog's result().
class PanelbenchDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    App();
    ASSERT_FALSE(Box().isEmpty()) << "run through tests/isolated.sh";
    ASSERT_TRUE(RegisterModule());
    dir_ = Box() + "/run";
    ASSERT_TRUE(QDir().mkpath(dir_));
    // The dialog looks for default.lay in the working directory, so each test gets one below the
    // sandbox that holds no layout until UseExampleLayout() puts it there.
    ASSERT_TRUE(QDir::setCurrent(dir_));
  }
  void TearDown() override {
    // The dialog goes first, while its working directory is still the one it ran in and the engine
    // and the answers still exist.
    dialog_.reset();
    QDir::setCurrent(Box());
  }

  // Call it before Open(), which is when the layout is read. QFile::copy() does not overwrite, so
  // a second call in the same test would fail.
  void UseExampleLayout() { ASSERT_TRUE(QFile::copy(kSource + "/examples/default.lay", dir_ + "/default.lay")); }

  PanelbenchDlg& Open() {
    // On a second call the new dialog is constructed before the assignment destroys the old one,
    // so for a moment both exist.
    dialog_ = std::make_unique<PanelbenchDlg>();
    // EXPECT rather than ASSERT, because the ASSERT macros return without a value and can't be
    // used in a function that returns one.
    EXPECT_TRUE(dialog_->OnInitDialog()) << std::hex << dialog_->CreateResult();
    dialog_->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog_.get()));
    return *dialog_;
  }

  QPushButton* Button(int id) {
    for (QPushButton* b : dialog_->findChildren<QPushButton*>(Qt::FindDirectChildrenOnly))
      if (ui::ControlId(b) == id) return b;
    return nullptr;
  }
  void Click(int id) {
    QPushButton* b = Button(id);
    // A failed ASSERT leaves Click() but not the test that called it.
    ASSERT_NE(b, nullptr) << id;
    QTest::mouseClick(b, Qt::LeftButton);
  }

  // What the control placed on the dialog: every direct child but the
  // template's buttons, the control's container and the system menu.
  std::vector<QWidget*> Widgets() {
    std::vector<QWidget*> out;
    // Direct children come in the order they were added, and the tests index the result by that
    // order. The control's reset button is not a QPushButton, or the filter below would drop it
    // along with the template's buttons.
    for (QWidget* w : dialog_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
      if (qobject_cast<QPushButton*>(w) || qobject_cast<QMenu*>(w) || dynamic_cast<CQuarnocx*>(w)) continue;
      out.push_back(w);
    }
    return out;
  }

  uint8_t* Block() {
    automation::ComPtr<control::IQuarnocxHostAccess> access =
        automation::ComPtr<automation::IUnknown>(dialog_->Control().Control()).As<control::IQuarnocxHostAccess>();
    // Null when the control does not offer the interface. EncoderPresets checks this once, before
    // BlockWord() adds an offset to it.
    return access ? access->EngineBlockData() : nullptr;
  }
  int32_t BlockWord(int offset) {
    int32_t v = 0;
    // Copied byte by byte, so the offset needs no particular alignment.
    std::memcpy(&v, Block() + offset, 4);
    return v;
  }

  Answers answers_;
  Engine engine_;
  QString dir_;
  // Declared last and so destroyed first, should TearDown() not have done it already.
  std::unique_ptr<PanelbenchDlg> dialog_;
};

TEST_F(PanelbenchDialog, TheTemplateInDialogUnits) {
  PanelbenchDlg& d = Open();
  EXPECT_EQ(d.windowTitle(), "Panelbench");
  EXPECT_EQ(d.size(), ui::DuRect(0, 0, 376, 220, ui::DialogUnits()).size());
  EXPECT_FALSE(d.windowIcon().isNull());

  // Written out here rather than taken from the program's own table.
  struct Row {
    int id;
    const char* text;
    DuRectTemplate rect;
  };
  const Row rows[] = {
      {1, "ExitTest", {313, 193, 50, 14}},         {1001, "Start Engine", {7, 199, 50, 14}},
      {1002, "Add Reset", {61, 199, 50, 14}},      {1003, "Add DRO", {117, 199, 50, 14}},
      {1004, "Save Layout", {172, 199, 50, 14}},   {1005, "Load Layout", {227, 199, 50, 14}},
      {1006, "Set 1 to 999.9", {307, 7, 50, 14}},  {1007, "Set 2 to 888.8", {307, 23, 50, 14}},
      {1008, "Delete Layout", {201, 182, 50, 14}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.text);
    QPushButton* b = Button(r.id);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->text(), r.text);
    EXPECT_EQ(b->geometry(), Du(r.rect));
    // ExitTest, with id 1, is the one default button.
    EXPECT_EQ(b->isDefault(), r.id == 1);
  }
  // The rows above prove that each expected button exists; the count proves that there is no
  // other.
  EXPECT_EQ(d.findChildren<QPushButton*>(Qt::FindDirectChildrenOnly).size(), qsizetype(std::size(rows)));

  auto* control = dynamic_cast<CQuarnocx*>(ui::FindControlWidget(&d, 1000));
  ASSERT_NE(control, nullptr);
  // The lookup by id has to find the very object that the dialog hands out as Control().
  EXPECT_EQ(control, &d.Control());
  EXPECT_EQ(control->geometry(), ui::DuRect(161, 7, 16, 15, ui::DialogUnits()));
  EXPECT_NE(control->Dispatch(), nullptr);
  EXPECT_EQ(control->HostWindow(), &d) << "the control's widgets go on the dialog";
}

TEST_F(PanelbenchDialog, AboutItemOfTheSystemMenu) {
  PanelbenchDlg& d = Open();
  // The About item is found by its command number, 16, the same one OnSysCommand() takes below.
  QAction* about = d.SystemMenuAction(16);
  ASSERT_NE(about, nullptr);
  EXPECT_EQ(about->text(), "&About Panelbench...");
  const QList<QAction*> items = d.SystemMenu()->actions();
  ASSERT_GE(items.size(), 2);
  EXPECT_EQ(items.back(), about);
  EXPECT_TRUE(items[items.size() - 2]->isSeparator());

  about->trigger();
  EXPECT_EQ(answers_.dialogs, QStringList{"About Panelbench"});
  // The low four bits of a system command do not matter.
  d.OnSysCommand(16 | 0x7);
  EXPECT_EQ(answers_.dialogs, (QStringList{"About Panelbench", "About Panelbench"}));
  d.OnSysCommand(0x20);
  EXPECT_EQ(answers_.dialogs.size(), 2);
  EXPECT_TRUE(answers_.messages.empty());
}

TEST(PanelbenchAbout, DialogHundredInDialogUnits) {
  App();
  AboutDlg about;
  const ui::DialogBaseUnits units = ui::DialogUnits();
  // Only the top left corner is used; the size of 1 by 1 is there because DuRect() wants one.
  const auto at = [&](int x, int y) { return ui::DuRect(x, y, 1, 1, units).topLeft(); };
  EXPECT_EQ(about.windowTitle(), "About Panelbench");
  EXPECT_EQ(about.size(), ui::DuRect(0, 0, 235, 55, units).size());
  EXPECT_EQ(about.IconLabel()->pos(), at(11, 17));
  EXPECT_FALSE(about.IconLabel()->pixmap().isNull());

  QLabel* title = nullptr;
  QLabel* second = nullptr;
  // The second line is found by elimination, as the label that is neither the title nor the icon,
  // so its wording is not fixed here.
  for (QLabel* label : about.findChildren<QLabel*>()) {
    if (label->text() == "Panelbench Version 1.0")
      title = label;
    else if (label != about.IconLabel())
      second = label;
  }
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->pos(), at(40, 10));
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->pos(), at(40, 25));
  EXPECT_FALSE(second->text().isEmpty());

  QPushButton* ok = ui::FindControl<QPushButton>(&about, 1);
  ASSERT_EQ(ok, about.OkButton());
  EXPECT_EQ(ok->text(), "OK");
  EXPECT_EQ(ok->pos(), at(178, 7));
  // Shown first, or the check that the click hides the dialog would hold without any click.
  about.show();
  ok->click();
  EXPECT_EQ(about.result(), QDialog::Accepted);
  EXPECT_FALSE(about.isVisible());
}

TEST_F(PanelbenchDialog, TheSystemMenuOpensOnTheDialogOnly) {
  UseExampleLayout();
  PanelbenchDlg& d = Open();
  const QPoint empty(450, 200);
  // Guards the chosen point: if a widget ever covered it, the test would no longer be about the
  // bare dialog.
  ASSERT_EQ(d.childAt(empty), nullptr);
  QContextMenuEvent onDialog(QContextMenuEvent::Mouse, empty, d.mapToGlobal(empty));
  QApplication::sendEvent(&d, &onDialog);
  EXPECT_TRUE(d.SystemMenu()->isVisible());
  // Hidden again, so that the second half can tell a menu that stayed closed from one left open by
  // the first.
  d.SystemMenu()->hide();

  const QPoint onDro(20, 20);  // inside the X read-out of the example
  ASSERT_NE(d.childAt(onDro), nullptr);
  QContextMenuEvent onWidget(QContextMenuEvent::Mouse, onDro, d.mapToGlobal(onDro));
  // Sent to the dialog itself with a point over the read-out, as happens when a child passes the
  // event up. The dialog has to decide by the position, not by who received the event.
  QApplication::sendEvent(&d, &onWidget);
  EXPECT_FALSE(d.SystemMenu()->isVisible()) << "a widget's right click is its own";
}

TEST_F(PanelbenchDialog, WithoutDefaultLayoutNoWidgetsAndNoMessage) {
  Open();
  EXPECT_TRUE(Widgets().empty());
  EXPECT_TRUE(answers_.messages.empty());
  EXPECT_TRUE(answers_.dialogs.isEmpty());
  EXPECT_TRUE(answers_.fileRequests.empty());
  EXPECT_FALSE(dialog_->EngineStarted());
}

TEST_F(PanelbenchDialog, TheWidgetsOfDefaultLayout) {
  UseExampleLayout();
  const QByteArray text = ReadFile(dir_ + "/default.lay");
  // The expected widgets come from the same file, read by the layout reader, so the test follows
  // the example's coordinates. The counts of records and kinds are fixed here.
  const std::vector<layout::LayoutRecord> records =
      layout::ReadLayout(std::string_view(text.constData(), size_t(text.size())));
  ASSERT_EQ(records.size(), 5u);
  Open();
  const std::vector<QWidget*> widgets = Widgets();
  // Must be equal before the loop, which pairs widget i with record i.
  ASSERT_EQ(widgets.size(), records.size());
  int dros = 0, buttons = 0;
  for (size_t i = 0; i < records.size(); ++i) {
    SCOPED_TRACE(i);
    const layout::Rect r = std::visit([](const auto& rec) { return rec.rect; }, records[i]);
    // A record's right and bottom lie just outside the widget, while QRect's two-point form
    // includes both corners. From left 10 and right 60 it gets 10 to 59, a width of 50.
    EXPECT_EQ(widgets[i]->geometry(), QRect(QPoint(r.left, r.top), QPoint(r.right - 1, r.bottom - 1)));
    EXPECT_TRUE(widgets[i]->isVisible());
    if (std::holds_alternative<layout::DroRecord>(records[i])) {
      // The id follows the record's place among all records, not among the read-outs, so a reset
      // button in between uses up a number.
      EXPECT_EQ(ui::ControlId(widgets[i]), 1024 + int(i));
      ++dros;
    } else {
      EXPECT_EQ(ui::ControlId(widgets[i]), 1);
      ++buttons;
    }
  }
  EXPECT_EQ(dros, 4);
  EXPECT_EQ(buttons, 1);
  EXPECT_TRUE(answers_.messages.empty());
}

TEST_F(PanelbenchDialog, NoEngineInitFailsAndStartIsNeverCalled) {
  Open();
  Click(1001);
  // A StartEngine without a driver would have said "Error Starting Timer".
  EXPECT_EQ(answers_.messages, (std::vector<Answers::Shown>{{"Problem initializing engine", "panelbench"}}));
  EXPECT_TRUE(answers_.dialogs.isEmpty()) << "no configuration without a driver";
  EXPECT_FALSE(dialog_->EngineStarted());

  // It keeps running; ExitTest then stops nothing.
  ASSERT_TRUE(engine_.Start());
  Click(1);
  EXPECT_EQ(dialog_->result(), QDialog::Accepted);
  EXPECT_FALSE(dialog_->isVisible());
  // The engine came up after the failed click, so an empty record shows that ExitTest sent it
  // nothing at all.
  EXPECT_TRUE(engine_.Codes().empty());
}

TEST_F(PanelbenchDialog, RefusedStartShowsItsMessage) {
  ASSERT_TRUE(engine_.Start({"--refuse-start"}));
  Open();
  Click(1001);
  EXPECT_EQ(answers_.dialogs, QStringList{kSheetCaption}) << "the first start configures the machine";
  // Order matters: the configuration sheet speaks before the engine is asked to start, and the
  // refusal comes after.
  EXPECT_EQ(answers_.messages, (std::vector<Answers::Shown>{{kFreshPinPlan, ui::DefaultCaption()},
                                                            {"Problem starting engine", "panelbench"}}));
  EXPECT_FALSE(dialog_->EngineStarted());
  EXPECT_EQ(engine_.Count(kStart), 1);
  // The refused start ends the sequence, so the run code is never sent.
  EXPECT_EQ(engine_.Count(kRun), 0);

  Click(1);
  EXPECT_EQ(engine_.Count(kStop), 0) << "an engine that did not start is not stopped";
  EXPECT_EQ(dialog_->result(), QDialog::Accepted);
}

TEST_F(PanelbenchDialog, ExitTestAfterAStartStopsTheEngine) {
  ASSERT_TRUE(engine_.Start());
  Open();
  Click(1001);
  // The sheet's OK on the fresh store, kept with OK; the sheet's message
  // has the default caption, the host's own messages its name.
  EXPECT_EQ(answers_.messages, (std::vector<Answers::Shown>{{kFreshPinPlan, ui::DefaultCaption()}}));
  // Cleared so that the check at the end covers the second start and the exit alone.
  answers_.messages.clear();
  EXPECT_TRUE(dialog_->EngineStarted());
  EXPECT_EQ(engine_.Count(kRun), 1);
  // Not disabled: a second click initialises and starts again.
  Click(1001);
  EXPECT_EQ(answers_.dialogs, QStringList{kSheetCaption}) << "configured once";
  // Both clicks reach the driver, and the second does not stop the engine first.
  EXPECT_EQ(engine_.Count(kStart), 2);
  EXPECT_EQ(engine_.Count(kStop), 0);

  Click(1);
  // One stop, although the engine was started twice.
  EXPECT_EQ(engine_.Count(kStop), 1);
  EXPECT_EQ(dialog_->result(), QDialog::Accepted);
  EXPECT_FALSE(dialog_->isVisible());
  EXPECT_TRUE(answers_.messages.empty());
}

TEST_F(PanelbenchDialog, EscapeAndTheCloseBoxLeaveTheEngineRunning) {
  ASSERT_TRUE(engine_.Start());
  // Both rounds use the same engine process, so the second dialog starts an engine that the first
  // one left running.
  for (const bool escape : {true, false}) {
    SCOPED_TRACE(escape ? "Escape" : "close box");
    Open();
    Click(1001);
    ASSERT_TRUE(dialog_->EngineStarted());
    if (escape) {
      QTest::keyClick(dialog_.get(), Qt::Key_Escape);
    } else {
      dialog_->close();
    }
    EXPECT_FALSE(dialog_->isVisible());
    EXPECT_EQ(dialog_->result(), QDialog::Rejected);
    EXPECT_EQ(engine_.Count(kStop), 0);
  }
  // One run for each round: the counts add up over both dialogs.
  EXPECT_EQ(engine_.Count(kRun), 2);
}

TEST_F(PanelbenchDialog, AddResetAddDroAndDeleteLayout) {
  Open();
  Click(1002);
  std::vector<QWidget*> widgets = Widgets();
  ASSERT_EQ(widgets.size(), 1u);
  EXPECT_EQ(widgets[0]->geometry(), QRect(10, 10, 50, 20)) << "pixels of the dialog's client area";
  EXPECT_EQ(ui::ControlId(widgets[0]), 1);

  Click(1003);
  widgets = Widgets();
  ASSERT_EQ(widgets.size(), 2u);
  EXPECT_EQ(widgets[1]->geometry(), QRect(30, 30, 150, 25));
  // 1024 plus its place: the read-out is the second widget, index 1, after the reset button. This
  // is the same numbering as for widgets read from a layout.
  EXPECT_EQ(ui::ControlId(widgets[1]), 1025);

  Click(1008);
  EXPECT_TRUE(Widgets().empty());
  EXPECT_TRUE(answers_.messages.empty());
}

TEST_F(PanelbenchDialog, EncoderPresets) {
  Open();
  ASSERT_NE(Block(), nullptr);
  // Three words 104 bytes apart, at 33688, 33792 and 33896. The presets write to the first two.
  constexpr int kAbs0 = 33664 + 24, kAbs1 = kAbs0 + 104, kAbs2 = kAbs1 + 104;
  // Its value is not assumed to be 0; it is read beforehand and must be the same after both
  // clicks.
  const int32_t third = BlockWord(kAbs2);
  Click(1006);
  EXPECT_EQ(BlockWord(kAbs0), 999999);
  Click(1007);
  EXPECT_EQ(BlockWord(kAbs1), 888888);
  // Read again after the second click, to show that setting 2 leaves 1 as it was.
  EXPECT_EQ(BlockWord(kAbs0), 999999);
  EXPECT_EQ(BlockWord(kAbs2), third);
}

TEST_F(PanelbenchDialog, SaveLayoutAndLoadLayoutAskForTheFile) {
  UseExampleLayout();
  Open();
  const QString saved = Box() + "/saved.lay";
  // The answer is queued before the click, because the request for a file is made and answered
  // while the click is being handled.
  answers_.fileAnswers.push_back(saved);
  Click(1004);
  ASSERT_EQ(answers_.fileRequests.size(), 1u);
  EXPECT_TRUE(answers_.fileRequests[0].save);
  EXPECT_EQ(answers_.fileRequests[0].initialName, "*.lay");
  // The example is written as the control writes: it saves back unchanged.
  EXPECT_EQ(ReadFile(saved), ReadFile(dir_ + "/default.lay"));

  // Emptied first, so the five widgets counted after loading can't be those that were there
  // before.
  Click(1008);
  ASSERT_TRUE(Widgets().empty());
  answers_.fileAnswers.push_back(saved);
  Click(1005);
  ASSERT_EQ(answers_.fileRequests.size(), 2u);
  EXPECT_FALSE(answers_.fileRequests[1].save);
  EXPECT_EQ(Widgets().size(), 5u);

  // Cancelled: the old widgets are gone all the same.
  Click(1005);
  EXPECT_TRUE(Widgets().empty());
  EXPECT_TRUE(answers_.messages.empty());
}

TEST_F(PanelbenchDialog, MinimisedItPaintsOnlyTheIconCentred) {
  PanelbenchDlg& d = Open();
  const QPoint at = CentredIconOrigin(d.size(), QSize(32, 32));
  // No widget may cover the sampled spot, or its colours would end up in the picture instead of
  // the dialog's own painting.
  ASSERT_EQ(d.childAt(at + QPoint(16, 16)), nullptr);
  const QImage icon = PanelbenchIconImage(32);
  const QPoint red(25, 16);  // inside the icon's stop button
  // Checks the sample point on the icon itself, so that a redrawn icon fails here and not in the
  // comparisons below.
  ASSERT_GT(qRed(icon.pixel(red)), 0xA0);

  const QImage normal = d.grab().toImage();
  // Red minus green is near 0 on a grey background and large on the stop button, so a small
  // difference means that the icon is not drawn in the normal state.
  EXPECT_LT(qRed(normal.pixel(at + red)) - qGreen(normal.pixel(at + red)), 0x40);
  d.setWindowState(Qt::WindowMinimized);
  // grab() renders the dialog into a pixmap through its paint code, so a minimised window can be
  // examined without being on the screen.
  const QImage minimised = d.grab().toImage();
  EXPECT_GT(qRed(minimised.pixel(at + red)), 0xA0);
  EXPECT_LT(qGreen(minimised.pixel(at + red)), 0x40);
}

}  // namespace
}  // namespace quarn::panelbench
