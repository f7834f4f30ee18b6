/*
 * Builds a page that picks two printer port addresses and switches nine axis, spindle and port
 * flags. The table from Flags() drives the check boxes through creation, loading, exchange and
 * saving, so id, key and member stay matched in every step. OnInitDialog reads the settings into
 * members and pushes them to the controls, and DoDataExchange brings the edits back. The two list
 * indices bypass that exchange: SameAddresses copies them from the lists, so OnOK has to call it
 * before it writes them.
 */
#include "settings/dialogs/prop_ports.h"

#include <iterator>
#include <span>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include "platform/ui/ddx.h"
#include "platform/ui/dialog_template.h"
#include "platform/ui/prompt.h"
#include "settings/settings_keys.h"
#include "settings/settings_reader.h"

namespace quarn::settings {

// The list index doubles as the stored value and as the row of the base address, so the texts must
// run in the same order as kPortAddresses, with one extra entry for the typed address.
static_assert(std::size(PropPorts::kAddresses) == kPortAddresses.size() + 1, "one list entry per base address");
static_assert(std::size(PropPorts::kAddresses) == kOtherAddress + 1, "\"Other\" is the last entry");

namespace {

// The rows below the port groups, moved down to make room for the address fields.
constexpr int kShift = 14;

}  // namespace

// The nine check boxes in member order, which is also the order they are
// saved in.
struct PropPorts::Flag {
  int id;
  const char* caption;
  const char* key;
  int32_t fallback;
  int32_t PropPorts::*member;
  int x, y, width;  // place in the dialog, in dialog units
};

// Built inside a member function because the table takes pointers to private members. Row order
// decides the order of the writes in OnOK, but not the tab order, which CreateControls sets by
// asking for each box by id.
std::span<const PropPorts::Flag> PropPorts::Flags() {
  static const Flag flags[] = {
      {kIdAAxis, "A Axis Enabled", kAxisSignals[3].on, kAxisSignals[3].pages.on, &PropPorts::aAxis_, 128, 84 + kShift,
       100},
      {kIdBAxis, "B Axis Enabled", kAxisSignals[4].on, kAxisSignals[4].pages.on, &PropPorts::bAxis_, 128, 98 + kShift,
       100},
      {kIdCAxis, "C Axis Enabled", kAxisSignals[5].on, kAxisSignals[5].pages.on, &PropPorts::cAxis_, 128, 112 + kShift,
       100},
      {kIdXAxis, "X Axis Enabled", kAxisSignals[0].on, kAxisSignals[0].pages.on, &PropPorts::xAxis_, 15, 84 + kShift,
       100},
      {kIdYAxis, "Y Axis Enabled", kAxisSignals[1].on, kAxisSignals[1].pages.on, &PropPorts::yAxis_, 15, 98 + kShift,
       100},
      {kIdZAxis, "Z Axis Enabled", kAxisSignals[2].on, kAxisSignals[2].pages.on, &PropPorts::zAxis_, 15, 112 + kShift,
       100},
      {kIdSpindle, "Spindle Axis Enabled (Step / Direction)", kAxisSignals[kSpindleRow].on,
       kAxisSignals[kSpindleRow].pages.on, &PropPorts::spindle_, 15, 128 + kShift, 180},
      {kIdPort2On, "Port Enabled", kPorts[1].on, kPorts[1].pageOn, &PropPorts::port2On_, 136, 19, 70},
      {kIdPort1On, "Port Enabled", kPorts[0].on, kPorts[0].pageOn, &PropPorts::port1On_, 15, 19, 70},
  };
  return flags;
}

PropPorts::PropPorts(Settings& settings)
    : ui::PropertyPage(kDialogId, QString::fromLatin1(kCaption)), settings_(settings) {
  // The height grows with the shifted rows: 146 + 14 = 160 units, while the spindle box, the
  // lowest row, starts at 128 + 14 = 142 and ends at 152.
  SetTemplateSize(250, 146 + kShift);
}

void PropPorts::CreateControls() {
  auto makeList = [&](int id, int x) {
    auto* list = new QComboBox(this);  // a drop-down list: not editable, not sorted
    ui::PlaceControl(list, id, x, 34, 52, 13);
    // `activated` fires only on a choice by the operator, not on setCurrentIndex, so filling the
    // lists in OnInitDialog neither marks the page modified nor raises the same-address message.
    connect(list, &QComboBox::activated, this, [this] { OnAddressChanged(); });
  };
  // The address of a port on a card, typed in hexadecimal under its list.
  auto makeCustom = [&](int id, int x) {
    ui::AddStatic(this, QStringLiteral("Other Address"), 0, x - 47, 52, 45, 8);
    QLineEdit* field = ui::AddEdit(this, id, x, 50, 52, 12);
    // `textEdited` likewise stays silent when the program sets the text, so loading the field does
    // not count as a change.
    connect(field, &QLineEdit::textEdited, this, [this] { SetModified(); });
  };
  auto makeCheck = [&](const Flag& flag) {
    QCheckBox* box = ui::AddCheckBox(this, QString::fromLatin1(flag.caption), flag.id, flag.x, flag.y, flag.width, 10);
    connect(box, &QCheckBox::clicked, this, [this] { SetModified(); });
  };
  const std::span<const Flag> flags = Flags();
  // The first row is returned only for an id missing from the table; each id asked for below has a
  // row.
  auto flag = [&](int id) -> const Flag& {
    for (const Flag& f : flags)
      if (f.id == id) return f;
    return flags.front();
  };

  // Tab order follows creation: port 1, port 2, then the axes.
  ui::AddGroupBox(this, QStringLiteral("Printer Port # 1"), 0, 7, 7, 115, 48 + kShift);
  makeCheck(flag(kIdPort1On));
  ui::AddStatic(this, QStringLiteral("Port Address"), 0, 15, 36, 45, 8);
  makeList(kIdPort1Address, 62);
  makeCustom(kIdPort1CustomAddress, 62);
  ui::AddGroupBox(this, QStringLiteral("Printer Port # 2"), 0, 128, 7, 115, 48 + kShift);
  makeCheck(flag(kIdPort2On));
  ui::AddStatic(this, QStringLiteral("Port Address"), 0, 136, 36, 45, 8);
  makeList(kIdPort2Address, 183);
  makeCustom(kIdPort2CustomAddress, 183);

  QLabel* note = ui::AddStatic(
      this, QStringLiteral("Pins 2 - 9 and  1,14,16,17 are ouputs while pins 10 - 15 are inputs on each port"), 0, 7,
      60 + kShift, 236, 18);
  note->setWordWrap(true);

  for (int id : {kIdXAxis, kIdYAxis, kIdZAxis, kIdAAxis, kIdBAxis, kIdCAxis, kIdSpindle}) makeCheck(flag(id));
}

bool PropPorts::DoDataExchange(bool save) {
  ui::DataExchange dx(this, save);
  // The list pointers have to be bound before the tests below read their current index.
  dx.Control(kIdPort2Address, port2List_);
  dx.Control(kIdPort1Address, port1List_);
  dx.Control(kIdPort1CustomAddress, port1Custom_);
  dx.Control(kIdPort2CustomAddress, port2Custom_);
  for (const Flag& flag : Flags()) dx.Check(flag.id, this->*flag.member);
  // A typed address counts only where its list chose "Other".
  if (!save || (port1List_ && port1List_->currentIndex() == kOtherAddress))
    dx.HexText(kIdPort1CustomAddress, port1CustomAddress_, kCustomAddressMin, kCustomAddressMax);
  // Loading fills the field whatever the list selects. On save, a field whose list selects a fixed
  // address is skipped, so leftover text there cannot fail the exchange and the member keeps its
  // value.
  if (!save || (port2List_ && port2List_->currentIndex() == kOtherAddress))
    dx.HexText(kIdPort2CustomAddress, port2CustomAddress_, kCustomAddressMin, kCustomAddressMax);
  return dx.ok();
}

bool PropPorts::OnInitDialog() {
  // Has to come first: the lists are used below without a null test, and their pointers are set
  // only through DoDataExchange.
  ui::PropertyPage::OnInitDialog();
  // The fallback is the pages' default for an absent key; the pin counts in free_pins.cpp pass the
  // loader's default instead. The member ends up as exactly 0 or 1, which is also what OnOK
  // stores.
  for (const Flag& flag : Flags()) this->*flag.member = settings_.IsSelected(flag.key, flag.fallback) ? 1 : 0;

  for (QComboBox* list : {port1List_, port2List_}) {
    list->clear();
    for (const char* address : kAddresses) list->addItem(QString::fromLatin1(address));
  }
  port1Address_ = settings_.GetInt(kPorts[0].address, kPorts[0].address0);
  port2Address_ = settings_.GetInt(kPorts[1].address, kPorts[1].address0);
  port1CustomAddress_ = settings_.GetInt(kPorts[0].customAddress, kNoCustomAddress);
  port2CustomAddress_ = settings_.GetInt(kPorts[1].customAddress, kNoCustomAddress);
  // Whatever the store holds, only an index with an entry is selected.
  auto select = [](QComboBox* list, int32_t index) {
    list->setCurrentIndex(index >= 0 && index < list->count() ? index : -1);
  };
  select(port1List_, port1Address_);
  select(port2List_, port2Address_);
  // Selecting by program does not emit `activated`, so the address fields must be opened or closed
  // here explicitly.
  EnableCustomAddresses();

  UpdateData(false);
  return true;
}

void PropPorts::EnableCustomAddresses() {
  if (port1Custom_) port1Custom_->setEnabled(port1List_ && port1List_->currentIndex() == kOtherAddress);
  if (port2Custom_) port2Custom_->setEnabled(port2List_ && port2List_->currentIndex() == kOtherAddress);
}

// Also refreshes port1Address_ and port2Address_ from the lists, which OnOK relies on. With 0x278
// in one list and "Other" with 278 typed for the other port, the indices 1 and 3 differ but the
// addresses match, so the result is true. If either port names no address, the indices decide: two
// empty selections, -1 and -1, count as the same.
bool PropPorts::SameAddresses() {
  port1Address_ = port1List_ ? port1List_->currentIndex() : -1;
  port2Address_ = port2List_ ? port2List_->currentIndex() : -1;
  // The typed address as the field holds it now; one not yet typed names none.
  auto typed = [](QWidget* field, int32_t stored) {
    auto* edit = qobject_cast<QLineEdit*>(field);
    return edit ? ui::ParseDialogHex(edit->text()).value_or(kNoCustomAddress) : stored;
  };
  const std::optional<uint16_t> a1 = PortAddress(port1Address_, typed(port1Custom_, port1CustomAddress_));
  const std::optional<uint16_t> a2 = PortAddress(port2Address_, typed(port2Custom_, port2CustomAddress_));
  if (a1 && a2) return *a1 == *a2;
  return port1Address_ == port2Address_;
}

void PropPorts::OnAddressChanged() {
  EnableCustomAddresses();
  if (SameAddresses()) ui::MessageBox(QString::fromLatin1(kMsgSameAddress), {}, ui::MB_OK);
  SetModified();
}

void PropPorts::OnOK() {
  UpdateData(true);
  // The other pages still save and OK still closes; only this page keeps
  // its old values.
  if (SameAddresses()) {
    ui::MessageBox(QString::fromLatin1(kMsgSameAddress), {}, ui::MB_OK);
    return;
  }
  // Groups the writes below into one save.
  SettingsBatch batch(settings_);
  for (const Flag& flag : Flags()) settings_.WriteInt(flag.key, this->*flag.member);
  settings_.WriteInt(kPorts[0].address, port1Address_);
  settings_.WriteInt(kPorts[1].address, port2Address_);
  // Without "Other" selected the key is left alone, so a card address stored earlier is still
  // there when the operator returns to it.
  if (port1Address_ == kOtherAddress) settings_.WriteInt(kPorts[0].customAddress, port1CustomAddress_);
  if (port2Address_ == kOtherAddress) settings_.WriteInt(kPorts[1].customAddress, port2CustomAddress_);
}

bool PropPorts::OnSetActive() {
  if (ui::PropertySheet* sheet = Sheet()) sheet->PostWizardButtons(ui::PSWIZB_NEXT);
  return ui::PropertyPage::OnSetActive();
}

}  // namespace quarn::settings
