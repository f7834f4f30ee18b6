/*
 * Checks a tabbed property sheet by the exact order in which it notifies its pages. Each LogPage
 * writes entries such as "p0:kill" to a log shared by the pages of its sheet, and the fixture
 * drives a sheet of three pages through tab clicks, keys and buttons. Tests clear the log just
 * before the step they look at and compare what follows. Several rely on a page having no window
 * until it is first selected, since unvisited pages take no part in OK, Apply or Cancel. The last
 * test covers how tabs are spread over rows.
 */
#include "platform/ui/property_sheet.h"

#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTest>

#include "platform/ui/control_id.h"
#include "platform/ui/ddx.h"
#include "tests/platform/ui/ui_test_support.h"

namespace quarn::ui {
namespace {

using test::ScriptedPrompts;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr int kEdit = 1000;

// A page with one integer field (0 to 99) that logs every notification.
class LogPage : public PropertyPage {
 public:
  // The log is held by reference, so it must outlive the page.
  LogPage(std::vector<std::string>& log, std::string name)
      : PropertyPage(100, QString::fromStdString(name)), log_(log), name_(std::move(name)) {}

  void CreateControls() override {
    Log("create");
    edit = new QLineEdit(this);
    SetControlId(edit, kEdit);
  }
  bool OnInitDialog() override {
    Log("init");
    return PropertyPage::OnInitDialog();
  }
  // Returns false when the text is not an integer from 0 to 99, which is how a page says that it
  // cannot be left.
  bool DoDataExchange(bool save) override {
    DataExchange dx(this, save);
    dx.Text(kEdit, value, 0, 99);
    return dx.ok();
  }
  bool OnSetActive() override {
    Log("set");
    return acceptActivation;
  }
  bool OnKillActive() override {
    Log("kill");
    return PropertyPage::OnKillActive();
  }
  void OnOK() override { Log("ok"); }
  void OnReset() override { Log("reset"); }
  void OnShowWindow(bool show) override { Log(show ? "show" : "hide"); }

  // Null until CreateControls runs, so a test may use it only after the page has been selected.
  QLineEdit* edit = nullptr;
  int32_t value = 0;
  // A test clears this to make the page refuse to become active.
  bool acceptActivation = true;

 private:
  void Log(const char* what) { log_.push_back(name_ + ":" + what); }
  std::vector<std::string>& log_;
  std::string name_;
};

class SheetFixture : public ::testing::Test {
 protected:
  SheetFixture() : sheet("Sheet") {
    for (const char* name : {"p0", "p1", "p2"}) {
      // Pages are added in the order of their names, so pages[i] belongs to tab i.
      pages.push_back(new LogPage(log, name));
      sheet.AddPage(pages.back());
    }
  }

  // Drops the entries made by the first page's creation, so that a test sees only what it causes
  // itself.
  void Open() {
    sheet.show();
    log.clear();
  }
  void ClickTab(int index) {
    QTest::mouseClick(sheet.TabBar(), Qt::LeftButton, {}, sheet.TabBar()->tabRect(index).center());
  }
  void Press(int id) {
    auto* button = FindControl<QPushButton>(&sheet, id);
    ASSERT_NE(button, nullptr) << id;
    // click() does nothing on a disabled button. Without this check a test could go on as if the
    // press had worked.
    ASSERT_TRUE(button->isEnabled()) << id;
    button->click();
  }
  // The log entries that end in `what`, in their order: ":ok" picks "p0:ok" and "p2:ok". The size
  // test comes first because the unsigned subtraction after it would wrap for a shorter entry.
  std::vector<std::string> Only(const std::string& what) const {
    std::vector<std::string> out;
    for (const auto& e : log)
      if (e.size() > what.size() && e.compare(e.size() - what.size(), what.size(), what) == 0) out.push_back(e);
    return out;
  }

