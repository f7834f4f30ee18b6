// The input pins page: its 26 rows, what a fresh store shows, greying from
// the input signals page, and the order it saves in.
#include "settings/dialogs/printer_ins.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <QLabel>

#include "tests/settings/dialogs/config_sheet_fixture.h"

namespace quarn::settings::test {
namespace {

using ::testing::ElementsAreArray;

// Checks the input pins page through the running sheet: first what a fresh store shows, then what
// OK writes, then how the signals page greys its rows. One table holds the rows in screen order
// with their control ids and fresh values, and a second holds the storage keys in save order. The
// two orders differ, so a row's index in one table says nothing about the other. Each test drives
// the page inside Show and reads stored values back after the sheet closes.
struct PinRow {
  int check;
  const char* caption;
  // Control ids of the two edit fields, not the values in them.
  int port, pin;
  bool freshOn;  // enabled and ticked on a fresh store
  // Compared as text with the pin field, so a fresh zero is "0" and not an empty field.
  const char* freshPin;
};
// Top to bottom, left column then right; every port shows 1 when fresh.
const PinRow kRows[] = {
    {1096, "Limit X Plus", 1151, 1136, false, "0"},     {1097, "Limit X Minus", 1137, 1138, true, "11"},
    {1098, "Limit Y Plus", 1139, 1140, false, "0"},     {1099, "Limit Y Minus", 1141, 1142, true, "12"},
    {1100, "Limit Z Plus", 1143, 1144, true, "13"},     {1101, "Limit Z Minus", 1145, 1146, false, "0"},
    {1102, "Limit A Plus", 1147, 1148, false, "0"},     {1103, "Limit A Minus", 1149, 1150, false, "0"},
    {1104, "Limit B Plus", 1161, 1162, false, "0"},     {1105, "Limit B Minus", 1163, 1164, false, "0"},
    {1106, "Limit C Plus", 1165, 1166, false, "0"},     {1107, "Limit C Minus", 1167, 1168, false, "0"},
    {1109, "Home Y", 1169, 1170, false, "10"},          {1108, "Home X", 1171, 1172, false, "10"},
    {1110, "Home Z", 1205, 1206, false, "10"},          {1113, "Home C", 1199, 1200, false, "10"},
    {1112, "Home B", 1201, 1202, false, "10"},          {1111, "Home A", 1203, 1204, false, "10"},
    {1126, "Emergency Stop", 1175, 1176, true, "10"},   {1115, "Index", 1177, 1178, false, "10"},
    {1114, "Limits OverRide", 1209, 1210, false, "10"}, {1128, "Activation 1", 1211, 1212, false, "10"},
    {1129, "Activation 2", 1213, 1214, false, "10"},    {1130, "Activation 3", 1215, 1216, false, "10"},
    {1131, "Activation 4", 1217, 1218, false, "10"},    {1127, "Digitize Point", 1207, 1208, false, "10"},
};
// Index of the first row in the right column: rows 0 to 17 end with Home A, and row 18 is
// Emergency Stop.
constexpr size_t kLeftRows = 18;

// Pin, port and polarity keys of each row, in the order the page saves.
const char* const kSaved[][3] = {
    {"Active1Pin", "Active1Port", "Activate1Neg"},
    {"Active2Pin", "Active2Port", "Activate2Neg"},
    {"Active3Pin", "Active3Port", "Activate3Neg"},
    {"Active4Pin", "Active4Port", "Activate4Neg"},
    {"HomeAPin", "HomeAPort", "HomeANeg"},
    {"HomeBPin", "HomeBPort", "HomeBNeg"},
    {"HomeCPin", "HomeCPort", "HomeCNeg"},
    {"HomeXPin", "HomeXPort", "HomeXNeg"},
    {"HomeYPin", "HomeYPort", "HomeYNeg"},
    {"HomeZPin", "HomeZPort", "HomeZNeg"},
    {"IndexPin", "IndexPort", "IndexNeg"},
    {"LimitsOvPin", "LimitsOvPort", "LimitOverRideNeg"},
    {"LimitAMinusPin", "LimitAMinusPort", "LimitAMinusNeg"},
    {"LimitBMinusPin", "LimitBMinusPort", "LimitBMinusNeg"},
    {"LimitCMinusPin", "LimitCMinusPort", "LimitCMinusNeg"},
    {"LimitXMinusPin", "LimitXMinusPort", "LimitXMinusNeg"},
    {"LimitYMinusPin", "LimitYMinusPort", "LimitYMinusNeg"},
    {"LimitZMinusPin", "LimitZMinusPort", "LimitZMinusNeg"},
    {"LimitAPlusPin", "LimitAPlusPort", "LimitAPlusNeg"},
    {"LimitBPlusPin", "LimitBPlusPort", "LimitBPlusNeg"},
    {"LimitCPlusPin", "LimitCPlusPort", "LimitCPlusNeg"},
    {"LimitXPlusPin", "LimitXPlusPort", "LimitXPlusNeg"},
    {"LimitYPlusPin", "LimitYPlusPort", "LimitYPlusNeg"},
    {"LimitZPlusPin", "LimitZPlusPort", "LimitZPlusNeg"},
    {"EmergencyPin", "EmergencyPort", "EmergencyNeg"},
    {"DigitizePin", "DigitizePort", "DigitizeNeg"},
};

using PrinterInsTest = ConfigSheetTest;

TEST_F(PrinterInsTest, FreshStoreShowsTheRowsInTheirColumns) {
  Show([&](ui::PropertySheet& sheet) {
    Tab(sheet, kInputPins);
    ASSERT_NE(qobject_cast<PrinterIns*>(sheet.GetPage(kInputPins)), nullptr);
    QWidget* previous = nullptr;
    // Largest right edge of the pin fields in the left column. It is complete before the first
    // right-column row is compared with it, because kRows lists the whole left column first.
    int leftColumnEnd = 0;
    for (size_t i = 0; i < std::size(kRows); ++i) {
      const PinRow& row = kRows[i];
      SCOPED_TRACE(row.caption);
      QCheckBox* box = Box(sheet, kInputPins, row.check);
      ASSERT_NE(box, nullptr);
      EXPECT_EQ(box->text(), row.caption);
      EXPECT_EQ(box->isEnabled(), row.freshOn);
      // On a fresh store the enabled rows are also the ticked ones, so one flag serves both
      // checks.
      EXPECT_EQ(box->isChecked(), row.freshOn) << "ticked means low active";
      EXPECT_EQ(Text(sheet, kInputPins, row.port), "1");
      EXPECT_EQ(Text(sheet, kInputPins, row.pin), row.freshPin);
      // Greying reaches only the check box; port and pin stay editable even on rows whose signal
      // is not selected.
      EXPECT_TRUE(Edit(sheet, kInputPins, row.port)->isEnabled() && Edit(sheet, kInputPins, row.pin)->isEnabled());
      // Port, then pin, to the right of the box on its line.
      QWidget* port = Edit(sheet, kInputPins, row.port);
      QWidget* pin = Edit(sheet, kInputPins, row.pin);
      EXPECT_LT(box->geometry().right(), port->x());
      EXPECT_LT(port->geometry().right(), pin->x());
      EXPECT_NEAR(box->geometry().center().y(), pin->geometry().center().y(), 2);
      // Row 18 starts again at the top of the right column, so its height is not compared with row
      // 17 at the foot of the left one.
      if (previous && i != kLeftRows) {
        EXPECT_GT(box->y(), previous->y()) << "top to bottom";
      }
      if (i < kLeftRows) {
        leftColumnEnd = std::max(leftColumnEnd, pin->geometry().right());
      } else {
        EXPECT_GT(box->x(), leftColumnEnd) << "the right column";
      }
      previous = box;
    }
    QStringList texts;
    for (auto* label : sheet.GetPage(kInputPins)->findChildren<QLabel*>()) texts << label->text();
    // The list is searched for whole strings, so each text must match its label character for
    // character, spelling and punctuation included.
    for (const char* text :
         {"Low Active", "Port #", "Pin #", "Check signal to signify low active", "Checking a box indicateds a signal",
          "is active when low. (0VDC)", "Signals not selected are greyed out",
          "Pin numbers must be 10,11,12,13, and 15 only!!", "Port numbers must be 1 or 2 only!!!"})
      EXPECT_TRUE(texts.contains(text)) << text;
    Press(sheet, ui::IDCANCEL);
  });
}

TEST_F(PrinterInsTest, OkWritesPinsAndPortsRowByRowThenThePolarities) {
  // Stored before the sheet opens so that the page loads them; values that differ from the fresh
  // ones show that OK writes back what was loaded. The Home X row is greyed here, yet its pin 15
  // and its polarity must survive.
  Store({{"HomeXPin", 15}, {"HomeXNeg", 1}, {"EmergencyPort", 2}});
  Show([&](ui::PropertySheet& sheet) {
    Tab(sheet, kInputPins);
    Type(sheet, kInputPins, 1178, "14");    // Index pin: any integer is taken
    Box(sheet, kInputPins, 1126)->click();  // emergency stop now active high
    Press(sheet, ui::IDOK);
  });
  std::vector<std::string> expected;
  // Two passes give the expected order: 26 rows of pin and port make 52 keys, from Active1Pin,
  // Active1Port, Active2Pin on, and the 26 polarities follow, so Activate1Neg is the 53rd of 78.
  for (const auto& keys : kSaved) expected.insert(expected.end(), {keys[0], keys[1]});
  for (const auto& keys : kSaved) expected.push_back(keys[2]);
  // Order and count must both match, so an extra, missing or repeated key fails too.
  EXPECT_THAT(PagesWritten(), ElementsAreArray(expected));
  // A mix of sources: Index pin was typed, Emergency polarity went from ticked to 0 by the click,
  // Home X and the emergency port came from the store, and the rest are fresh values.
  const std::pair<const char*, int32_t> values[] = {
      {"IndexPin", 14},       {"HomeXPin", 15},      {"HomeXNeg", 1},      {"EmergencyPort", 2},  {"EmergencyNeg", 0},
      {"LimitXMinusPin", 11}, {"LimitXMinusNeg", 1}, {"LimitXPlusPin", 0}, {"LimitXPlusPort", 1}, {"Active3Pin", 10}};
  for (const auto& [key, value] : values) EXPECT_EQ(Stored(key), value) << key;
}

TEST_F(PrinterInsTest, ASelectionAppliedOnTheSignalsPageEnablesItsRowAtTheNextShow) {
  Show([&](ui::PropertySheet& sheet) {
    Tab(sheet, kInputPins);
    EXPECT_FALSE(Box(sheet, kInputPins, 1108)->isEnabled());
    Tab(sheet, kInputs);
    Box(sheet, kInputs, 1066)->click();  // Home X
    Tab(sheet, kInputPins);
    EXPECT_FALSE(Box(sheet, kInputPins, 1108)->isEnabled()) << "not applied yet";
    Tab(sheet, kInputs);
    // Leaving the signals page without Apply dropped the first click, so the box is clear again
    // and this click ticks it rather than clearing it.
    Box(sheet, kInputs, 1066)->click();
    // Apply has to come before the tab change, while the tick is still on the page.
    Press(sheet, ui::kIdApplyNow);
    Tab(sheet, kInputPins);
    // The same sheet is still open: showing the page again is enough to pick up the applied
    // selection.
    EXPECT_TRUE(Box(sheet, kInputPins, 1108)->isEnabled());
    Press(sheet, ui::IDCANCEL);
  });
}

}  // namespace
}  // namespace quarn::settings::test
