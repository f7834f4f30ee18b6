/*
 * Builds rows of a box and two number fields, moves their contents between the controls and one
 * vector per kind of value, and loads and saves them through the settings keys in rows_. Index i
 * means the same row in rows_ and in each vector. DoDataExchange is where controls and members
 * meet: Load runs it in both directions through UpdateData, while Write takes the members as they
 * stand, so a page must transfer before it writes.
 */
#include "settings/dialogs/pin_rows_page.h"

#include <QCheckBox>
#include <QLineEdit>

#include "platform/ui/ddx.h"
#include "platform/ui/dialog_template.h"
#include "settings/settings_reader.h"

namespace quarn::settings {

PinRowsPage::PinRowsPage(int templateId, const char* caption, Settings& settings, std::span<const Row> rows,
                         int32_t initialPort, std::optional<PortRange> portRange)
    : ConfigPage(templateId, caption, ui::PSWIZB_BACK | ui::PSWIZB_NEXT, settings),
      rows_(rows),
      portRange_(portRange),
      boxes_(rows.size(), nullptr),
      polarity_(rows.size(), 0),
      pin_(rows.size(), 0),
      port_(rows.size(), initialPort) {}

void PinRowsPage::AddRow(size_t i, int x, int y, int boxWidth) {
  const Row& r = rows_[i];
  QCheckBox* box = ui::AddCheckBox(this, QString::fromLatin1(r.caption), r.checkId, x, y + 1, boxWidth, 10);
  connect(box, &QCheckBox::clicked, this, [this] { SetModified(); });
  const int portX = x + boxWidth + kFieldGap;
  for (int id : {r.portId, r.pinId}) {
    QLineEdit* edit =
        ui::AddEdit(this, id, id == r.portId ? portX : portX + kFieldWidth + kFieldGap, y, kFieldWidth, 12);
    // Loading changes the texts too, which counts as a change.
    connect(edit, &QLineEdit::textChanged, this, [this] { SetModified(); });
  }
}

bool PinRowsPage::DoDataExchange(bool save) {
  ui::DataExchange dx(this, save);
  // Binds the boxes before the first field is read, so a refused field cannot leave one unbound.
  for (size_t i = 0; i < rows_.size(); ++i) dx.Control(rows_[i].checkId, boxes_[i]);
  for (size_t i = 0; i < rows_.size(); ++i) {
    dx.Check(rows_[i].checkId, polarity_[i]);
    // Limits apply only on save: a stored port outside them, such as 3 with limits 1 and 2, is
    // still shown and is refused when read back.
    if (save && portRange_)
      dx.Text(rows_[i].portId, port_[i], portRange_->min, portRange_->max);
    else
      dx.Text(rows_[i].portId, port_[i]);
    dx.Text(rows_[i].pinId, pin_[i]);
  }
  return dx.ok();
}

void PinRowsPage::Load() {
  for (size_t i = 0; i < rows_.size(); ++i) {
    const Keys& k = rows_[i].keys;
    // A box pointer stays null until a transfer has bound it.
    if (!boxes_[i]) continue;
    boxes_[i]->setEnabled(!k.select || settings_.IsSelected(k.select, k.selectDefault));
    boxes_[i]->setChecked(settings_.GetInt(k.neg, k.negDefault) == 1);
  }
  // Must run before the pins and ports are read from the store, because it overwrites their
  // members with what the fields hold.
  UpdateData(true);
  for (size_t i = 0; i < rows_.size(); ++i) {
    const Keys& k = rows_[i].keys;
    pin_[i] = settings_.GetInt(k.pin, k.pinDefault);
    port_[i] = settings_.GetInt(k.port, k.portDefault);
  }
  UpdateData(false);
}

void PinRowsPage::Write(size_t row, Field field) {
  const Keys& k = rows_[row].keys;
  switch (field) {
    case Field::Pin: settings_.WriteInt(k.pin, pin_[row]); break;
    case Field::Port: settings_.WriteInt(k.port, port_[row]); break;
    case Field::Neg: settings_.WriteInt(k.neg, polarity_[row]); break;
  }
}

}  // namespace quarn::settings
