/*
 * Shows a tick box for each output signal and stores the choices as 1 or 0. Box i, selected_[i]
 * and kOutputSignals[i] belong together, so the box table holds no keys and its order must follow
 * the signal table. ReadSelections fills the members from the store both when the dialog opens and
 * at each load; DoDataExchange carries them to and from the boxes, and OnOK takes the boxes in
 * before it writes.
 */
#include "settings/dialogs/prop_outputs.h"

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

struct PropOutputs::Box {
  int id;
  const char* caption;
  int x, y, width;  // dialog units
};

namespace {

constexpr int kGroupX = 7, kRelayX = 136;
// The enable lines add 4 to this, which sets them off from the trigger box: Row(1) + 4 = 36.
constexpr int Row(int n) { return 20 + 12 * n; }

// Output table rows in the order they are saved.
constexpr int kSaveOrder[] = {7, 8, 9, 1, 2, 3, 4, 5, 6, 0};
// Checks the count only; each table row must also appear once, or its choice is not saved.
static_assert(std::size(kSaveOrder) == PropOutputs::kBoxes);

}  // namespace

// In the order of the output table: box i is kOutputSignals[i].
std::span<const PropOutputs::Box> PropOutputs::Boxes() {
  static const Box boxes[] = {
      {1085, "Digitise Trigger Pulse", kGroupX + 8, Row(0), 108},
      {1086, "Enable Line 1", kGroupX + 8, Row(1) + 4, 108},
      {1087, "Enable Line 2", kGroupX + 8, Row(2) + 4, 108},
      {1088, "Enable Line 3", kGroupX + 8, Row(3) + 4, 108},
      {1089, "Enable Line 4", kGroupX + 8, Row(4) + 4, 108},
      {1090, "Enable Line 5", kGroupX + 8, Row(5) + 4, 108},
      {1091, "Enable Line 6", kGroupX + 8, Row(6) + 4, 108},
      {1092, "External Activation Pulse 1", kRelayX + 8, Row(0), 110},
      {1093, "External Activation Pulse 2", kRelayX + 8, Row(1), 110},
      {1094, "External Activation Pulse 3", kRelayX + 8, Row(2), 110},
  };
  static_assert(std::size(boxes) == kBoxes && kOutputSignals.size() == kBoxes);
  return boxes;
}

PropOutputs::PropOutputs(Settings& settings)
    : ConfigPage(kDialogId, kCaption, ui::PSWIZB_BACK | ui::PSWIZB_NEXT, settings) {
  SetTemplateSize(262, 150);
}

void PropOutputs::CreateControls() {
  // The height is 104 + 4 - 7 + 4 = 105, so the frame ends at 112, below the last box, which ends
  // at 96 + 10 = 106.
  ui::AddGroupBox(this, QStringLiteral("Output Options"), 0, kGroupX, 7, 123, Row(7) + 4 - 7 + 4);
  ui::AddGroupBox(this, QStringLiteral("Relay activation signals"), 0, kRelayX, 7, 126, Row(3) - 7 + 4);
  for (const Box& b : Boxes()) {
    QCheckBox* box = ui::AddCheckBox(this, QString::fromLatin1(b.caption), b.id, b.x, b.y, b.width, 10);
    connect(box, &QCheckBox::clicked, this, [this] { SetModified(); });
  }
  QLabel* hint = ui::AddStatic(this, QStringLiteral("Check box to indicate signal is to be used"), 0, kRelayX,
                               Row(3) + 10, 126, 18);
  hint->setWordWrap(true);

  QLineEdit* pins = ui::AddEdit(this, kIdFreePins, 15, 126, 24, 12);
  pins->setReadOnly(true);
  ui::AddStatic(this, QStringLiteral("Pins are available after axis and port selection."), 0, 44, 128, 210, 8);
}

bool PropOutputs::DoDataExchange(bool save) {
  ui::DataExchange dx(this, save);
  const std::span<const Box> boxes = Boxes();
  for (size_t i = 0; i < boxes.size(); ++i) dx.Check(boxes[i].id, selected_[i]);
  dx.Text(kIdFreePins, freePins_);
  return dx.ok();
}

void PropOutputs::ReadSelections() {
  for (size_t i = 0; i < selected_.size(); ++i) {
    const OutputSignal& s = kOutputSignals[i];
    // The default is signalsPageSelect, a field apart from the pinsPage default that the output
    // pins page passes with the same key.
    selected_[i] = settings_.IsSelected(s.select, s.signalsPageSelect) ? 1 : 0;
  }
}

bool PropOutputs::OnInitDialog() {
  ConfigPage::OnInitDialog();
  // Refreshes only the selections; the free pin count is left to Load.
  ReadSelections();
  UpdateData(false);
  return true;
}

void PropOutputs::Load() {
  ReadSelections();
  // Counted from the settings, so a box ticked but not saved is not yet reflected.
  freePins_ = FreeOutputPins(settings_);
  UpdateData(false);
}

void PropOutputs::OnOK() {
  // Brings in the current ticks; without it the values of the last transfer would be written.
  UpdateData(true);
  SettingsBatch batch(settings_);
  for (int row : kSaveOrder) {
    const auto i = static_cast<size_t>(row);
    settings_.WriteInt(kOutputSignals[i].select, selected_[i]);
  }
}

}  // namespace quarn::settings
