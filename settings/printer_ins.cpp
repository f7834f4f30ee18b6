/*
 * Lays out the input pins page from one row table and moves port, pin and polarity between the
 * settings, the member arrays and the controls. The row index ties table, controls and arrays
 * together, while a row's signal number leads to its keys and defaults in kInputSignals. Load goes
 * from settings to controls, OnOK from controls to settings, and both pass through DoDataExchange.
 * That exchange also binds boxes_, so it must have run once before Load uses them.
 */
#include "settings/printer_ins.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>

#include "platform/ui/ddx.h"
#include "platform/ui/dialog_template.h"
#include "settings/settings_keys.h"
#include "settings/settings_reader.h"

namespace quarn::settings {

namespace {

// Rows 0 to 17 fill the left column and the other 8 the right one, which leaves room below them
// for the notes.
constexpr int kLeftRows = 18;
constexpr int kTop = 17, kPitch = 12;
constexpr int kLeftX = 7, kRightX = 138;
// Within a column: the box, then the port and pin fields.
constexpr int kBoxWidth = 72, kPortDx = 75, kPinDx = 98, kFieldWidth = 20;

// Input table rows in the order their keys are saved: activations, homes,
// index, override, the minus then the plus limits, emergency, digitize.
constexpr int kSaveOrder[] = {18, 19, 20, 21, 11, 14, 17, 2, 5, 8, 23, 24, 10,
                              13, 16, 1,  4,  7,  9,  12, 15, 0, 3, 6, 25, 22};
// Checks the count only: a signal listed twice in place of another would still compile, and the
// missing one would never be saved.
static_assert(std::size(kSaveOrder) == PrinterIns::kRows);

}  // namespace

// The position in this table is also the index into boxes_, polarity_, pin_ and port_. It differs
// from the signal number: "Home Y" is row 12 but signal 5. Each signal 0 to 25 must appear exactly
// once, because OnOK looks rows up by signal.
std::span<const PrinterIns::Row> PrinterIns::Rows() {
  static const Row rows[] = {
      {1096, "Limit X Plus", 1151, 1136, 0},
      {1097, "Limit X Minus", 1137, 1138, 1},
      {1098, "Limit Y Plus", 1139, 1140, 3},
      {1099, "Limit Y Minus", 1141, 1142, 4},
      {1100, "Limit Z Plus", 1143, 1144, 6},
      {1101, "Limit Z Minus", 1145, 1146, 7},
      {1102, "Limit A Plus", 1147, 1148, 9},
      {1103, "Limit A Minus", 1149, 1150, 10},
      {1104, "Limit B Plus", 1161, 1162, 12},
      {1105, "Limit B Minus", 1163, 1164, 13},
      {1106, "Limit C Plus", 1165, 1166, 15},
      {1107, "Limit C Minus", 1167, 1168, 16},
      {1109, "Home Y", 1169, 1170, 5},
      {1108, "Home X", 1171, 1172, 2},
      {1110, "Home Z", 1205, 1206, 8},
      {1113, "Home C", 1199, 1200, 17},
      {1112, "Home B", 1201, 1202, 14},
      {1111, "Home A", 1203, 1204, 11},
      // Right column.
      {1126, "Emergency Stop", 1175, 1176, kEmergencyInput},
      {1115, "Index", 1177, 1178, 23},
      {1114, "Limits OverRide", 1209, 1210, 24},
      {1128, "Activation 1", 1211, 1212, 18},
      {1129, "Activation 2", 1213, 1214, 19},
      {1130, "Activation 3", 1215, 1216, 20},
      {1131, "Activation 4", 1217, 1218, 21},
      {1127, "Digitize Point", 1207, 1208, 22},
  };
  static_assert(std::size(rows) == kRows);
  return rows;
}

PrinterIns::PrinterIns(Settings& settings)
    : ConfigPage(kDialogId, kCaption, ui::PSWIZB_BACK | ui::PSWIZB_NEXT, settings) {
  // Load runs a range-checked transfer before it reads the stored ports, and 0 would lie outside
  // kMinPort to kMaxPort.
  port_.fill(1);
  SetTemplateSize(263, 240);
}

void PrinterIns::CreateControls() {
  for (int x : {kLeftX, kRightX}) {
    ui::AddStatic(this, QStringLiteral("Low Active"), 0, x, 7, 60, 8);
    ui::AddStatic(this, QStringLiteral("Port #"), 0, x + kPortDx, 7, 22, 8);
    ui::AddStatic(this, QStringLiteral("Pin #"), 0, x + kPinDx, 7, 22, 8);
  }
  const std::span<const Row> rows = Rows();
  for (size_t i = 0; i < rows.size(); ++i) {
    const Row& r = rows[i];
    const bool left = i < kLeftRows;
    const int x = left ? kLeftX : kRightX;
    // Rows count from the top of their own column: row 20 is the third on the right, at 17 + 12 *
    // 2 = 41.
    const int y = kTop + kPitch * int(left ? i : i - kLeftRows);
    QCheckBox* box = ui::AddCheckBox(this, QString::fromLatin1(r.caption), r.checkId, x, y + 1, kBoxWidth, 10);
    // Qt emits clicked for the user's clicks but not for setChecked, so filling the boxes in Load
    // does not count as a change.
    connect(box, &QCheckBox::clicked, this, [this] { SetModified(); });
    for (int id : {r.portId, r.pinId}) {
      QLineEdit* edit = ui::AddEdit(this, id, x + (id == r.portId ? kPortDx : kPinDx), y, kFieldWidth, 12);
      // Loading changes the texts too, which counts as a change.
      connect(edit, &QLineEdit::textChanged, this, [this] { SetModified(); });
    }
  }
  // Starts 8 units under the right column's 8 rows: 17 + 12 * 8 + 8 = 121.
  const int notes = kTop + kPitch * (kRows - kLeftRows) + 8;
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

bool PrinterIns::DoDataExchange(bool save) {
  ui::DataExchange dx(this, save);
  const std::span<const Row> rows = Rows();
  // Binds all boxes in a pass of their own, ahead of the first field that can be refused.
  for (size_t i = 0; i < rows.size(); ++i) dx.Control(rows[i].checkId, boxes_[i]);
  for (size_t i = 0; i < rows.size(); ++i) {
    dx.Check(rows[i].checkId, polarity_[i]);
    // The range applies only when reading the fields, so a stored port outside it is still shown
    // as it is. Pins have no range in either direction.
    if (save) dx.Text(rows[i].portId, port_[i], kMinPort, kMaxPort);
    else dx.Text(rows[i].portId, port_[i]);
    dx.Text(rows[i].pinId, pin_[i]);
  }
  return dx.ok();
}

void PrinterIns::Load() {
  const std::span<const Row> rows = Rows();
  for (size_t i = 0; i < rows.size(); ++i) {
    const InputSignal& s = kInputSignals[static_cast<size_t>(rows[i].signal)];
    // The emergency stop has no selection: always used, never greyed.
    boxes_[i]->setEnabled(!s.select || settings_.IsSelected(s.select, s.pages.select));
    // Only a stored 1 checks the box; any other value, such as 2, shows as unchecked.
    boxes_[i]->setChecked(settings_.GetInt(s.neg, s.pages.neg) == 1);
  }
  // Takes the polarities just shown; this transfer checks the ports too.
  UpdateData(true);
  // Has to follow the transfer above, which fills pin_ and port_ from the fields and would
  // overwrite the stored values with the old texts.
  for (size_t i = 0; i < rows.size(); ++i) {
    const InputSignal& s = kInputSignals[static_cast<size_t>(rows[i].signal)];
    pin_[i] = settings_.GetInt(s.pin, s.pages.pin);
    port_[i] = settings_.GetInt(s.port, s.pages.port);
  }
  UpdateData(false);
}

void PrinterIns::OnOK() {
  // A refused field keeps the members from it on at their last values;
  // the page saves all the same.
  UpdateData(true);
  const std::span<const Row> rows = Rows();
  // Finds the row that shows a signal: signal 18 gives row 21. The final 0 is not reached while
  // the table holds every signal of kSaveOrder.
  auto rowOf = [&](int signal) -> size_t {
    for (size_t i = 0; i < rows.size(); ++i)
      if (rows[i].signal == signal) return i;
    return 0;
  };
  for (int signal : kSaveOrder) {
    const InputSignal& s = kInputSignals[static_cast<size_t>(signal)];
    settings_.WriteInt(s.pin, pin_[rowOf(signal)]);
    settings_.WriteInt(s.port, port_[rowOf(signal)]);
  }
  // Polarities are written in a second pass, after all pins and ports. The selection keys are only
  // read on this page, never written.
  for (int signal : kSaveOrder) settings_.WriteInt(kInputSignals[static_cast<size_t>(signal)].neg, polarity_[rowOf(signal)]);
}

}  // namespace quarn::settings
