/*
 * Edits the port and pin number of six encoder channels, counted 0 to 5, two to an encoder. The
 * channel number indexes the id arrays, the members, the labels and, through KeysOf and ChannelY,
 * the settings keys and field positions. Load fills the members from the store and shows them,
 * DoDataExchange moves them to and from the fields, and OnOK writes them out without reading the
 * fields itself.
 */
#include "settings/dialogs/prop_encoders.h"

#include <QLabel>
#include <QLineEdit>

#include "platform/ui/ddx.h"
#include "platform/ui/dialog_template.h"
#include "settings/settings_keys.h"
#include "settings/settings_reader.h"

namespace quarn::settings {

namespace {

struct ChannelKeys {
  const char* pin;
  const char* port;
};
// Channel 1 of an encoder is its A keys, channel 2 its B keys.
ChannelKeys KeysOf(size_t channel) {
  // Channel 3, for instance, gives 3 / 2 = 1 and is odd: the second encoder's B keys.
  const EncoderKeys& e = kEncoders[channel / 2];
  return channel % 2 == 0 ? ChannelKeys{e.pinA, e.portA} : ChannelKeys{e.pinB, e.portB};
}

constexpr int kLabelRight = 140, kPortX = 146, kPinX = 174, kFieldWidth = 24;
// Encoders are 34 units apart and the two channels of one 14, so channel 3 sits at 19 + 34 + 14 =
// 67.
constexpr int ChannelY(size_t channel) { return 19 + 34 * int(channel / 2) + 14 * int(channel % 2); }

}  // namespace

PropEncoders::PropEncoders(Settings& settings)
    : ConfigPage(kDialogId, kCaption, ui::PSWIZB_BACK | ui::PSWIZB_FINISH, settings) {
  SetTemplateSize(250, 150);
}

void PropEncoders::CreateControls() {
  ui::AddStatic(this, QStringLiteral("Port #"), 0, kPortX, 8, kFieldWidth, 8);
  ui::AddStatic(this, QStringLiteral("Pin #"), 0, kPinX, 8, kFieldWidth, 8);
  const char* const labels[] = {"Encoder #1          Quadrature #1", "Quadrature #2",
                                "Encoder #2          Quadrature #1", "Quadrature #2",
                                "Encoder #3          Quadrature #1", "Quadrature #2"};
  for (size_t c = 0; c < kChannels; ++c) {
    const int y = ChannelY(c);
    // Right-aligned, so both channels' "Quadrature" line up.
    QLabel* label = ui::AddStatic(this, QString::fromLatin1(labels[c]), 0, 7, y + 2, kLabelRight - 7, 8);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    for (int id : {kPortIds[c], kPinIds[c]}) {
      QLineEdit* edit = ui::AddEdit(this, id, id == kPortIds[c] ? kPortX : kPinX, y, kFieldWidth, 12);
      // textChanged also fires when a load sets a different text, so loading can mark the page
      // modified.
      connect(edit, &QLineEdit::textChanged, this, [this] { SetModified(); });
    }
  }
  ui::AddStatic(this, QStringLiteral("Encoders must be enabled on Input Signals dialog to be activated"), 0, 7, 124,
                236, 8);
  ui::AddStatic(this, QStringLiteral("Encoder Pins may not be shared with other signals"), 0, 7, 136, 236, 8);
}

bool PropEncoders::DoDataExchange(bool save) {
  ui::DataExchange dx(this, save);
  for (size_t c = 0; c < kChannels; ++c) {
    dx.Text(kPortIds[c], port_[c]);
    dx.Text(kPinIds[c], pin_[c]);
  }
  return dx.ok();
}

void PropEncoders::Load() {
  for (size_t c = 0; c < kChannels; ++c) {
    const ChannelKeys k = KeysOf(c);
    pin_[c] = settings_.GetInt(k.pin, kEncoderDefault);
    port_[c] = settings_.GetInt(k.port, kEncoderDefault);
  }
  UpdateData(false);
}

void PropEncoders::OnOK() {
  // No transfer of its own: the sheet has transferred the page if it is the
  // active one; otherwise the values of its last load are written back.
  SettingsBatch batch(settings_);
  // Uses the same key mapping as Load, so values return to the keys they came from.
  for (size_t c = 0; c < kChannels; ++c) {
    const ChannelKeys k = KeysOf(c);
    settings_.WriteInt(k.pin, pin_[c]);
    settings_.WriteInt(k.port, port_[c]);
  }
}

}  // namespace quarn::settings
