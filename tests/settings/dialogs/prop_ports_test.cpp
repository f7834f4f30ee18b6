/*
 * Drives the configuration sheet through its ports page and checks what it shows, what it prompts
 * and which keys it writes. A test fills an in-memory store, opens the sheet with a script that
 * runs while it is shown, and then compares the store's write log and the collected prompts.
 * Because the log also records the test's own writes, it has to be cleared after filling the store
 * and before the sheet opens. One test repeats the plain OK path on a file-backed store.
 */
#include "settings/dialogs/prop_ports.h"

#include <array>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTest>

#include "platform/ui/control_id.h"
#include "settings/dialogs/my_conf_sheet.h"
#include "settings/memory_settings.h"
#include "settings/settings_keys.h"
#include "settings/settings_store.h"
#include "tests/platform/ui/ui_test_support.h"
#include "tests/settings/dialogs/config_sheet_fixture.h"

namespace quarn::settings {
namespace {

using quarn::test::ScriptedPrompts;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ui::FindControl;

// Compared letter for letter with the prompt, so a change to the page's message has to be made
// here too.
constexpr char kSameAddress[] = "Please make Port 1 address differant from Port2";
// The pin-plan check when the ports page stored nothing: no port is on.
constexpr char kNoPort[] = "no port is enabled (Port1On, Port2On); enable a port on the ports page";

// What the ports page writes, in the order it writes it.
const std::vector<std::string> kPortsKeys = {"AAxisOn", "BAxisOn",      "CAxisOn",        "XAxisOn",
                                             "YAxisOn", "ZAxisOn",      "SpindleControl", "Port2On",
                                             "Port1On", "Port1Address", "Port2Address"};

// A stand-in for another page of the sheet that writes one key on OK.
class OtherPage : public ui::PropertyPage {
 public:
  // Holds a reference to the settings, so the store has to outlive the page. It writes without any
  // check, which lets a test see whether OK still reaches the other pages when the ports page
  // refuses to save.
  explicit OtherPage(Settings& settings) : ui::PropertyPage(107, "other"), settings_(settings) {}
  void OnOK() override { settings_.WriteInt("OtherPage", 1); }

 private:
  Settings& settings_;
};

// Holds the store and the recorded prompts for one test, with helpers that find controls by id and
// work them as an operator would.
class PortsFixture : public ::testing::Test {
 protected:
  PortsFixture() { Reset(); }
  // The pins the pin pages show on a fresh store, stored: the ports page's
  // choices alone decide what the pin-plan check says.
  void Reset() {
    // Assigning a new object drops every stored value, so a test can call this between rounds. The
    // collected prompts are not touched and have to be cleared separately.
    settings = MemorySettings();
    test::StoreWiredDefaults(settings);
    // Storing the defaults went through the log as well; without this they would appear to be
    // writes made by the sheet.
    settings.ClearWriteLog();
  }

  // Runs the sheet as the configuration client does, with `script` acting
  // on it while it is shown.
  int Show(const std::function<void(ui::PropertySheet&)>& script) {
    // The hook keeps a reference to the script, which is good only until this call returns; the
    // next call puts its own hook in place. The cast relies on the modal dialog being the property
    // sheet.
    prompts.onModal = [&](QDialog& d) { script(static_cast<ui::PropertySheet&>(d)); };
    return ShowConfigSheet(settings);
  }

