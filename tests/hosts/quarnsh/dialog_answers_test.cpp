// Answering prompts from a script: messages, file dialogs, and modal
// dialogs driven through their controls as an operator would.
#include "hosts/quarnsh/script_prompts.h"

#include <sstream>

#include <gtest/gtest.h>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

#include "hosts/quarnsh/dialog_actions.h"
#include "platform/ui/control_id.h"
#include "platform/ui/prompt.h"
#include "tests/support/qt_app.h"

namespace quarn::quarnsh {
namespace {

using ui::SetControlId;

// A small dialog in the manner of the configuration pages: an edit field,
// a check box, radio buttons, a drop-down list, a list, two tabs that may
// only be left with a number in the field, and OK, Cancel and Apply.
class SampleDialog : public QDialog {
 public:
  explicit SampleDialog(const QString& title = "Sample") {
    setWindowTitle(title);
    auto* layout = new QVBoxLayout(this);
    tabs = new QTabBar(this);
    tabs->addTab("First");
    tabs->addTab("Second");
    // The dialog sees a tab click before the tab bar does, which lets it refuse the change.
    tabs->installEventFilter(this);
    edit = new QLineEdit("old", this);
    check = new QCheckBox("Port Enabled", this);
    radioA = new QRadioButton("A", this);
    radioB = new QRadioButton("B", this);
    // Radio buttons under one parent exclude each other, so checking B later must clear A without
    // a separate action.
    radioA->setChecked(true);
    combo = new QComboBox(this);
    combo->addItems({"0x378", "0x278", "0x3bc"});
    list = new QListWidget(this);
    list->addItems({"one", "two"});
    disabled = new QCheckBox("Greyed", this);
    disabled->setEnabled(false);
    nested = new QPushButton("More...", this);
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Apply, this);
    for (QWidget* w :
         std::initializer_list<QWidget*>{tabs, edit, check, radioA, radioB, combo, list, disabled, nested, box})
      layout->addWidget(w);
    // Scripts name controls by these numbers, and the expected error texts repeat them.
    SetControlId(edit, 1236);
    SetControlId(check, 1039);
    SetControlId(radioA, 1100);
    SetControlId(radioB, 1101);
    SetControlId(combo, 1042);
    SetControlId(list, 1050);
    SetControlId(disabled, 1084);
    SetControlId(nested, 1200);
    SetControlId(box->button(QDialogButtonBox::Ok), ui::IDOK);
    SetControlId(box->button(QDialogButtonBox::Cancel), ui::IDCANCEL);
    // Apply carries no id: found by its role.
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Apply is only counted. It does not close the dialog, unlike OK and Cancel.
    connect(box->button(QDialogButtonBox::Apply), &QPushButton::clicked, this, [this] { ++applied; });
    // This signal is sent for edits made by the user and not for setText, so the count shows that
    // the text came in as typing. The clicked, activated and itemClicked connections below
    // likewise ignore changes made by plain setters.
    connect(edit, &QLineEdit::textEdited, this, [this] { ++edits; });
    connect(check, &QCheckBox::clicked, this, [this] { ++checkClicks; });
    connect(combo, &QComboBox::activated, this, [this](int i) { activatedIndex = i; });
    connect(list, &QListWidget::itemClicked, this, [this] { ++listClicks; });
    // The inner dialog runs its own modal loop inside this click handler, so the press that opened
    // it does not return until the inner one has closed.
    connect(nested, &QPushButton::clicked, this, [this] {
      QDialog inner;
      inner.setWindowTitle("Inner");
      nestedResult = ui::RunModal(inner);
    });
  }

  // Returning true swallows the press, so the tab bar never sees it and stays on its page. The
  // initial text \"old\" is not a number, hence a fresh dialog refuses its first tab click.
  bool eventFilter(QObject* o, QEvent* e) override {
    if (o == tabs && e->type() == QEvent::MouseButtonPress) {
      bool number = false;
      edit->text().toInt(&number);
      if (!number) {
        ui::MessageBox("Please enter an integer.");
        return true;  // the tab change is refused
      }
    }
    return QDialog::eventFilter(o, e);
  }

