/*
 * Shows a tick box for each optional input and encoder and stores the choices as 1 or 0. Boxes()
 * joins control id, position and settings key in page order, and selected_ runs parallel to it, so
 * index i names the same box in Load, DoDataExchange and OnOK. The emergency box and the free pin
 * count stand outside that table: they pass through the same transfer but are not written. Load
 * reads the store into the members and shows them; OnOK writes the members in kSaveOrder.
 */
#include "settings/dialogs/prop_inputs.h"

#include <iterator>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>

#include "platform/ui/ddx.h"
#include "platform/ui/dialog_template.h"
#include "settings/free_pins.h"
#include "settings/settings_keys.h"
#include "settings/settings_reader.h"

namespace quarn::settings {

// A stored check box: its key and default come from the key catalogue.
struct PropInputs::Box {
  int id;
  const char* caption;
  const char* key;
  int32_t fallback;
  int x, y, width;  // dialog units
};

namespace {

struct Source {
  const char* key;
  int32_t fallback;
};
// `row` counts in kInputSignals, where each axis runs plus, minus, home: Limit Y -- is Input(4)
// and Home Y is Input(5).
Source Input(int row) {
  const InputSignal& s = kInputSignals[static_cast<size_t>(row)];
  return {s.select, s.pages.select};
}
Source Encoder(int index) { return {kEncoders[static_cast<size_t>(index)].select, kEncoderDefault}; }

// Limits in a plus and a minus column, homes beside them, then the
// activation inputs; one row per axis.
constexpr int kRow0 = 20, kPitch = 12;
constexpr int Row(int n) { return kRow0 + kPitch * n; }
constexpr int kPlusX = 15, kMinusX = 72, kHomeX = 129, kMoreX = 183;

// Saved in this order, which is not the page's.
constexpr int kSaveOrder[] = {1061, 1062, 1063, 1079, 1064, 1073, 1074, 1075, 1069, 1070, 1071, 1066, 1067, 1068,
                              1065, 1049, 1055, 1057, 1046, 1047, 1048, 1053, 1054, 1056, 1050, 1051, 1052, 1080};
// Entries are control ids. Only the count is checked, so a mistyped id would compile, match no box
// in OnOK and leave its box unsaved.
static_assert(std::size(kSaveOrder) == PropInputs::kStoredBoxes);

}  // namespace

// The first 25 entries are inputs and the last three encoders. CreateControls splits the table at
// that point, so adding an input means changing the 25 there as well.
std::span<const PropInputs::Box> PropInputs::Boxes() {
  auto box = [](int id, const char* caption, Source source, int x, int y, int width) {
    return Box{id, caption, source.key, source.fallback, x, y, width};
  };
  // Page order, which is also the tab order.
  static const Box boxes[] = {
      box(1050, "Limit X ++", Input(0), kPlusX, Row(0), 55),
      box(1046, "Limit X --", Input(1), kMinusX, Row(0), 55),
      box(1051, "Limit Y ++", Input(3), kPlusX, Row(1), 55),
      box(1047, "Limit Y --", Input(4), kMinusX, Row(1), 55),
      box(1052, "Limit Z ++", Input(6), kPlusX, Row(2), 55),
      box(1048, "Limit Z --", Input(7), kMinusX, Row(2), 55),
      box(1053, "Limit A ++", Input(9), kPlusX, Row(3), 55),
      box(1049, "Limit A --", Input(10), kMinusX, Row(3), 55),
      box(1054, "Limit B ++", Input(12), kPlusX, Row(4), 55),
      box(1055, "Limit B --", Input(13), kMinusX, Row(4), 55),
      box(1056, "Limit C ++", Input(15), kPlusX, Row(5), 55),
      box(1057, "Limit C --", Input(16), kMinusX, Row(5), 55),
      box(1066, "Home X", Input(2), kHomeX, Row(0), 50),
      box(1067, "Home Y", Input(5), kHomeX, Row(1), 50),
      box(1068, "Home Z", Input(8), kHomeX, Row(2), 50),
      box(1069, "Home A", Input(11), kHomeX, Row(3), 50),
      box(1070, "Home B", Input(14), kHomeX, Row(4), 50),
      box(1071, "Home C", Input(17), kHomeX, Row(5), 50),
      box(1061, "Activation 1", Input(18), kMoreX, Row(0), 62),
      box(1062, "Activation 2", Input(19), kMoreX, Row(1), 62),
      box(1063, "Activation 3", Input(20), kMoreX, Row(2), 62),
      box(1079, "Activation 4", Input(21), kMoreX, Row(3), 62),
      box(1064, "Digitize", Input(22), kMoreX, Row(4), 62),
      box(1065, "Index Pulse", Input(23), kMoreX, Row(5), 62),
      box(1080, "Limits OverRide", Input(24), kPlusX, Row(6) + 4, 80),
      box(1073, "Encoder #1", Encoder(0), kPlusX, Row(8), 52),
      box(1074, "Encoder #2", Encoder(1), kPlusX, Row(9), 52),
      box(1075, "Encoder #3", Encoder(2), kPlusX, Row(10), 52),
  };
  static_assert(std::size(boxes) == kStoredBoxes);
  return boxes;
}

PropInputs::PropInputs(Settings& settings)
    : ConfigPage(kDialogId, kCaption, ui::PSWIZB_BACK | ui::PSWIZB_NEXT, settings) {
  SetTemplateSize(268, 180);
}

void PropInputs::CreateControls() {
  ui::AddGroupBox(this, QStringLiteral("Inputs"), 0, 7, 7, 254, 147);
  auto check = [this](int id, const char* caption, int x, int y, int width) {
    QCheckBox* b = ui::AddCheckBox(this, QString::fromLatin1(caption), id, x, y, width, 10);
    connect(b, &QCheckBox::clicked, this, [this] { SetModified(); });
  };
  const std::span<const Box> boxes = Boxes();
  for (const Box& b : boxes.first(25)) check(b.id, b.caption, b.x, b.y, b.width);
  // Created between the two parts of the table so that it follows Limits OverRide in the tab
  // order.
  check(kIdEmergency, "Emergency Stop (Mandatory)", kHomeX, Row(6) + 4, 118);
  for (const Box& b : boxes.subspan(25)) {
    check(b.id, b.caption, b.x, b.y, b.width);
    ui::AddStatic(this, QStringLiteral("( 2 Pins req.)"), 0, b.x + b.width + 4, b.y + 1, 48, 8);
  }
  // The encoder hints end at 15 + 52 + 4 + 48 = 119, so the note can start at 129 - 8 = 121.
  const int note = Row(8) + 1, noteX = kHomeX - 8;
  ui::AddStatic(this, QStringLiteral("Multiple functions may be assigned to "), 0, noteX, note, 136, 8);
  ui::AddStatic(this, QStringLiteral("a particular pin in some cases. ie:"), 0, noteX, note + 9, 136, 8);
  ui::AddStatic(this, QStringLiteral("LimitX++ and XHome may share an input"), 0, noteX, note + 18, 136, 8);

  QLineEdit* pins = ui::AddEdit(this, kIdFreePins, 15, 160, 24, 12);
  pins->setReadOnly(true);
  ui::AddStatic(this, QStringLiteral("Pins are available after port selection."), 0, 44, 162, 200, 8);
}

bool PropInputs::DoDataExchange(bool save) {
  ui::DataExchange dx(this, save);
  const std::span<const Box> boxes = Boxes();
  for (size_t i = 0; i < boxes.size(); ++i) dx.Check(boxes[i].id, selected_[i]);
  // On save this takes in the emergency box as clicked, but the value lasts only until the next
  // load and reaches no key.
  dx.Check(kIdEmergency, emergency_);
  dx.Text(kIdFreePins, freePins_);
  return dx.ok();
}

bool PropInputs::OnInitDialog() {
  ConfigPage::OnInitDialog();
  // Set and shown after the base class has done its part, so the dialog opens with the box ticked.
  emergency_ = 1;
  UpdateData(false);
  return true;
}

void PropInputs::Load() {
  const std::span<const Box> boxes = Boxes();
  // Reduces the stored value to 1 or 0, and OnOK writes it back in that form.
  for (size_t i = 0; i < boxes.size(); ++i)
    selected_[i] = settings_.IsSelected(boxes[i].key, boxes[i].fallback) ? 1 : 0;
  // Counted from the store, not from the boxes, so ticking one does not alter the figure until the
  // page loads again.
  freePins_ = FreeInputPins(settings_);
  emergency_ = 1;
  UpdateData(false);
}

void PropInputs::OnOK() {
  // The members as the last transfer left them: the sheet transfers the
  // active page before it saves, and a page left since holds its last load.
  const std::span<const Box> boxes = Boxes();
  SettingsBatch batch(settings_);
  // Looks each id up in the table: 1061 comes first in this order and is found at index 18. Ids
  // are unique there, so each box is written once.
  for (int id : kSaveOrder) {
    for (size_t i = 0; i < boxes.size(); ++i)
      if (boxes[i].id == id) settings_.WriteInt(boxes[i].key, selected_[i]);
  }
}

}  // namespace quarn::settings