  static QCheckBox* Box(QWidget* sheet, int id) { return FindControl<QCheckBox>(sheet, id); }
  static QComboBox* List(QWidget* sheet, int id) { return FindControl<QComboBox>(sheet, id); }
  // A failed assertion leaves only this helper, not the test that called it, so the caller's later
  // checks still run.
  static void Press(QWidget* sheet, int id) {
    auto* b = FindControl<QPushButton>(sheet, id);
    ASSERT_NE(b, nullptr);
    // Clicking a disabled button does nothing in Qt, so without this check a test could carry on
    // as if the press had worked.
    ASSERT_TRUE(b->isEnabled()) << id;
    b->click();
  }
  // Replaces a field's text key by key, as the operator types it.
  static void Type(QWidget* sheet, int id, const QString& text) {
    auto* edit = FindControl<QLineEdit>(sheet, id);
    ASSERT_NE(edit, nullptr) << id;
    edit->setFocus();
    edit->selectAll();
    // Deleting first means that an empty text leaves an empty field, where typing no keys at all
    // would keep the old one.
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
  }
  // Choosing another entry as the operator does, with the arrow keys.
  static void ChooseAddress(QWidget* sheet, int id, int index) {
    // Moves one entry at a time, so the page sees every entry in between: going from 0 to 3 passes
    // 1 and 2 and runs the address check on each. The index must exist in the list, or the loop
    // would not end.
    QComboBox* list = List(sheet, id);
    while (list->currentIndex() < index) QTest::keyClick(list, Qt::Key_Down);
    while (list->currentIndex() > index) QTest::keyClick(list, Qt::Key_Up);
  }
  using KV = std::pair<std::string, std::string>;
  std::vector<KV> Written() const {
    std::vector<KV> out;
    // Pairs each logged key with the value it holds now, not the value at the time of the write;
    // "?" marks a key that was logged but is no longer there.
    for (const auto& key : settings.WriteLog()) out.emplace_back(key, settings.Raw(key).value_or("?"));
    return out;
  }
  std::vector<std::string> WrittenKeys() const { return settings.WriteLog(); }

