// The output signals page: its boxes in their two groups, what a fresh
// store shows, and the order it saves in.
#include "settings/dialogs/prop_outputs.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <QGroupBox>
#include <QLabel>

#include "tests/settings/dialogs/config_sheet_fixture.h"

namespace quarn::settings::test {
namespace {

using ::testing::ElementsAre;

// One tick box, with the title of the group box that has to enclose it and its state on an empty
// store.
struct BoxRow {
  int id;
  const char* caption;
  const char* group;
  bool freshTicked;
};
const BoxRow kBoxes[] = {
    {1085, "Digitise Trigger Pulse", "Output Options", false},
    {1086, "Enable Line 1", "Output Options", true},
    {1087, "Enable Line 2", "Output Options", false},
    {1088, "Enable Line 3", "Output Options", false},
    {1089, "Enable Line 4", "Output Options", false},
    {1090, "Enable Line 5", "Output Options", false},
    {1091, "Enable Line 6", "Output Options", false},
    {1092, "External Activation Pulse 1", "Relay activation signals", true},
    {1093, "External Activation Pulse 2", "Relay activation signals", true},
    {1094, "External Activation Pulse 3", "Relay activation signals", true},
};

using PropOutputsTest = ConfigSheetTest;

TEST_F(PropOutputsTest, FreshStoreShowsItsDefaultsInTheirGroups) {
  Show([&](ui::PropertySheet& sheet) {
    Tab(sheet, kOutputs);
    QWidget* page = sheet.GetPage(kOutputs);
    ASSERT_NE(qobject_cast<PropOutputs*>(page), nullptr);
    // Finds a group by its title, as the page has more than one; null when no title matches, which
    // the loop below asserts against before using the result.
    auto group = [&](const char* title) -> QGroupBox* {
      for (auto* g : page->findChildren<QGroupBox*>())
        if (g->title() == title) return g;
      return nullptr;
    };
    for (const BoxRow& row : kBoxes) {
      QCheckBox* box = Box(sheet, kOutputs, row.id);
      ASSERT_NE(box, nullptr);
      EXPECT_EQ(box->text(), row.caption) << row.id;
      EXPECT_EQ(box->isChecked(), row.freshTicked) << row.caption;
      QGroupBox* g = group(row.group);
      ASSERT_NE(g, nullptr) << row.group;
      // Checks where the box is drawn: its rectangle must lie wholly within the rectangle of the
      // group named in its row.
      EXPECT_TRUE(g->geometry().contains(box->geometry())) << row.caption;
    }
    QLineEdit* pins = Edit(sheet, kOutputs, PropOutputs::kIdFreePins);
    // With no port applied yet there are no pins to hand out, and the operator cannot type over
    // the count.
    EXPECT_EQ(pins->text(), "0");
    EXPECT_TRUE(pins->isReadOnly());
    QStringList texts;
    for (auto* label : page->findChildren<QLabel*>()) texts << label->text();
    EXPECT_TRUE(texts.contains("Pins are available after axis and port selection."));
    EXPECT_TRUE(texts.contains("Check box to indicate signal is to be used"));
    Press(sheet, ui::IDCANCEL);
  });
}

// The three stored values cover a default of clear turned on, a default of ticked turned off, and
// a number that is neither 0 nor 1.
TEST_F(PropOutputsTest, OkWritesTheTenSelectionsInItsOrder) {
  Store({{"Enable3", 1}, {"OutActive2", 0}, {"TrigDigitize", 2}});
  Show([&](ui::PropertySheet& sheet) {
    Tab(sheet, kOutputs);
    EXPECT_FALSE(Box(sheet, kOutputs, 1085)->isChecked()) << "only exactly 1 is selected";
    Box(sheet, kOutputs, 1091)->click();  // Enable Line 6
    // This line is ticked on a fresh store, so one click clears it and a 0 must be saved.
    Box(sheet, kOutputs, 1086)->click();  // Enable Line 1 off
    Press(sheet, ui::IDOK);
  });
  // The pulses are saved first and the trigger last, although the trigger heads the page.
  EXPECT_THAT(PagesWritten(), ElementsAre("OutActive1", "OutActive2", "OutActive3", "Enable1", "Enable2", "Enable3",
                                          "Enable4", "Enable5", "Enable6", "TrigDigitize"));
  // OutActive1 and OutActive3 were never touched, so their 1 is the default written out;
  // TrigDigitize drops from 2 to 0 because its box was shown clear.
  const std::pair<const char*, int32_t> values[] = {{"OutActive1", 1},  {"OutActive2", 0}, {"OutActive3", 1},
                                                    {"Enable1", 0},     {"Enable3", 1},    {"Enable6", 1},
                                                    {"TrigDigitize", 0}};
  for (const auto& [key, value] : values) EXPECT_EQ(Stored(key), value) << key;
}

}  // namespace
}  // namespace quarn::settings::test
