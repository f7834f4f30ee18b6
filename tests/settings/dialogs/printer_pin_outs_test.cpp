// The output pins page: its 24 rows, what a fresh store shows, greying from
// the output signals and ports pages, and the order it saves in.
#include "settings/dialogs/printer_pin_outs.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <QLabel>

#include "tests/settings/dialogs/config_sheet_fixture.h"

namespace quarn::settings::test {
namespace {

using ::testing::ElementsAreArray;

// One row of the page: the ids of its tick box, port field and pin field, then what they show on
// an empty store. freshEnabled says whether the box is enabled, not whether it is ticked. Port and
// pin are strings because the edit fields are compared by their text.
struct PinRow {
  int check;
  const char* caption;
  int port, pin;
  bool freshEnabled;
  const char *freshPort, *freshPin;
};
// A greyed row still shows its port and pin: A Axis Step is disabled on a fresh store yet reads
// port 1, pin 9. The ids do not run on from row to row, so each one is spelled out.
const PinRow kRows[] = {
    {1127, "Digitise Trigger Pulse", 1162, 1163, false, "0", "0"},
    {1153, "Enable line 1", 1164, 1165, true, "1", "17"},
    {1154, "Enable line 2", 1166, 1167, false, "0", "0"},
    {1155, "Enable line 3", 1168, 1169, false, "0", "0"},
    {1156, "Enable line 4", 1170, 1171, false, "0", "0"},
    {1157, "Enable line 5", 1172, 1173, false, "0", "0"},
    {1158, "Enable line 6", 1174, 1175, false, "0", "0"},
    // Greyed here on a fresh store, though the signals page ticks them.
    {1159, "External Activation Pulse #1", 1176, 1177, false, "1", "1"},
    {1160, "External Activation Pulse #2", 1178, 1179, false, "1", "14"},
    {1161, "External Activation Pulse #3", 1180, 1181, false, "1", "16"},
    {1182, "X Axis Step", 1194, 1195, true, "1", "3"},
    {1183, "X Axis Direction", 1196, 1197, true, "1", "2"},
    {1184, "Y Axis Step", 1198, 1199, true, "1", "5"},
    {1185, "Y Axis Direction", 1200, 1201, true, "1", "4"},
    {1186, "Z Axis Step", 1202, 1203, true, "1", "7"},
    {1187, "Z Axis Direction", 1204, 1205, true, "1", "6"},
    {1188, "A Axis Step", 1206, 1207, false, "1", "9"},
    {1189, "A Axis Direction", 1208, 1209, false, "1", "8"},
    {1190, "B Axis Step", 1210, 1211, false, "0", "0"},
    {1191, "B Axis Direction", 1212, 1213, false, "0", "0"},
    {1192, "C Axis Step", 1214, 1215, false, "0", "0"},
    {1193, "C Axis Direction", 1216, 1217, false, "0", "0"},
    {1218, "Spindle Step", 1220, 1221, false, "0", "0"},
    {1219, "Spindle Dir", 1222, 1223, false, "0", "0"},
};

// Builds the expected write log: 42 axis keys, 12 enable pins and ports, 6 enable flags, 3 pulse
// flags, 3 trigger keys, then 6 pulse pins and ports. That makes 72, three for each of the 24
// rows, so a row left out or saved twice breaks the match.
std::vector<std::string> SaveOrder() {
  std::vector<std::string> keys;
  for (const char* axis : {"X", "Y", "Z", "A", "B", "C", "SP"})
    for (const char* key : {"DirPort", "DirPin", "StepPort", "StepPin", "DirNeg", "StepNeg"})
      keys.push_back(std::string(axis) + key);
  // Pin comes before port here, the reverse of the axis keys above.
  for (int n = 1; n <= 6; ++n)
    keys.insert(keys.end(), {"Enable" + std::to_string(n) + "Pin", "Enable" + std::to_string(n) + "Port"});
  for (int n = 1; n <= 6; ++n) keys.push_back("Enable" + std::to_string(n) + "Neg");
  for (int n = 1; n <= 3; ++n) keys.push_back("Extern" + std::to_string(n) + "Neg");
  keys.insert(keys.end(), {"TrigDigitizeNeg", "TrigDigPin", "TrigDigPort"});
  // The pulses' pins and ports close the list, apart from their Neg flags, which went in before
  // the trigger keys.
  for (int n = 1; n <= 3; ++n)
    keys.insert(keys.end(), {"Extern" + std::to_string(n) + "Pin", "Extern" + std::to_string(n) + "Port"});
  return keys;
}

using PrinterPinOutsTest = ConfigSheetTest;

TEST_F(PrinterPinOutsTest, FreshStoreShowsThisPagesOwnDefaults) {
  Show([&](ui::PropertySheet& sheet) {
    Tab(sheet, kOutputPins);
    ASSERT_NE(qobject_cast<PrinterPinOuts*>(sheet.GetPage(kOutputPins)), nullptr);
    for (const PinRow& row : kRows) {
      SCOPED_TRACE(row.caption);
      QCheckBox* box = Box(sheet, kOutputPins, row.check);
      ASSERT_NE(box, nullptr);
      EXPECT_EQ(box->text(), row.caption);
      EXPECT_EQ(box->isEnabled(), row.freshEnabled);
      EXPECT_FALSE(box->isChecked());
      EXPECT_EQ(Text(sheet, kOutputPins, row.port), row.freshPort);
      EXPECT_EQ(Text(sheet, kOutputPins, row.pin), row.freshPin);
      // The caption's box must end left of the port field, or the two would overlap.
      EXPECT_LT(box->geometry().right(), Edit(sheet, kOutputPins, row.port)->x());
    }
    QStringList texts;
    for (auto* label : sheet.GetPage(kOutputPins)->findChildren<QLabel*>()) texts << label->text();
    // Label text is matched exactly, so the trailing space in the first entry counts.
    for (const char* text : {"Checked box indicates low ", "active (0VDC)", "Selection Greyed out when", "inactive",
                             "Low Active", "Low active", "Port #", "Port", "Pin #", "Pin", "Pin numbers must be one of",
                             "1,2,3,4,5,6,7,8,9,14,16,17", "Only"})
      EXPECT_TRUE(texts.contains(text)) << text;
    Press(sheet, ui::IDCANCEL);
  });
}

TEST_F(PrinterPinOutsTest, OkWritesEveryRowInItsOrderWithNoRangeCheck) {
  // XStepNeg is stored as 1 so that the X Axis Step box opens ticked; SPDirPin has to come through
  // the save unchanged.
  Store({{"XStepNeg", 1}, {"SPDirPin", 9}});
  Show([&](ui::PropertySheet& sheet) {
    Tab(sheet, kOutputPins);
    EXPECT_TRUE(Box(sheet, kOutputPins, 1182)->isChecked());
    // 20 is not among the pin numbers the page lists, so the empty message list below shows that
    // it is taken as typed.
    Type(sheet, kOutputPins, 1165, "20");  // enable line 1's pin
    Type(sheet, kOutputPins, 1210, "3");   // B step port, greyed
    Box(sheet, kOutputPins, 1153)->click();
    Press(sheet, ui::IDOK);
  });
  EXPECT_THAT(prompts.messages, ::testing::IsEmpty());
  EXPECT_THAT(PagesWritten(), ElementsAreArray(SaveOrder()));
  // The sample mixes typed values, stored ones and defaults nobody touched. Extern2Pin 14 comes
  // from a greyed row, so greying a row does not keep it from being saved.
  const std::pair<const char*, int32_t> values[] = {{"Enable1Pin", 20}, {"BStepPort", 3}, {"Enable1Neg", 1},
                                                    {"XStepNeg", 1},    {"SPDirPin", 9},  {"Extern2Pin", 14},
                                                    {"ADirPin", 8},     {"CStepPort", 0}, {"TrigDigPort", 0}};
  for (const auto& [key, value] : values) EXPECT_EQ(Stored(key), value) << key;
}

// The pins page is opened only after both applies, so its rows are built with the new selections
// already stored.
TEST_F(PrinterPinOutsTest, RowsFollowTheAppliedOutputsAndAxes) {
  Show([&](ui::PropertySheet& sheet) {
    Tab(sheet, kOutputs);                 // shows the three pulses ticked
    Box(sheet, kOutputs, 1086)->click();  // enable line 1 off
    Press(sheet, ui::kIdApplyNow);
    Tab(sheet, kPorts);
    Box(sheet, kPorts, 1084)->click();  // A axis on
    Press(sheet, ui::kIdApplyNow);
    Tab(sheet, kOutputPins);
    // The three pulses were greyed on a fresh store; applying the signals page with its default
    // ticks is enough to free them. 1188 and 1189 are the A axis pair.
    for (int id : {1159, 1160, 1161, 1188, 1189}) EXPECT_TRUE(Box(sheet, kOutputPins, id)->isEnabled()) << id;
    EXPECT_FALSE(Box(sheet, kOutputPins, 1153)->isEnabled());
    Press(sheet, ui::IDCANCEL);
  });
}

}  // namespace
}  // namespace quarn::settings::test