  ScriptedPrompts prompts;
  MemorySettings settings;
};

TEST_F(PortsFixture, SheetHasItsCaptionSixTabsAndStartsOnThePortsPage) {
  Show([](ui::PropertySheet& sheet) {
    EXPECT_EQ(sheet.windowTitle(), " Engine Configuration... Ports & Pins");
    EXPECT_EQ(sheet.parentWidget(), nullptr);
    ui::TabStrip* tabs = sheet.TabBar();
    ASSERT_EQ(tabs->count(), 6);
    const char* captions[] = {"Printer Port Setup and Axis Selection Page",
                              "Input Signals Selection Page",
                              "Output Signals Selection Page",
                              "Printer Port Input Pins",
                              "Printer Port Output Pins",
                              "Encoder Pin inputs"};
    for (int i = 0; i < 6; ++i) {
      EXPECT_EQ(tabs->tabText(i), captions[i]) << i;
      EXPECT_EQ(sheet.GetPage(i)->TemplateId(), 106 + i) << i;
      // Only the first page has a window at the start; the others get theirs when they are first
      // opened. Tests that change the store before opening a tab depend on this.
      EXPECT_EQ(sheet.GetPage(i)->HasWindow(), i == 0) << i;
    }
    EXPECT_EQ(sheet.GetActiveIndex(), 0);
    EXPECT_NE(qobject_cast<PropPorts*>(sheet.GetPage(0)), nullptr);
  });
}

// The ids and captions are the contract the other tests build on, since they find the controls by
// number.
TEST_F(PortsFixture, ControlsCarryTheirIdsAndCaptions) {
  Show([](ui::PropertySheet& sheet) {
    const std::pair<int, const char*> boxes[] = {
        {1039, "Port Enabled"},   {1040, "Port Enabled"},   {1045, "X Axis Enabled"},
        {1047, "Y Axis Enabled"}, {1051, "Z Axis Enabled"}, {1084, "A Axis Enabled"},
        {1083, "B Axis Enabled"}, {1082, "C Axis Enabled"}, {1049, "Spindle Axis Enabled (Step / Direction)"},
    };
    for (const auto& [id, caption] : boxes) {
      QCheckBox* box = Box(&sheet, id);
      ASSERT_NE(box, nullptr) << id;
      EXPECT_EQ(box->text(), caption) << id;
      EXPECT_FALSE(box->isTristate()) << id;
      EXPECT_TRUE(box->isVisible()) << id;
    }
    for (int id : {1042, 1043}) {
      QComboBox* list = List(&sheet, id);
      ASSERT_NE(list, nullptr) << id;
      // The list is fixed; an address that is not in it goes into the separate field that "Other"
      // opens.
      EXPECT_FALSE(list->isEditable()) << id;
      ASSERT_EQ(list->count(), 4) << id;
      EXPECT_EQ(list->itemText(0), "0x378");
      EXPECT_EQ(list->itemText(1), "0x278");
      EXPECT_EQ(list->itemText(2), "0x3bc");
      EXPECT_EQ(list->itemText(3), "Other");
    }
    for (int id : {PropPorts::kIdPort1CustomAddress, PropPorts::kIdPort2CustomAddress})
      EXPECT_FALSE(FindControl<QLineEdit>(&sheet, id)->isEnabled()) << "open only for \"Other\"";
    QStringList texts;
    for (auto* label : sheet.GetPage(0)->findChildren<QLabel*>()) texts << label->text();
    EXPECT_TRUE(texts.contains("Pins 2 - 9 and  1,14,16,17 are ouputs while pins 10 - 15 are inputs on each port"));
    EXPECT_EQ(texts.count("Port Address"), 2);

    // Each port's box and list sit in that port's group, so an operator
    // does not enable one port with the other's controls.
    const std::pair<const char*, std::array<int, 3>> groups[] = {{"Printer Port # 1", {1039, 1042, 1041}},
                                                                 {"Printer Port # 2", {1040, 1043, 1044}}};
    for (const auto& [title, ids] : groups) {
      QGroupBox* group = nullptr;
      for (auto* g : sheet.GetPage(0)->findChildren<QGroupBox*>())
        if (g->title() == title) group = g;
      ASSERT_NE(group, nullptr) << title;
      // Asks for a plain QWidget because the ids cover a tick box, a list and an edit field alike.
      for (int id : ids)
        EXPECT_TRUE(group->geometry().contains(ui::FindControl<QWidget>(&sheet, id)->geometry())) << title << " " << id;
    }
  });
}

// Nothing is edited, so whatever is shown must be what is saved: three axes and port 1 on, with
// the lists at entries 0 and 1.
TEST_F(PortsFixture, FreshStoreShowsDefaultsAndOkWritesExactlyThemInOrder) {
  const int result = Show([](ui::PropertySheet& sheet) {
    const std::pair<int, bool> expected[] = {{1039, true},  {1040, false}, {1045, true},  {1047, true}, {1051, true},
                                             {1084, false}, {1083, false}, {1082, false}, {1049, false}};
    for (const auto& [id, checked] : expected) EXPECT_EQ(Box(&sheet, id)->isChecked(), checked) << id;
    EXPECT_EQ(List(&sheet, 1042)->currentText(), "0x378");
    EXPECT_EQ(List(&sheet, 1043)->currentText(), "0x278");
    // OK has to save even though there is no change to apply.
    EXPECT_FALSE(sheet.ApplyButton()->isEnabled());
    Press(&sheet, ui::IDOK);
  });
  EXPECT_EQ(result, ui::IDOK);
  EXPECT_THAT(prompts.messages, IsEmpty());
  // Only the ports page was opened, so nothing else is written.
  EXPECT_THAT(Written(),
              ElementsAre(KV{"AAxisOn", "0"}, KV{"BAxisOn", "0"}, KV{"CAxisOn", "0"}, KV{"XAxisOn", "1"},
                          KV{"YAxisOn", "1"}, KV{"ZAxisOn", "1"}, KV{"SpindleControl", "0"}, KV{"Port2On", "0"},
                          KV{"Port1On", "1"}, KV{"Port1Address", "0"}, KV{"Port2Address", "1"}));
}

// The stored values include 2, 5 and -1 to show that a non-zero number is not enough to tick a
// box.
TEST_F(PortsFixture, StoredValuesAreShownAndOnlyExactlyOneCountsAsSelected) {
  struct Row {
    const char* key;
    int32_t stored;
    int id;
    bool checked;
  };
  const Row rows[] = {
      {"XAxisOn", 2, 1045, false},       {"YAxisOn", 0, 1047, false}, {"ZAxisOn", -1, 1051, false},
      {"AAxisOn", 1, 1084, true},        {"BAxisOn", 1, 1083, true},  {"CAxisOn", 5, 1082, false},
      {"SpindleControl", 1, 1049, true}, {"Port1On", 0, 1039, false}, {"Port2On", 1, 1040, true},
  };
  for (const auto& row : rows) settings.WriteInt(row.key, row.stored);
  settings.WriteInt("Port1Address", 2);
  settings.WriteInt("Port2Address", 0);
  // The rows above were logged as they were stored, so the log is emptied before the sheet runs.
  settings.ClearWriteLog();
  Show([&](ui::PropertySheet& sheet) {
    for (const auto& row : rows) EXPECT_EQ(Box(&sheet, row.id)->isChecked(), row.checked) << row.key;
    EXPECT_EQ(List(&sheet, 1042)->currentText(), "0x3bc");
    EXPECT_EQ(List(&sheet, 1043)->currentText(), "0x378");
    Press(&sheet, ui::IDOK);
  });
  // Saved back as 0 or 1.
  for (const auto& row : rows) EXPECT_EQ(settings.GetInt(row.key, -9), row.checked ? 1 : 0) << row.key;
  // The list indices are saved as they were read and, unlike the boxes, are not reduced to 0 or 1.
  EXPECT_EQ(settings.GetInt("Port1Address", -9), 2);
  EXPECT_EQ(settings.GetInt("Port2Address", -9), 0);
}

TEST_F(PortsFixture, StoredIndexWithoutEntryShowsNoSelection) {
  // 4 is the first index past the four entries and -1 the first below them; the two extremes catch
  // arithmetic that would overflow.
  for (int32_t bad : {4, -1, 99, INT32_MIN, INT32_MAX}) {
    SCOPED_TRACE(bad);
    Reset();
    // Prompts from the previous round would otherwise be counted in this one, as Reset leaves them
    // alone.
    prompts.messages.clear();
    settings.WriteInt("Port1Address", bad);
    settings.ClearWriteLog();
    Show([](ui::PropertySheet& sheet) {
      EXPECT_EQ(List(&sheet, 1042)->currentIndex(), -1);
      EXPECT_EQ(List(&sheet, 1042)->count(), 4);
      // The bad index of port 1 must not disturb port 2, which still shows its default entry.
      EXPECT_EQ(List(&sheet, 1043)->currentIndex(), 1);
      Press(&sheet, ui::IDOK);
    });
    // Left so, with the other list selected, the page saves "no selection",
    // which the pin-plan check reports and the operator keeps.
    EXPECT_EQ(prompts.Texts(), std::vector<QString>{"Port1Address: -1 names no port address (0 to 3)"});
    EXPECT_EQ(settings.Raw("Port1Address"), "-1");
    EXPECT_EQ(settings.Raw("Port2Address"), "1");
  }
}

// 7 and -4 differ in the store but both lists end up with no selection, so the page sees -1 twice
// and refuses to save.
TEST_F(PortsFixture, BothIndicesWithoutEntryCountAsEqual) {
  settings.WriteInt("Port1Address", 7);
  settings.WriteInt("Port2Address", -4);
  settings.ClearWriteLog();
  const int result = Show([](ui::PropertySheet& sheet) { Press(&sheet, ui::IDOK); });
  EXPECT_EQ(result, ui::IDOK);
  // The refusal comes first; the pin-plan check then reads a store in which the ports page has
  // written nothing and reports that no port is on. The sheet still closes with OK.
  EXPECT_EQ(prompts.Texts(), (std::vector<QString>{kSameAddress, kNoPort}));
  EXPECT_THAT(WrittenKeys(), IsEmpty());
}

// The sheet is put together by hand from two pages, so that the second page's write can be told
// apart from those of the ports page.
TEST_F(PortsFixture, SameAddressIsReportedAtOnceAndAgainOnOkWhichSavesOtherPagesAndCloses) {
  MyConfSheet sheet;
  sheet.AddPage(new PropPorts(settings));
  sheet.AddPage(new OtherPage(settings));
  prompts.onModal = [&](QDialog&) {
    // One step up from port 2's default entry 1 lands on 0, which port 1 already has, so exactly
    // one prompt is expected.
    ChooseAddress(&sheet, PropPorts::kIdPort2Address, 0);  // "0x378", like port 1
    EXPECT_EQ(prompts.Texts(), std::vector<QString>{kSameAddress});
    EXPECT_TRUE(sheet.ApplyButton()->isEnabled());
    // Cleared so that the check after closing counts only the prompt raised by OK.
    prompts.messages.clear();

    Box(&sheet, PropPorts::kIdXAxis)->click();
    // OK is pressed from the other tab, which shows that the ports page is checked even when it is
    // not the one in front.
    QTest::mouseClick(sheet.TabBar(), Qt::LeftButton, {}, sheet.TabBar()->tabRect(1).center());
    ASSERT_EQ(sheet.GetActiveIndex(), 1);
    Press(&sheet, ui::IDOK);
  };
  EXPECT_EQ(sheet.DoModal(), ui::IDOK);
  EXPECT_FALSE(sheet.isVisible());
  EXPECT_EQ(prompts.Texts(), std::vector<QString>{kSameAddress});
  EXPECT_EQ(prompts.messages[0].caption, ui::DefaultCaption());
  EXPECT_EQ(prompts.messages[0].buttons, ui::MB_OK);
  // The clicked X axis box is lost: the ports page saves all of its keys or none.
  EXPECT_THAT(WrittenKeys(), ElementsAre("OtherPage"));
}

// Starts from entries 0 and 1 and counts the prompts as the two lists are moved together and
// apart.
TEST_F(PortsFixture, AddressCheckRunsOnEveryChangeThatMakesThemEqual) {
  Show([&](ui::PropertySheet& sheet) {
    ChooseAddress(&sheet, 1043, 2);  // 0x378 / 0x3bc: fine
    EXPECT_THAT(prompts.messages, IsEmpty());
    EXPECT_TRUE(sheet.ApplyButton()->isEnabled()) << "a list change marks the page modified";
    // Passes entry 1 on the way to 2. Port 2 is at 2, so only the last step makes them equal and
    // only one prompt is added.
    ChooseAddress(&sheet, 1042, 2);  // both 0x3bc
    EXPECT_EQ(prompts.messages.size(), 1u);
    ChooseAddress(&sheet, 1042, 1);  // 0x278 / 0x3bc
    EXPECT_EQ(prompts.messages.size(), 1u);
    ChooseAddress(&sheet, 1043, 1);  // both 0x278
    EXPECT_EQ(prompts.messages.size(), 2u);

    // Apply with equal addresses writes nothing of this page and stays open.
    prompts.messages.clear();
    // Apply runs the same save as OK but leaves the sheet open, and the refusal is again followed
    // by the pin-plan message.
    Press(&sheet, 0x3021);
    EXPECT_EQ(prompts.Texts(), (std::vector<QString>{kSameAddress, kNoPort}));
    EXPECT_TRUE(sheet.isVisible());
    EXPECT_THAT(WrittenKeys(), IsEmpty());

    // Port 1 is at entry 1 and port 2 goes to 0, so the addresses differ and the next Apply can
    // save.
    ChooseAddress(&sheet, 1043, 0);
    Press(&sheet, 0x3021);
    // The log was still empty after the refused Apply, so these eleven keys come from this one
    // alone.
    EXPECT_THAT(WrittenKeys(), ::testing::ElementsAreArray(kPortsKeys));
    EXPECT_EQ(settings.Raw("Port1Address"), "1");
    EXPECT_EQ(settings.Raw("Port2Address"), "0");
    EXPECT_FALSE(sheet.ApplyButton()->isEnabled());
    EXPECT_TRUE(sheet.isVisible());
    // Apply does not close the sheet, so the script has to end it.
    sheet.reject();
  });
}

TEST_F(PortsFixture, CheckBoxClickEnablesApplyWhichSavesIt) {
  Show([&](ui::PropertySheet& sheet) {
    QCheckBox* a = Box(&sheet, PropPorts::kIdAAxis);
    // Sends real mouse events, so the box must react to the mouse and not just to a call of
    // click().
    QTest::mouseClick(a, Qt::LeftButton);
    EXPECT_TRUE(a->isChecked());
    EXPECT_TRUE(sheet.ApplyButton()->isEnabled());
    Press(&sheet, 0x3021);
    EXPECT_EQ(settings.Raw("AAxisOn"), "1");
    sheet.reject();
  });
}

TEST_F(PortsFixture, CancelAndCloseBoxWriteNothing) {
  const std::vector<std::pair<const char*, std::function<void(ui::PropertySheet&)>>> ways = {
      {"Cancel", [](ui::PropertySheet& s) { Press(&s, ui::IDCANCEL); }},
      {"close box", [](ui::PropertySheet& s) { s.close(); }},
  };
  // Both ways out run on the same store, so the second round also confirms that the first left
  // nothing behind.
  for (const auto& [name, close] : ways) {
    SCOPED_TRACE(name);
    // The second capture gives the structured binding a name of its own, because C++17 does not
    // let a lambda capture such a binding directly.
    const int result = Show([&, &close = close](ui::PropertySheet& sheet) {
      Box(&sheet, PropPorts::kIdXAxis)->click();
      ChooseAddress(&sheet, 1043, 2);
      // Leaving the edited page for another tab must not save it either.
      QTest::mouseClick(sheet.TabBar(), Qt::LeftButton, {}, sheet.TabBar()->tabRect(3).center());
      close(sheet);
    });
    EXPECT_EQ(result, ui::IDCANCEL);
    EXPECT_THAT(WrittenKeys(), IsEmpty());
  }
}

TEST_F(PortsFixture, PageLoadsOnceAndEachShowingStartsFromTheStore) {
  Show([&](ui::PropertySheet& sheet) {
    // The page has already loaded its boxes, so this write can be seen only by a page that reads
    // the store again.
    settings.WriteInt("XAxisOn", 0);  // someone else writes meanwhile
    QTest::mouseClick(sheet.TabBar(), Qt::LeftButton, {}, sheet.TabBar()->tabRect(1).center());
    QTest::mouseClick(sheet.TabBar(), Qt::LeftButton, {}, sheet.TabBar()->tabRect(0).center());
    EXPECT_TRUE(Box(&sheet, PropPorts::kIdXAxis)->isChecked()) << "loaded when the window was made";
    Press(&sheet, ui::IDCANCEL);
  });
  // A second call builds a new sheet with new pages, and these read the 0 written above.
  Show([&](ui::PropertySheet& sheet) {
    EXPECT_FALSE(Box(&sheet, PropPorts::kIdXAxis)->isChecked());
    Press(&sheet, ui::IDCANCEL);
  });
}

TEST_F(PortsFixture, WizardButtonRequestsFollowThePages) {
  MyConfSheet sheet;
  AddConfigPages(sheet, settings);
  sheet.show();
  // The buttons are checked after pending events have run; read earlier, the flags might not yet
  // hold the last request.
  QCoreApplication::processEvents();
  EXPECT_EQ(sheet.WizardButtons(), ui::PSWIZB_BACK | ui::PSWIZB_NEXT);  // the sheet's own request comes last
  // The first page offers no Back and the last has Finish in place of Next. Page 0 comes last so
  // that it is reached by a page change, without the sheet's opening request on top.
  const std::pair<int, int> pages[] = {{1, ui::PSWIZB_BACK | ui::PSWIZB_NEXT},
                                       {5, ui::PSWIZB_BACK | ui::PSWIZB_FINISH},
                                       {0, ui::PSWIZB_NEXT}};
  for (const auto& [index, flags] : pages) {
    ASSERT_TRUE(sheet.SetActivePage(index));
    QCoreApplication::processEvents();
    EXPECT_EQ(sheet.WizardButtons(), flags) << index;
  }
  // The wizard flags are only recorded: the sheet keeps its ordinary OK and Apply buttons.
  EXPECT_TRUE(sheet.OkButton()->isVisible());
  EXPECT_TRUE(sheet.ApplyButton()->isVisible());
}

// The same path on the real per-user store in this test's own directory.
TEST(PortsOnFileStore, OkOnAFreshStoreWritesThePageDefaults) {
  ScriptedPrompts prompts;
  SettingsStore store(kCompany, "Quarnocx");
  // -9 is returned only when the key is absent, as the page never saves that value, so this proves
  // that the store starts empty.
  EXPECT_EQ(store.GetInt("Port2Address", -9), -9);
  prompts.onModal = [](QDialog& d) { FindControl<QPushButton>(&d, ui::IDOK)->click(); };
  // No pins are stored here beforehand, unlike in the fixture, and the result must still be OK.
  EXPECT_EQ(ShowConfigSheet(store), ui::IDOK);
  const std::pair<const char*, int32_t> expected[] = {
      {"AAxisOn", 0},        {"BAxisOn", 0}, {"CAxisOn", 0}, {"XAxisOn", 1},      {"YAxisOn", 1},     {"ZAxisOn", 1},
      {"SpindleControl", 0}, {"Port2On", 0}, {"Port1On", 1}, {"Port1Address", 0}, {"Port2Address", 1}};
  for (const auto& [key, value] : expected) EXPECT_EQ(store.GetInt(key, -9), value) << key;
}

// A port on a card: "Other" opens a hexadecimal address field, stored as a
// decimal integer beside the index 3.
TEST_F(PortsFixture, OtherAddressIsTypedInHexadecimalAndStoredBesideIndexThree) {
  const QString kRange = "Please enter an integer between 0x100 and 0xffff.";
  auto field = [](QWidget* sheet) { return FindControl<QLineEdit>(sheet, PropPorts::kIdPort1CustomAddress); };
  Show([&](ui::PropertySheet& sheet) {
    // Goes from entry 0 to the last one and so passes entry 1, which is port 2's address.
    ChooseAddress(&sheet, PropPorts::kIdPort1Address, settings::kOtherAddress);
    ASSERT_TRUE(field(&sheet)->isEnabled());
    // Stepping down the list passed port 2's "0x278"; "Other" with no address
    // typed yet names no address to compare.
    EXPECT_EQ(prompts.Texts(), std::vector<QString>{kSameAddress});
    // 0xff is one below the lowest address and 10000, read as hexadecimal, one above the highest.
    // The others are empty, not a number, negative, or a prefix without digits.
    for (const char* bad : {"", "0xff", "10000", "zz", "-100", "0x"}) {
      SCOPED_TRACE(bad);
      prompts.messages.clear();
      Type(&sheet, PropPorts::kIdPort1CustomAddress, bad);
      Press(&sheet, ui::kIdApplyNow);
      // Only the range prompt is expected, without the pin-plan message that follows an address
      // clash.
      EXPECT_EQ(prompts.Texts(), std::vector<QString>{kRange});
      EXPECT_THAT(WrittenKeys(), IsEmpty());
    }
    prompts.messages.clear();
    // A leading space and capital digits are accepted. 0xD010 is 13 * 4096 + 16 = 53264, the
    // decimal value stored below.
    Type(&sheet, PropPorts::kIdPort1CustomAddress, " 0xD010");
    Press(&sheet, ui::IDOK);
  });
  EXPECT_THAT(prompts.messages, IsEmpty());
  EXPECT_EQ(settings.Raw("Port1Address"), "3");
  EXPECT_EQ(settings.Raw("Port1CustomAddress"), "53264");
  EXPECT_FALSE(settings.Contains("Port2CustomAddress")) << "written only for a port set to \"Other\"";

  // Shown again in hexadecimal; a typed address equal to the other port's
  // entry is the same address.
  Show([&](ui::PropertySheet& sheet) {
    EXPECT_EQ(List(&sheet, PropPorts::kIdPort1Address)->currentText(), "Other");
    EXPECT_EQ(field(&sheet)->text(), "0xd010");
    // Typed without the 0x prefix but still read as hexadecimal, so it equals port 2's entry
    // "0x278".
    Type(&sheet, PropPorts::kIdPort1CustomAddress, "278");
    Press(&sheet, ui::IDOK);
  });
  // No pin-plan message follows this time, because the first round's OK already stored port 1 as
  // enabled.
  EXPECT_EQ(prompts.Texts(), std::vector<QString>{kSameAddress});
  EXPECT_EQ(settings.Raw("Port1CustomAddress"), "53264");

  // Back to a listed entry: the typed address stays in the store, unused.
  prompts.messages.clear();
  Show([&](ui::PropertySheet& sheet) {
    // One step up from "Other" reaches 0x3bc without passing port 2's entry, so no prompt is
    // raised on the way.
    ChooseAddress(&sheet, PropPorts::kIdPort1Address, 2);
    EXPECT_FALSE(field(&sheet)->isEnabled());
    Press(&sheet, ui::IDOK);
  });
  EXPECT_THAT(prompts.messages, IsEmpty());
  EXPECT_EQ(settings.Raw("Port1Address"), "2");
  EXPECT_EQ(settings.Raw("Port1CustomAddress"), "53264");
}

}  // namespace
}  // namespace quarn::settings