  // Changes the caption only once the dialog is being shown, for the test that answers must match
  // the final caption and not the one set at construction.
  void showEvent(QShowEvent* e) override {
    ++shown;
    if (!titleOnShow.isEmpty()) setWindowTitle(titleOnShow);
    QDialog::showEvent(e);
  }

  QTabBar* tabs;
  QLineEdit* edit;
  QCheckBox* check;
  QRadioButton *radioA, *radioB;
  QComboBox* combo;
  QListWidget* list;
  QCheckBox* disabled;
  QPushButton* nested;
  QString titleOnShow;
  // The activated index starts at -1 because 0 is a valid item.
  int shown = 0, edits = 0, checkClicks = 0, applied = 0, listClicks = 0, activatedIndex = -1;
  int nestedResult = 0;
};

// Uses EXPECT rather than ASSERT because ASSERT can only be used in functions returning void. A
// parse failure marks the test failed and yields an empty list, so the dialog still runs and
// closes.
std::vector<DialogAction> Actions(std::vector<std::string> words) {
  Result<std::vector<DialogAction>> a = ParseDialogActions(words);
  EXPECT_TRUE(a.ok()) << a.error();
  return a.ok() ? a.value() : std::vector<DialogAction>{};
}

// The stream is declared before the prompts that write to it, so it is built first and destroyed
// last. Each test gets a fresh pair, with nothing queued or recorded.
class DialogAnswers : public ::testing::Test {
 protected:
  QApplication& app_ = quarn::test::App();  // before the recorder, which watches it
  std::ostringstream out;
  ScriptPrompts prompts{out};
};

// A yes/no question is answered Yes and a plain message OK, with nothing queued beforehand. Taking
// the messages also empties the record, so the second call finds none.
TEST_F(DialogAnswers, MessagesAreRecordedAndAnsweredAtOnce) {
  EXPECT_EQ(ui::MessageBox("DRO creation Failed"), ui::IDOK);
  EXPECT_EQ(ui::MessageBox("Sure?", {}, ui::MB_YESNO), ui::IDYES);
  const std::vector<QString> m = prompts.TakeMessages();
  EXPECT_EQ(m, (std::vector<QString>{"DRO creation Failed", "Sure?"}));
  EXPECT_TRUE(prompts.TakeMessages().empty());
}

TEST_F(DialogAnswers, FileDialogsTakeQueuedAnswersInOrder) {
  prompts.QueueFile(QString("/tmp/a.lay"));
  // An empty answer is a deliberate Cancel and uses up one place in the queue.
  prompts.QueueFile(std::nullopt);
  ui::FileDialogRequest open;
  EXPECT_EQ(ui::FileDialog(open), QString("/tmp/a.lay"));
  EXPECT_EQ(ui::FileDialog(open), std::nullopt);
  // Both answers so far were queued, the Cancel included, so nothing is reported. Only the
  // requests made after the queue has run out print a line, and the save flag decides the name in
  // it.
  EXPECT_EQ(out.str(), "");
  ui::FileDialogRequest save;
  save.save = true;
  EXPECT_EQ(ui::FileDialog(save), std::nullopt);
  EXPECT_EQ(ui::FileDialog(open), std::nullopt);
  EXPECT_EQ(out.str(), "dialog: Save As (closed)\ndialog: Open (closed)\n");
}

// Without an answer the dialog is still really shown once, then cancelled and reported. That is no
// error, so a script can pass over dialogs it does not care about.
TEST_F(DialogAnswers, UnansweredDialogIsShownThenCancelled) {
  SampleDialog d("About Quarnocx Control");
  EXPECT_EQ(ui::RunModal(d), ui::IDCANCEL);
  EXPECT_EQ(d.shown, 1);
  EXPECT_EQ(out.str(), "dialog: About Quarnocx Control (closed)\n");
  EXPECT_EQ(prompts.TakeError(), std::nullopt);
}

// Items are counted from 0, so selecting 2 in the combo box picks the third entry and 1 in the
// list picks the second. The notification counters prove that the dialog's own handlers ran, not
// just that the final state is right.
TEST_F(DialogAnswers, ActionsWorkTheControlsAsAnOperatorWould) {
  SampleDialog d;
  prompts.QueueDialog("Sample", Actions({"set", "1236", "25", "check", "1039", "1", "check", "1101", "1", "select",
                                         "1042", "2", "select", "1050", "1", "press", "1"}));
  EXPECT_EQ(ui::RunModal(d), ui::IDOK);
  EXPECT_EQ(d.edit->text(), "25");
  // Typing 25 gives two edits, so removing the old text does not count as an edit of its own.
  EXPECT_EQ(d.edits, 2) << "one edit notification per key";
  EXPECT_TRUE(d.check->isChecked());
  EXPECT_EQ(d.checkClicks, 1);
  EXPECT_TRUE(d.radioB->isChecked());
  EXPECT_FALSE(d.radioA->isChecked());
  EXPECT_EQ(d.combo->currentIndex(), 2);
  EXPECT_EQ(d.activatedIndex, 2);
  EXPECT_EQ(d.list->currentRow(), 1);
  EXPECT_EQ(d.listClicks, 1);
  EXPECT_EQ(out.str(), "") << "closed by its own OK";
}

// The box is already checked, so asking for 1 must not click it, as a click would clear it.
// Pressing Cancel closes the dialog from within, and so no closing line is printed.
TEST_F(DialogAnswers, CheckClicksOnlyWhenTheStateDiffers) {
  SampleDialog d;
  d.check->setChecked(true);
  prompts.QueueDialog("Sample", Actions({"check", "1039", "1", "press", "2"}));
  EXPECT_EQ(ui::RunModal(d), ui::IDCANCEL);
  EXPECT_EQ(d.checkClicks, 0);
  EXPECT_EQ(out.str(), "");
}

// With no keys to type, clearing must still reach the dialog as one edit.
TEST_F(DialogAnswers, EmptyTextClearsTheField) {
  SampleDialog d;
  prompts.QueueDialog("Sample", Actions({"set", "1236", "", "press", "1"}));
  ui::RunModal(d);
  EXPECT_EQ(d.edit->text(), "");
  EXPECT_EQ(d.edits, 1);
}

// No control here has the id 0x3021, so the press has to find Apply by its role in the button box.
// When the actions run out with the dialog still open, it is cancelled and reported.
TEST_F(DialogAnswers, ApplyLeavesTheDialogOpenSoItIsCancelled) {
  SampleDialog d;
  prompts.QueueDialog("Sample", Actions({"press", "0x3021"}));
  EXPECT_EQ(ui::RunModal(d), ui::IDCANCEL);
  EXPECT_EQ(d.applied, 1);
  EXPECT_EQ(out.str(), "dialog: Sample (closed)\n");
}

// Tabs are counted from 1, so tab 2 is index 1. The first click meets the text \"old\" and is
// refused with a message. That refusal is the dialog's own behaviour and not a script error, so
// the remaining actions carry on: 7 is typed and the same click then succeeds.
TEST_F(DialogAnswers, TabClickCanBeRefusedByTheDialog) {
  SampleDialog d;
  prompts.QueueDialog("Sample", Actions({"tab", "2", "set", "1236", "7", "tab", "2", "press", "1"}));
  ui::RunModal(d);
  EXPECT_EQ(prompts.TakeMessages(), std::vector<QString>{"Please enter an integer."});
  EXPECT_EQ(d.tabs->currentIndex(), 1) << "the second click, with a number, went through";
  EXPECT_EQ(prompts.TakeError(), std::nullopt);
}

// Closing by script counts as an answer, unlike the cancel that follows when actions run out, and
// so prints nothing.
TEST_F(DialogAnswers, CloseBoxEndsTheDialogWithoutAReport) {
  SampleDialog d;
  prompts.QueueDialog("Sample", Actions({"close"}));
  EXPECT_EQ(ui::RunModal(d), ui::IDCANCEL);
  EXPECT_EQ(out.str(), "");
}

// The queued answer must survive the dialog called Other and wait for its own caption. The second
// dialog is built as Placeholder and becomes Units while being shown, so matching any earlier
// would miss it.
TEST_F(DialogAnswers, AnswersMatchTheCaptionAsShown) {
  SampleDialog other("Other"), late("Placeholder");
  late.titleOnShow = "Units";
  prompts.QueueDialog("Units", Actions({"press", "1"}));
  EXPECT_EQ(ui::RunModal(other), ui::IDCANCEL) << "not this dialog's answer";
  EXPECT_EQ(ui::RunModal(late), ui::IDOK);
  EXPECT_EQ(out.str(), "dialog: Other (closed)\n");
}

// The outer script is held at press 1200 while Inner runs, then goes on to press OK. Inner has an
// answer with no actions, which ends like no answer at all: cancelled and reported.
TEST_F(DialogAnswers, NestedDialogsTakeTheirOwnAnswers) {
  SampleDialog d;
  prompts.QueueDialog("Sample", Actions({"press", "1200", "press", "1"}));
  prompts.QueueDialog("Inner", {});
  EXPECT_EQ(ui::RunModal(d), ui::IDOK);
  EXPECT_EQ(d.nestedResult, ui::IDCANCEL);
  EXPECT_EQ(out.str(), "dialog: Inner (closed)\n");
}

// Each error names the dialog, the action as described and the cause. In the last case the first
// press closes the dialog, so the second has nothing left to act on.
TEST_F(DialogAnswers, ActionsThatCannotBeDoneFailTheScript) {
  struct Case {
    std::vector<std::string> words;
    const char* error;
  };
  const Case cases[] = {
      {{"press", "99"}, "dialog \"Sample\": press 99: no control 99"},
      {{"set", "1039", "x"}, "dialog \"Sample\": set 1039 \"x\": control 1039 is not a line edit"},
      {{"check", "1236", "1"}, "dialog \"Sample\": check 1236 1: control 1236 is not a check box or radio button"},
      {{"check", "1084", "1"}, "dialog \"Sample\": check 1084 1: control 1084 is disabled"},
      {{"select", "1042", "3"}, "dialog \"Sample\": select 1042 3: control 1042 has no item 3 (3 items)"},
      {{"select", "1039", "0"}, "dialog \"Sample\": select 1039 0: control 1039 is not a combo box or list"},
      {{"tab", "3"}, "dialog \"Sample\": tab 3: no tab at position 3 (2 tabs)"},
      {{"press", "1", "press", "2"}, "dialog \"Sample\": press 2: the dialog is closed"},
  };
  for (const Case& c : cases) {
    out.str("");
    SampleDialog d;
    prompts.QueueDialog("Sample", Actions(c.words));
    ui::RunModal(d);
    EXPECT_EQ(prompts.TakeError(), std::optional<std::string>(c.error));
    // A failed action must not leave the modal loop running, or the script would hang here.
    EXPECT_FALSE(d.isVisible());
  }
}

// Values are printed as each get is reached, so the same control shows its state before and after
// a change. Text is quoted with inner quotes escaped, check boxes and radio buttons print 0 or 1,
// and a disabled control can still be read although it cannot be worked.
TEST_F(DialogAnswers, GetPrintsWhatAControlShowsAndWhetherItIsGreyed) {
  SampleDialog d;
  d.nested->setEnabled(false);
  prompts.QueueDialog("Sample", Actions({"get",  "1236",  "set",  "1236", "say \"hi\"", "get",  "1236",  "get",
                                         "1039", "check", "1039", "1",    "get",        "1039", "get",   "1084",
                                         "get",  "1101",  "get",  "1042", "get",        "1200", "press", "1"}));
  EXPECT_EQ(ui::RunModal(d), ui::IDOK);
  EXPECT_EQ(prompts.TakeError(), std::nullopt);
  EXPECT_EQ(out.str(),
            "control 1236: \"old\" enabled\n"
            "control 1236: \"say \\\"hi\\\"\" enabled\n"
            "control 1039: 0 enabled\n"
            "control 1039: 1 enabled\n"
            "control 1084: 0 greyed\n"
            "control 1101: 0 enabled\n"
            "control 1042: \"0x378\" enabled\n"
            "control 1200: \"More...\" greyed\n");
}

TEST_F(DialogAnswers, GetRefusesWhatTheOperatorCannotRead) {
  const struct {
    std::vector<std::string> words;
    const char* error;
  } cases[] = {
      {{"get", "99"}, "dialog \"Sample\": get 99: no control 99"},
      {{"get", "1050"}, "dialog \"Sample\": get 1050: control 1050 shows no text or state"},
      {{"get", "1300"}, "dialog \"Sample\": get 1300: control 1300 is not shown"},
  };
  for (const auto& c : cases) {
    out.str("");
    SampleDialog d;
    auto* hidden = new QLineEdit("secret", &d);
    SetControlId(hidden, 1300);
    // Hidden explicitly, since a child that is not would be shown along with its dialog.
    hidden->hide();
    prompts.QueueDialog("Sample", Actions(c.words));
    ui::RunModal(d);
    EXPECT_EQ(prompts.TakeError(), std::optional<std::string>(c.error));
    // The refused get prints no value, so the text of the hidden field does not leak into the
    // output. What remains is the report of the dialog being closed.
    EXPECT_EQ(out.str(), "dialog: Sample (closed)\n");
  }
}

// Pages of a property sheet reuse ids: the control in view is the one meant.
TEST_F(DialogAnswers, OfControlsSharingAnIdTheOneShownIsWorked) {
  QDialog d;
  d.setWindowTitle("Pages");
  auto* layout = new QVBoxLayout(&d);
  auto* pages = new QStackedWidget(&d);
  layout->addWidget(pages);
  QCheckBox* first = new QCheckBox("Z Axis Enabled");
  QCheckBox* second = new QCheckBox("Limit Y ++");
  // Both boxes get the id 1051, each on its own page of the stack.
  for (QCheckBox* box : {first, second}) {
    auto* page = new QWidget;
    (new QVBoxLayout(page))->addWidget(box);
    SetControlId(box, 1051);
    pages->addWidget(page);
  }
  // The second page is in view and the first is hidden, so a lookup that stopped at the first
  // match would work the wrong box.
  pages->setCurrentIndex(1);
  prompts.QueueDialog("Pages", Actions({"check", "1051", "1", "get", "1051"}));
  ui::RunModal(d);
  EXPECT_EQ(prompts.TakeError(), std::nullopt);
  EXPECT_TRUE(second->isChecked());
  EXPECT_FALSE(first->isChecked());
  EXPECT_EQ(out.str(), "control 1051: 1 enabled\ndialog: Pages (closed)\n");
}

// Calling exec directly bypasses RunModal. The dialog must still be noticed and rejected,
// otherwise exec would wait for ever, and the script fails with an error naming it.
TEST_F(DialogAnswers, DialogShownPastTheServiceIsClosedAndFails) {
  SampleDialog d("Rogue");
  EXPECT_EQ(d.exec(), QDialog::Rejected);
  EXPECT_EQ(prompts.TakeError(), std::optional<std::string>("dialog \"Rogue\" was shown past the prompt service"));
  EXPECT_EQ(out.str(), "dialog: Rogue (closed)\n");
}

}  // namespace
}  // namespace quarn::quarnsh
