/*
 * Lays out the input pin page and saves it, leaving greying, loading and transfer to PinRowsPage.
 * Rows() ties each box and its two fields to the settings keys of one input signal; the
 * constructor hands that table to the base, CreateControls places its rows in two columns, and
 * OnOK takes the fields into the members and writes them out in kSaveOrder. Page rows and indexes
 * into kInputSignals are different numberings, and Rows() translates between them.
 */
#include "settings/dialogs/printer_ins.h"

#include <iterator>

#include <QLabel>

#include "platform/ui/dialog_template.h"
#include "settings/settings_keys.h"
#include "settings/settings_reader.h"

namespace quarn::settings {

namespace {

// `row` counts in kInputSignals, not on the page. The values fill Keys by position, each key
// followed by its default, so their order must match the struct.
PinRowsPage::Keys Input(int row) {
  const InputSignal& s = kInputSignals[static_cast<size_t>(row)];
  const SignalDefaults& d = s.pages;
  return {s.select, d.select, s.neg, d.neg, s.pin, d.pin, s.port, d.port};
}

constexpr size_t kLeftRows = 18;
constexpr int kTop = 17, kPitch = 12;
constexpr int kLeftX = 7, kRightX = 138, kBoxWidth = 72;
// Heading offsets from a column's left edge, built the way AddRow places the fields: 72 + 3 = 75
// for the port and 75 + 20 + 3 = 98 for the pin.
constexpr int kPortDx = kBoxWidth + PinRowsPage::kFieldGap;
constexpr int kPinDx = kPortDx + PinRowsPage::kFieldWidth + PinRowsPage::kFieldGap;

// Rows of the page in the order their keys are saved: activations, homes,
// index, override, the minus then the plus limits, emergency, digitize.
constexpr size_t kSaveOrder[] = {21, 22, 23, 24, 17, 16, 15, 13, 12, 14, 19, 20, 7,
                                 9,  11, 1,  3,  5,  6,  8,  10, 0,  2,  4,  18, 25};
// Entries are page rows, so Home Y is 12 and Home X 13. Only the count is checked: a row listed
// twice in place of another would compile, and that other row would not be saved.
static_assert(std::size(kSaveOrder) == PrinterIns::kRows);

}  // namespace

// The signal table runs plus, minus, home for each axis, so Home Y is Input(5) though it is page
// row 12. The array is static because the base keeps only a span of it.
std::span<const PinRowsPage::Row> PrinterIns::Rows() {
  static const Row rows[] = {
      {1096, "Limit X Plus", 1151, 1136, Input(0)},
      {1097, "Limit X Minus", 1137, 1138, Input(1)},
      {1098, "Limit Y Plus", 1139, 1140, Input(3)},
      {1099, "Limit Y Minus", 1141, 1142, Input(4)},
      {1100, "Limit Z Plus", 1143, 1144, Input(6)},
      {1101, "Limit Z Minus", 1145, 1146, Input(7)},
      {1102, "Limit A Plus", 1147, 1148, Input(9)},
      {1103, "Limit A Minus", 1149, 1150, Input(10)},
      {1104, "Limit B Plus", 1161, 1162, Input(12)},
      {1105, "Limit B Minus", 1163, 1164, Input(13)},
      {1106, "Limit C Plus", 1165, 1166, Input(15)},
      {1107, "Limit C Minus", 1167, 1168, Input(16)},
      {1109, "Home Y", 1169, 1170, Input(5)},
      {1108, "Home X", 1171, 1172, Input(2)},
      {1110, "Home Z", 1205, 1206, Input(8)},
      {1113, "Home C", 1199, 1200, Input(17)},
      {1112, "Home B", 1201, 1202, Input(14)},
      {1111, "Home A", 1203, 1204, Input(11)},
      // Right column.
      {1126, "Emergency Stop", 1175, 1176, Input(kEmergencyInput)},
      {1115, "Index", 1177, 1178, Input(23)},
      {1114, "Limits OverRide", 1209, 1210, Input(24)},
      {1128, "Activation 1", 1211, 1212, Input(18)},
      {1129, "Activation 2", 1213, 1214, Input(19)},
      {1130, "Activation 3", 1215, 1216, Input(20)},
      {1131, "Activation 4", 1217, 1218, Input(21)},
      {1127, "Digitize Point", 1207, 1208, Input(22)},
  };
  static_assert(std::size(rows) == kRows && kInputSignals.size() == kRows);
  return rows;
}

PrinterIns::PrinterIns(Settings& settings)
    : PinRowsPage(kDialogId, kCaption, settings, Rows(), /*initialPort=*/1, kPorts) {
  SetTemplateSize(263, 240);
}

void PrinterIns::CreateControls() {
  for (int x : {kLeftX, kRightX}) {
    ui::AddStatic(this, QStringLiteral("Low Active"), 0, x, 7, 60, 8);
    ui::AddStatic(this, QStringLiteral("Port #"), 0, x + kPortDx, 7, 22, 8);
    ui::AddStatic(this, QStringLiteral("Pin #"), 0, x + kPinDx, 7, 22, 8);
  }
  for (size_t i = 0; i < rows_.size(); ++i) {
    const bool left = i < kLeftRows;
    // Row 20 goes right as the third row there, at y = 17 + 12 * (20 - 18) = 41.
    AddRow(i, left ? kLeftX : kRightX, kTop + kPitch * int(left ? i : i - kLeftRows), kBoxWidth);
  }
  // Starts below the eight right-hand rows: 17 + 12 * 8 + 8 = 121.
  const int notes = kTop + kPitch * int(kRows - kLeftRows) + 8;
  const struct {
    const char* text;
    int dy, lines;
  } texts[] = {
      {"Check signal to signify low active", 0, 1},
      {"Checking a box indicateds a signal", 14, 1},
      {"is active when low. (0VDC)", 22, 1},
      {"Signals not selected are greyed out", 36, 1},
      {"Pin numbers must be 10,11,12,13, and 15 only!!", 50, 2},
      {"Port numbers must be 1 or 2 only!!!", 70, 2},
  };
  for (const auto& t : texts) {
    QLabel* label = ui::AddStatic(this, QString::fromLatin1(t.text), 0, kRightX, notes + t.dy, 118, 8 * t.lines + 1);
    label->setWordWrap(t.lines > 1);
  }
}

void PrinterIns::OnOK() {
  // A refused field keeps the members from it on at their last values;
  // the page saves all the same.
  UpdateData(true);
  SettingsBatch batch(settings_);
  for (size_t row : kSaveOrder) {
    Write(row, Field::Pin);
    Write(row, Field::Port);
  }
  // Polarities go out in a second pass, after the pins and ports of all 26 rows.
  for (size_t row : kSaveOrder) Write(row, Field::Neg);
}

}  // namespace quarn::settings
