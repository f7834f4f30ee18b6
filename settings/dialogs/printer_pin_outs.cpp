/*
 * Lays out the output pin page and saves it, while PinRowsPage does the greying, loading and
 * transfer. Ten output rows come first, then a step and a direction row per axis, and StepRow and
 * DirRow turn an axis number into a page row in that second part. Rows(), SaveOrder() and the
 * placing in CreateControls all rest on this numbering, so a change to it must be made in all
 * three. OnOK reads the fields, writes the members key by key, then shows the members again.
 */
#include "settings/dialogs/printer_pin_outs.h"

#include <iterator>
#include <utility>
#include <vector>

#include <QLabel>

#include "platform/ui/dialog_template.h"
#include "settings/settings_keys.h"
#include "settings/settings_reader.h"

namespace quarn::settings {

namespace {

using Keys = PinRowsPage::Keys;

// Defaults come from the table's pinsPage set. `n` is both the index in kOutputSignals and the
// page row.
Keys Output(int n) {
  const OutputSignal& s = kOutputSignals[static_cast<size_t>(n)];
  const SignalDefaults& d = s.pinsPage;
  return {s.select, d.select, s.neg, d.neg, s.pin, d.pin, s.port, d.port};
}
// Step and Dir of one axis share the `on` key and its default, so both rows grey together.
Keys Step(int axis) {
  const AxisSignals& s = kAxisSignals[static_cast<size_t>(axis)];
  const AxisDefaults& d = s.pages;
  return {s.on, d.on, s.stepNeg, d.stepNeg, s.stepPin, d.stepPin, s.stepPort, d.stepPort};
}
Keys Dir(int axis) {
  const AxisSignals& s = kAxisSignals[static_cast<size_t>(axis)];
  const AxisDefaults& d = s.pages;
  return {s.on, d.on, s.dirNeg, d.dirNeg, s.dirPin, d.dirPin, s.dirPort, d.dirPort};
}

// Axis 0 has rows 10 and 11, axis 3 rows 16 and 17, and the spindle, axis 6, rows 22 and 23.
constexpr int StepRow(int axis) { return PrinterPinOuts::kOutputRows + 2 * axis; }
constexpr int DirRow(int axis) { return StepRow(axis) + 1; }
// Page rows of the outputs, equal to their indexes in kOutputSignals: 0 is the trigger, 1 to 6 the
// enable lines, 7 to 9 the external pulses.
constexpr int kFirstEnable = 1, kLastEnable = 6, kFirstExtern = 7, kLastExtern = 9, kTrigger = 0;

using Field = PinRowsPage::Field;

// Every row's three keys once, in the order the page writes them.
std::vector<std::pair<int, Field>> SaveOrder() {
  // Seven axis entries give 7 * 6 = 42 writes and the ten outputs 30, together 72, three for each
  // of the 24 rows. A row added to the page needs its entries here too, or its edits are not
  // saved.
  std::vector<std::pair<int, Field>> order;
  for (int a = 0; a < static_cast<int>(kAxisSignals.size()); ++a) {
    order.insert(order.end(), {{DirRow(a), Field::Port},
                               {DirRow(a), Field::Pin},
                               {StepRow(a), Field::Port},
                               {StepRow(a), Field::Pin},
                               {DirRow(a), Field::Neg},
                               {StepRow(a), Field::Neg}});
  }
  for (int n = kFirstEnable; n <= kLastEnable; ++n) order.insert(order.end(), {{n, Field::Pin}, {n, Field::Port}});
  for (int n = kFirstEnable; n <= kLastEnable; ++n) order.push_back({n, Field::Neg});
  for (int n = kFirstExtern; n <= kLastExtern; ++n) order.push_back({n, Field::Neg});
  order.insert(order.end(), {{kTrigger, Field::Neg}, {kTrigger, Field::Pin}, {kTrigger, Field::Port}});
  for (int n = kFirstExtern; n <= kLastExtern; ++n) order.insert(order.end(), {{n, Field::Pin}, {n, Field::Port}});
  return order;
}

// The outputs in one column with the notes beside them; below, the step
// and direction rows of X, Y, Z and the spindle left, A, B and C right.
constexpr int kPitch = 12, kTop = 17, kLowerHead = 143, kLowerTop = 153;
// The upper fields end at 7 + 120 + 3 + 20 + 3 + 20 = 173, left of the notes at 182; the lower
// left ones end at 133, left of the second column at 142.
constexpr int kUpperBox = 120, kLowerBox = 80;
constexpr int kFieldWidth = PinRowsPage::kFieldWidth, kFieldGap = PinRowsPage::kFieldGap;
constexpr int kLeftX = 7, kRightX = 142, kNotesX = 182;

}  // namespace

std::span<const PinRowsPage::Row> PrinterPinOuts::Rows() {
  static const Row rows[] = {
      {1127, "Digitise Trigger Pulse", 1162, 1163, Output(0)},
      {1153, "Enable line 1", 1164, 1165, Output(1)},
      {1154, "Enable line 2", 1166, 1167, Output(2)},
      {1155, "Enable line 3", 1168, 1169, Output(3)},
      {1156, "Enable line 4", 1170, 1171, Output(4)},
      {1157, "Enable line 5", 1172, 1173, Output(5)},
      {1158, "Enable line 6", 1174, 1175, Output(6)},
      {1159, "External Activation Pulse #1", 1176, 1177, Output(7)},
      {1160, "External Activation Pulse #2", 1178, 1179, Output(8)},
      {1161, "External Activation Pulse #3", 1180, 1181, Output(9)},
      {1182, "X Axis Step", 1194, 1195, Step(0)},
      {1183, "X Axis Direction", 1196, 1197, Dir(0)},
      {1184, "Y Axis Step", 1198, 1199, Step(1)},
      {1185, "Y Axis Direction", 1200, 1201, Dir(1)},
      {1186, "Z Axis Step", 1202, 1203, Step(2)},
      {1187, "Z Axis Direction", 1204, 1205, Dir(2)},
      {1188, "A Axis Step", 1206, 1207, Step(3)},
      {1189, "A Axis Direction", 1208, 1209, Dir(3)},
      {1190, "B Axis Step", 1210, 1211, Step(4)},
      {1191, "B Axis Direction", 1212, 1213, Dir(4)},
      {1192, "C Axis Step", 1214, 1215, Step(5)},
      {1193, "C Axis Direction", 1216, 1217, Dir(5)},
      {1218, "Spindle Step", 1220, 1221, Step(kSpindleRow)},
      {1219, "Spindle Dir", 1222, 1223, Dir(kSpindleRow)},
  };
  static_assert(std::size(rows) == kRows && kOutputSignals.size() == kOutputRows);
  // Holds only if kSpindleRow is 6, which puts the spindle's two rows at the end of the table.
  static_assert(DirRow(kSpindleRow) == kRows - 1);
  return rows;
}

PrinterPinOuts::PrinterPinOuts(Settings& settings)
    : PinRowsPage(kDialogId, kCaption, settings, Rows(), /*initialPort=*/0, std::nullopt) {
  SetTemplateSize(274, 256);
}

void PrinterPinOuts::CreateControls() {
  struct Place {
    int x, y, boxWidth;
  };
  auto place = [](int row) -> Place {
    if (row < kOutputRows) return {kLeftX, kTop + kPitch * row, kUpperBox};
    const int axisRow = row - kOutputRows;  // X step 0 ... spindle dir 13
    const int axis = axisRow / 2;
    if (axis >= 3 && axis <= 5) return {kRightX, kLowerTop + kPitch * (axisRow - 6), kLowerBox};
    const int line = axis == kSpindleRow ? 6 + axisRow % 2 : axisRow;
    return {kLeftX, kLowerTop + kPitch * line, kLowerBox};
  };
  auto heads = [this](int x, int y, int portX, const char* low, const char* port, const char* pin) {
    ui::AddStatic(this, QString::fromLatin1(low), 0, x, y, 60, 8);
    ui::AddStatic(this, QString::fromLatin1(port), 0, portX, y, 22, 8);
    ui::AddStatic(this, QString::fromLatin1(pin), 0, portX + kFieldWidth + kFieldGap, y, 22, 8);
  };
  // portX repeats AddRow's sum of x, box width and gap, so the headings stand over their fields: 7
  // + 120 + 3 = 130 here, then 90 and 225 for the lower columns.
  heads(kLeftX, 7, kLeftX + kUpperBox + kFieldGap, "Low Active", "Port #", "Pin #");
  heads(kLeftX, kLowerHead, kLeftX + kLowerBox + kFieldGap, "Low active", "Port", "Pin");
  heads(kRightX, kLowerHead, kRightX + kLowerBox + kFieldGap, "Low active", "Port", "Pin");

  for (size_t i = 0; i < rows_.size(); ++i) {
    const Place p = place(int(i));
    AddRow(i, p.x, p.y, p.boxWidth);
  }

  const struct {
    const char* text;
    int x, y, width, lines;
  } notes[] = {
      {"Checked box indicates low ", kNotesX, kTop, 88, 2},
      {"active (0VDC)", kNotesX, kTop + 18, 88, 1},
      {"Selection Greyed out when", kNotesX, kTop + 34, 88, 2},
      {"inactive", kNotesX, kTop + 52, 88, 1},
      {"Pin numbers must be one of", kRightX, kLowerTop + kPitch * 6, 125, 1},
      {"1,2,3,4,5,6,7,8,9,14,16,17", kRightX, kLowerTop + kPitch * 6 + 8, 125, 1},
      {"Only", kRightX, kLowerTop + kPitch * 6 + 16, 125, 1},
  };
  for (const auto& n : notes) {
    QLabel* label = ui::AddStatic(this, QString::fromLatin1(n.text), 0, n.x, n.y, n.width, 8 * n.lines + 1);
    label->setWordWrap(n.lines > 1);
  }
}

void PrinterPinOuts::OnOK() {
  // A refused field keeps the members from it on; the page saves anyway.
  UpdateData(true);
  // Built at the first save and kept, as the order does not depend on the page instance.
  static const std::vector<std::pair<int, Field>> order = SaveOrder();
  {
    // The inner block ends the batch before the fields are refreshed.
    SettingsBatch batch(settings_);
    for (const auto& [row, field] : order) Write(static_cast<size_t>(row), field);
  }
  // Shows the members again, so a refused entry gives way to the last value kept.
  UpdateData(false);
}

}  // namespace quarn::settings