  ScriptedPrompts prompts;
  // Declared before `sheet`, so it is destroyed after it, as the pages write to it.
  std::vector<std::string> log;
  PropertySheet sheet;
  std::vector<LogPage*> pages;
};

TEST_F(SheetFixture, TabsCarryThePageCaptionsAndButtonsTheirIds) {
  ASSERT_EQ(sheet.TabBar()->count(), 3);
  EXPECT_EQ(sheet.TabBar()->tabText(2), "p2");
  EXPECT_EQ(sheet.windowTitle(), "Sheet");
  // Plain numbers are used here and not the named constants, so a change to a constant would show
  // up.
  EXPECT_EQ(FindControl<QPushButton>(&sheet, 1), sheet.OkButton());
  EXPECT_EQ(FindControl<QPushButton>(&sheet, 2), sheet.CancelButton());
  EXPECT_EQ(FindControl<QPushButton>(&sheet, 0x3021), sheet.ApplyButton());
}

TEST_F(SheetFixture, PageWindowIsMadeOnFirstSelectionOnly) {
  EXPECT_FALSE(pages[0]->HasWindow());
  sheet.show();
  EXPECT_THAT(log, ElementsAre("p0:create", "p0:init", "p0:set", "p0:show"));
  EXPECT_FALSE(pages[1]->HasWindow());
  EXPECT_EQ(pages[1]->edit, nullptr);
  EXPECT_TRUE(pages[0]->edit->isVisible());

  log.clear();
  ClickTab(2);
  EXPECT_EQ(sheet.GetActiveIndex(), 2);
  EXPECT_EQ(sheet.TabBar()->currentIndex(), 2);
  // The old page must agree to go before the new one gets a window, and it is hidden only after
  // the new one has accepted activation. A refusal at either step thus leaves the old page on
  // screen.
  EXPECT_THAT(log, ElementsAre("p0:kill", "p2:create", "p2:init", "p2:set", "p0:hide", "p2:show"));
  EXPECT_FALSE(pages[1]->HasWindow());
  EXPECT_TRUE(pages[2]->edit->isVisible());
  EXPECT_FALSE(pages[0]->edit->isVisible());

  // Coming back makes nothing again.
  log.clear();
  ClickTab(0);
  // The second visit has no create or init, so the page's controls and their contents are kept.
  EXPECT_THAT(log, ElementsAre("p2:kill", "p0:set", "p2:hide", "p0:show"));
}

TEST_F(SheetFixture, StartPageCanBeChosenBeforeShowing) {
  ASSERT_TRUE(sheet.SetActivePage(1));
  sheet.show();
  EXPECT_EQ(sheet.GetActiveIndex(), 1);
  EXPECT_EQ(sheet.TabBar()->currentIndex(), 1);
  EXPECT_FALSE(pages[0]->HasWindow());
  // The last page is 2. An index past the end is turned down and not clamped.
  EXPECT_FALSE(sheet.SetActivePage(3));
}

TEST_F(SheetFixture, RefusedFieldKeepsThePageWhicheverWayItIsLeft) {
  const std::vector<std::pair<const char*, std::function<void()>>> ways = {
      {"tab click", [&] { ClickTab(1); }},
      {"arrow key on the tabs", [&] { QTest::keyClick(sheet.TabBar(), Qt::Key_Right); }},
      {"Ctrl+Tab", [&] { QTest::keyClick(&sheet, Qt::Key_Tab, Qt::ControlModifier); }},
      {"SetActivePage", [&] { EXPECT_FALSE(sheet.SetActivePage(2)); }},
      {"OK", [&] { Press(IDOK); }},
      {"Enter", [&] { QTest::keyClick(pages[0]->edit, Qt::Key_Return); }},
      {"Apply", [&] { Press(kIdApplyNow); }},
  };
  Open();
  pages[0]->edit->setText("abc");
  pages[0]->SetModified();  // so that Apply can be pressed
  // The routes run in turn on the same sheet. That works because each must fail and leave page 0
  // active with its bad text.
  for (const auto& [name, leave] : ways) {
    SCOPED_TRACE(name);
    prompts.messages.clear();
    log.clear();
    leave();
    EXPECT_EQ(prompts.Texts(), std::vector<QString>{"Please enter an integer."});
    EXPECT_TRUE(sheet.isVisible());
    EXPECT_EQ(sheet.GetActiveIndex(), 0);
    // QTabBar moves its own current tab on a click or an arrow key, so the sheet has to set it
    // back to match the active page.
    EXPECT_EQ(sheet.TabBar()->currentIndex(), 0);
    EXPECT_FALSE(pages[1]->HasWindow());
    EXPECT_FALSE(pages[2]->HasWindow());
    EXPECT_THAT(Only(":ok"), IsEmpty());
    EXPECT_EQ(sheet.focusWidget(), pages[0]->edit);
  }
  // Once the field is fixed the same click goes through.
  pages[0]->edit->setText("12");
  ClickTab(1);
  EXPECT_EQ(sheet.GetActiveIndex(), 1);
  EXPECT_EQ(pages[0]->value, 12);
}

TEST_F(SheetFixture, RangeFailureNamesTheRange) {
  Open();
  // 100 is an integer but one above the limit, so the message names the range and is not the one
  // for unreadable text.
  pages[0]->edit->setText("100");
  ClickTab(1);
  EXPECT_EQ(prompts.Texts(), std::vector<QString>{"Please enter an integer between 0 and 99."});
  EXPECT_EQ(sheet.GetActiveIndex(), 0);
}

TEST_F(SheetFixture, PageThatTurnsActivationDownLeavesThePreviousActive) {
  Open();
  pages[1]->acceptActivation = false;
  ClickTab(1);
  EXPECT_EQ(sheet.GetActiveIndex(), 0);
  EXPECT_EQ(sheet.TabBar()->currentIndex(), 0);
  // Page 0 stays on view the whole time, so it needs no new show, and page 1 never gets one.
  EXPECT_THAT(Only(":show"), IsEmpty());
}

TEST_F(SheetFixture, OkSavesEveryPageWithAWindowInPageOrderAndCloses) {
  Open();
  ClickTab(2);
  ClickTab(0);
  log.clear();
  Press(IDOK);
  // Page 1 was never opened and gets nothing. The order is that of the pages and not of the
  // visits, in which page 2 came before the return to page 0. Only the active page is asked with a
  // kill, as page 2 passed its own when it was left.
  EXPECT_THAT(log, ElementsAre("p0:kill", "p0:ok", "p2:ok"));
  EXPECT_FALSE(sheet.isVisible());
  EXPECT_EQ(sheet.result(), IDOK);
}

TEST_F(SheetFixture, ApplyIsEnabledByTheModifiedFlagAndKeepsTheSheetOpen) {
  Open();
  EXPECT_FALSE(sheet.ApplyButton()->isEnabled());
  ClickTab(1);
  pages[1]->SetModified();
  EXPECT_TRUE(sheet.ApplyButton()->isEnabled());
  pages[1]->SetModified(false);
  EXPECT_FALSE(sheet.ApplyButton()->isEnabled());
  // Two pages are marked and one is cleared, so the button has to follow all the pages and not
  // just the latest call.
  pages[0]->SetModified();
  pages[1]->SetModified();
  pages[1]->SetModified(false);
  EXPECT_TRUE(sheet.ApplyButton()->isEnabled()) << "another page is still modified";

  log.clear();
  Press(kIdApplyNow);
  // The active page is checked first, then each page with a window saves, and the active page is
  // set again because the sheet stays open on it.
  EXPECT_THAT(log, ElementsAre("p1:kill", "p0:ok", "p1:ok", "p1:set"));
  EXPECT_TRUE(sheet.isVisible());
  EXPECT_EQ(sheet.GetActiveIndex(), 1);
  EXPECT_FALSE(sheet.ApplyButton()->isEnabled());
  EXPECT_FALSE(pages[0]->IsModified());
}

TEST_F(SheetFixture, ModifiedFlagOfAPageWithoutWindowIsIgnored) {
  Open();
  // Page 2 was never selected, so it has no window and its flag must not enable the button.
  pages[2]->SetModified();
  EXPECT_FALSE(sheet.ApplyButton()->isEnabled());
}

TEST_F(SheetFixture, CancelEscapeAndCloseBoxSaveNothing) {
  const std::vector<std::pair<const char*, std::function<void(PropertySheet&)>>> ways = {
      {"Cancel", [](PropertySheet& s) { FindControl<QPushButton>(&s, IDCANCEL)->click(); }},
      {"Escape", [](PropertySheet& s) { QTest::keyClick(&s, Qt::Key_Escape); }},
      {"close box", [](PropertySheet& s) { s.close(); }},
  };
  for (const auto& [name, close] : ways) {
    SCOPED_TRACE(name);
    std::vector<std::string> events;
    // Each way of closing ends its sheet, so every round has a sheet and a log of its own and
    // leaves the fixture's unused.
    PropertySheet s("Sheet");
    auto* p0 = new LogPage(events, "p0");
    auto* p1 = new LogPage(events, "p1");
    s.AddPage(p0);
    s.AddPage(p1);
    s.show();
    p0->edit->setText("abc");  // not even validated
    p0->SetModified();
    close(s);
    EXPECT_FALSE(s.isVisible());
    EXPECT_EQ(s.result(), IDCANCEL);
    // There is no kill and no ok, so the bad text raises no question. Page 1 has no window and
    // gets no reset.
    EXPECT_THAT(events, ElementsAre("p0:create", "p0:init", "p0:set", "p0:show", "p0:reset"));
  }
}

TEST_F(SheetFixture, WizardButtonRequestsAreHarmless) {
  Open();
  sheet.PostWizardButtons(PSWIZB_BACK | PSWIZB_NEXT);
  // A posted request waits in the event queue, so the flags can be read only after the events have
  // run.
  QCoreApplication::processEvents();
  EXPECT_EQ(sheet.WizardButtons(), PSWIZB_BACK | PSWIZB_NEXT);
  sheet.SetWizardButtons(PSWIZB_BACK | PSWIZB_FINISH);
  // The sheet stores the wizard flags but keeps its usual three buttons, and OK still closes it.
  EXPECT_TRUE(sheet.OkButton()->isVisible());
  EXPECT_TRUE(sheet.CancelButton()->isVisible());
  EXPECT_TRUE(sheet.ApplyButton()->isVisible());
  Press(IDOK);
  EXPECT_EQ(sheet.result(), IDOK);
}

TEST_F(SheetFixture, RunsModallyThroughThePromptService) {
  // Stands in for the user while the sheet is modal. Pages 0 and 1 get windows this way and page 2
  // does not, so just two pages save.
  prompts.onModal = [&](QDialog& d) {
    EXPECT_EQ(&d, &sheet);
    ClickTab(1);
    Press(IDOK);
  };
  EXPECT_EQ(sheet.DoModal(), IDOK);
  EXPECT_THAT(Only(":ok"), ElementsAre("p0:ok", "p1:ok"));
}

TEST_F(SheetFixture, PostedRequestAfterTheSheetIsGoneIsDropped) {
  // Made on the heap so that it can be deleted while its posted request is still in the queue.
  auto* s = new PropertySheet("gone");
  s->PostWizardButtons(PSWIZB_NEXT);
  delete s;
  QCoreApplication::processEvents();  // must not touch the deleted sheet
  SUCCEED();
}

// Tabs fill a row in order until the next would not fit.
TEST(TabRows, FillEachRowInOrder) {
  // A tab that fits exactly stays in its row, as 100 + 50 + 50 in 200. In the long case 340 + 230
  // is over 504, so 230 starts row 1 and 240 joins it at 470; 200 would make 670 and starts row 2,
  // where 210 brings it to 410; 160 would make 570 and goes to row 3. No tabs give no rows.
  const struct {
    std::vector<int> widths;
    int room;
    std::vector<int> rows;
  } cases[] = {
      {{100, 50, 50}, 200, {0, 0, 0}},  // everything fits: one row
      {{100, 50, 60}, 200, {0, 0, 1}},  // the next row for the one that does not
      {{300, 60, 60}, 200, {0, 1, 1}},  // wider than the room: a row of its own
      {{60, 300, 60}, 200, {0, 1, 2}}, {{340, 230, 240, 200, 210, 160}, 504, {0, 1, 1, 2, 2, 3}}, {{}, 100, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(TabRows(c.widths, c.room), c.rows) << c.room;
}

}  // namespace
}  // namespace quarn::ui
