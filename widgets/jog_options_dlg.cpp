/*
 * Builds a fixed-layout dialog in its constructor and carries state between the controls and the
 * members through one two-way exchange. The first show copies members to controls, so SetAxes has
 * to run before it for its values to reach the radio buttons. OK runs the exchange the other way
 * and closes the dialog only if it succeeds. The hot keys take no part in this: each key button
 * writes to its own member through a nested modal dialog.
 */
#include "widgets/jog_options_dlg.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>

#include "platform/ui/ddx.h"
#include "platform/ui/dialog_template.h"
#include "platform/ui/prompt.h"
#include "widgets/hot_key_dlg.h"

namespace quarn::widgets {

namespace {

// Dialog-unit layout: the horizontal controls in the upper group, the
// vertical ones in the lower, "++" buttons on the left, "--" on the right.
constexpr int kWidth = 284, kHeight = 162;
constexpr int kGroupX = 7, kGroupW = 270, kGroupH = 60;
constexpr int kUpperY = 7, kLowerY = 73;
// Six radio buttons fit one frame: the last starts at 17 + 5 * 42 = 227 and ends at 265, inside
// the frame's right edge at 7 + 270 = 277.
constexpr int kRadioX = 17, kRadioPitch = 42, kRadioW = 38, kRadioH = 10;
constexpr int kKeyW = 80, kKeyH = 14, kPlusX = 17, kMinusX = 180;
constexpr const char* kAxisLabels[] = {"X-Axis", "Y-Axis", "Z-Axis", "A-Axis", "B-Axis", "C-Axis"};

// A frame drawn behind its controls: it must not take their clicks.
void AddFrame(QWidget* dialog, const char* title, int y) {
  QGroupBox* box = ui::AddGroupBox(dialog, QString::fromLatin1(title), 0, kGroupX, y, kGroupW, kGroupH);
  box->setAttribute(Qt::WA_TransparentForMouseEvents);
  box->setFocusPolicy(Qt::NoFocus);
  box->lower();
}

// One exclusive group per direction: all twelve buttons share the dialog.
void AddRadios(QWidget* dialog, const std::array<int, 6>& ids, int y) {
  // The dialog owns the group. Within it each button's id is its index, 0 for X-Axis to 5 for
  // C-Axis.
  auto* group = new QButtonGroup(dialog);
  for (size_t i = 0; i < ids.size(); ++i)
    group->addButton(ui::AddRadio(dialog, QString::fromLatin1(kAxisLabels[i]), ids[i], kRadioX + kRadioPitch * int(i),
                                  y, kRadioW, kRadioH),
                     int(i));
}

}  // namespace

JogOptionsDlg::JogOptionsDlg() : QDialog(nullptr, ui::kDialogFlags) {
  ui::SetUpDialog(this, QString::fromLatin1(kCaption), kDialogId, kWidth, kHeight);

  // Made in tab order.
  QPushButton* ok = ui::AddButton(this, QStringLiteral("OK"), kIdOk, 227, 141, 50, 14);
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &JogOptionsDlg::OnOK);
  ui::AddCheckBox(this, QStringLiteral("Delete this control"), kIdDelete, kGroupX, 138, 100, 10);
  AddFrame(this, "Horizontal Axis of Movement", kUpperY);
  AddFrame(this, "Vertical Axis of Movement", kLowerY);
  AddRadios(this, kHorizontalIds, kUpperY + 14);
  AddRadios(this, kVerticalIds, kLowerY + 14);
  ui::AddCheckBox(this, QStringLiteral("Lock this Control"), kIdLock, kGroupX, 150, 100, 10);

  // The inner lambda outlives this call. Its captured reference stays valid because `member` is
  // bound to a field of the dialog, which is also the context object of the connection.
  const auto key = [this](const char* text, int id, int x, int y, int32_t& member) {
    QPushButton* b = ui::AddButton(this, QString::fromLatin1(text), id, x, y, kKeyW, kKeyH);
    connect(b, &QPushButton::clicked, this, [this, &member] { Capture(member); });
  };
  key("Set Hot Key ++", kIdHorizontalPlus, kPlusX, kUpperY + 34, hPlus_);
  key("Set Hot Key --", kIdHorizontalMinus, kMinusX, kUpperY + 34, hMinus_);
  key("Set Hot Key ++", kIdVerticalPlus, kPlusX, kLowerY + 34, vPlus_);
  key("Set Hot Key --", kIdVerticalMinus, kMinusX, kLowerY + 34, vMinus_);
}

void JogOptionsDlg::SetKeys(int32_t hPlus, int32_t hMinus, int32_t vPlus, int32_t vMinus) {
  hPlus_ = hPlus;
  hMinus_ = hMinus;
  vPlus_ = vPlus;
  vMinus_ = vMinus;
}

void JogOptionsDlg::SetAxes(int32_t horizontal, int32_t vertical) {
  hAxis_ = horizontal;
  vAxis_ = vertical;
}

bool JogOptionsDlg::DoDataExchange(bool save) {
  // Both directions use the same list of ids, so an axis member keeps one numbering, the order of
  // the id arrays.
  ui::DataExchange dx(this, save);
  dx.Check(kIdDelete, delete_);
  dx.Radio({kHorizontalIds[0], kHorizontalIds[1], kHorizontalIds[2], kHorizontalIds[3], kHorizontalIds[4],
            kHorizontalIds[5]},
           hAxis_);
  dx.Radio({kVerticalIds[0], kVerticalIds[1], kVerticalIds[2], kVerticalIds[3], kVerticalIds[4], kVerticalIds[5]},
           vAxis_);
  dx.Check(kIdLock, lock_);
  return dx.ok();
}

void JogOptionsDlg::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // A dialog can be shown again after being hidden. Loading the controls a second time would
  // overwrite choices not yet confirmed with OK.
  if (initialised_) return;
  initialised_ = true;
  DoDataExchange(false);
}

void JogOptionsDlg::OnOK() {
  if (!DoDataExchange(true)) return;
  done(ui::IDOK);
}

void JogOptionsDlg::Capture(int32_t& key) {
  HotKeyDlg dlg;
  // The result of the run is not looked at, so the earlier key is replaced even when nothing was
  // caught.
  ui::RunModal(dlg);
  key = dlg.Key();
}

}  // namespace quarn::widgets
