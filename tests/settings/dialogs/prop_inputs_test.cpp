// The input signals page: its boxes, what a fresh store shows, the order
// it saves in, and the emergency stop that is never stored.
#include "settings/dialogs/prop_inputs.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <QGroupBox>
#include <QLabel>

#include "tests/settings/dialogs/config_sheet_fixture.h"

namespace quarn::settings::test {
namespace {

using ::testing::ElementsAreArray;

// One tick box of the page: its control id, its exact caption and whether it is ticked when the
// store is empty.
struct BoxRow {
  int id;
  const char* caption;
  bool freshTicked;
};
// Every box of the page; a fresh store ticks the X and Y minus limits, the
// Z plus limit and the emergency stop.
const BoxRow kBoxes[] = {
    {1050, "Limit X ++", false},      {1046, "Limit X --", true},
    {1051, "Limit Y ++", false},      {1047, "Limit Y --", true},
    {1052, "Limit Z ++", true},       {1048, "Limit Z --", false},
    {1053, "Limit A ++", false},      {1049, "Limit A --", false},
    {1054, "Limit B ++", false},      {1055, "Limit B --", false},
    {1056, "Limit C ++", false},      {1057, "Limit C --", false},
    {1066, "Home X", false},          {1067, "Home Y", false},
    {1068, "Home Z", false},          {1069, "Home A", false},
    {1070, "Home B", false},          {1071, "Home C", false},
    {1061, "Activation 1", false},    {1062, "Activation 2", false},
    {1063, "Activation 3", false},    {1079, "Activation 4", false},
    {1064, "Digitize", false},        {1065, "Index Pulse", false},
    {1080, "Limits OverRide", false}, {1072, "Emergency Stop (Mandatory)", true},
    {1073, "Encoder #1", false},      {1074, "Encoder #2", false},
    {1075, "Encoder #3", false},
};

// The 28 keys in the order they are saved, by name group and not by position on the page. The
// table above has 29 boxes; the emergency stop is the one without a key.
const char* const kSaveOrder[] = {
    "Activate1In", "Activate2In", "Activate3In", "Activate4In", "DigitizeIn",  "Encoder1",    "Encoder2",
    "Encoder3",    "HomeA",       "HomeB",       "HomeC",       "HomeX",       "HomeY",       "HomeZ",
    "IndexPulse",  "LimitAMinus", "LimitBMinus", "LimitCMinus", "LimitXMinus", "LimitYMinus", "LimitZMinus",
    "LimitAPlus",  "LimitBPlus",  "LimitCPlus",  "LimitXPlus",  "LimitYPlus",  "LimitZPlus",  "LimitOverRide"};

using PropInputsTest = ConfigSheetTest;

TEST_F(PropInputsTest, FreshStoreShowsItsDefaultsInTheInputsGroup) {
  Show([&](ui::PropertySheet& sheet) {
    Tab(sheet, kInputs);
    QWidget* page = sheet.GetPage(kInputs);
    ASSERT_NE(qobject_cast<PropInputs*>(page), nullptr);
    // findChild returns one group box, and the title check below makes sure it is the one the tick
    // boxes are measured against.
    QGroupBox* group = page->findChild<QGroupBox*>();
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->title(), "Inputs");
    for (const BoxRow& row : kBoxes) {
      QCheckBox* box = Box(sheet, kInputs, row.id);
      ASSERT_NE(box, nullptr);
      EXPECT_EQ(box->text(), row.caption) << row.id;
      EXPECT_EQ(box->isChecked(), row.freshTicked) << row.caption;
      // isVisible is true only while the page is showing, so this has to run after the tab has
      // been opened.
      EXPECT_TRUE(box->isEnabled() && box->isVisible()) << row.caption;
      // Both rectangles must be in the same parent's coordinates for this to hold, so the boxes
      // are expected beside the group in the widget tree, not inside it.
      EXPECT_TRUE(group->geometry().contains(box->geometry())) << row.caption;
    }
    QLineEdit* pins = Edit(sheet, kInputs, PropInputs::kIdFreePins);
    EXPECT_EQ(pins->text(), "0") << "no port applied yet";
    EXPECT_TRUE(pins->isReadOnly());
    QStringList texts;
    for (auto* label : page->findChildren<QLabel*>()) texts << label->text();
    for (const char* text : {"Pins are available after port selection.", "Multiple functions may be assigned to ",
                             "a particular pin in some cases. ie:", "LimitX++ and XHome may share an input"})
      EXPECT_EQ(texts.count(text), 1) << text;
    // One note for each of the three encoders, which take two pins apiece.
    EXPECT_EQ(texts.count("( 2 Pins req.)"), 3);
    // Loading the boxes from the store must not count as an edit, or Apply would light up before
    // the operator has done anything.
    EXPECT_FALSE(sheet.ApplyButton()->isEnabled()) << "showing the page changes nothing";
    Press(sheet, ui::IDCANCEL);
  });
}

TEST_F(PropInputsTest, OkWritesEverySelectionAsZeroOrOneInItsOrder) {
  // Only exactly 1 is a selection: 2 shows clear and is saved as 0.
  Store({{"HomeX", 1}, {"Encoder2", 2}, {"LimitXMinus", 0}, {"Activate4In", 1}});
  // Three boxes are clicked and the rest left alone, so the save has to combine edits, stored
  // values and defaults.
  Show([&](ui::PropertySheet& sheet) {
    Tab(sheet, kInputs);
    EXPECT_TRUE(Box(sheet, kInputs, 1066)->isChecked());
    EXPECT_FALSE(Box(sheet, kInputs, 1074)->isChecked());
    // A stored 0 beats the default: this box is ticked on a fresh store.
    EXPECT_FALSE(Box(sheet, kInputs, 1046)->isChecked());
    Box(sheet, kInputs, 1073)->click();  // Encoder #1
    Box(sheet, kInputs, 1080)->click();  // Limits OverRide
    // The box starts ticked, so this click tries to clear it. The exact key list below then proves
    // that the attempt leaves no trace in the store.
    Box(sheet, kInputs, PropInputs::kIdEmergency)->click();
    EXPECT_TRUE(sheet.ApplyButton()->isEnabled());
    Press(sheet, ui::IDOK);
  });
  EXPECT_THAT(PagesWritten(), ElementsAreArray(kSaveOrder));
  // LimitYMinus and LimitZPlus were neither stored nor clicked, so their 1 is the page's default
  // being written out. Encoder2 goes from 2 to 0 because it was shown clear.
  const std::pair<const char*, int32_t> values[] = {{"Encoder1", 1},    {"LimitOverRide", 1}, {"HomeX", 1},
                                                    {"Activate4In", 1}, {"Encoder2", 0},      {"LimitXMinus", 0},
                                                    {"LimitYMinus", 1}, {"LimitZPlus", 1},    {"HomeY", 0}};
  for (const auto& [key, value] : values) EXPECT_EQ(Stored(key), value) << key;
}

}  // namespace
}  // namespace quarn::settings::test
