/*
 * Builds the options dialog in code and carries its values between controls and members. The
 * constructor only makes the controls; the first show fills them from the members and starts a
 * fade. OK copies the controls back and ends the dialog, and the delete button takes the same path
 * after setting its flag.
 */
#include "widgets/dro_options_dlg.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>

#include "platform/ui/ddx.h"
#include "platform/ui/dialog_template.h"
#include "platform/ui/prompt.h"
#include "widgets/dro_source.h"
#include "widgets/fade_window.h"

namespace quarn::widgets {

namespace {

constexpr int kFadeMs = 500;
constexpr int kFadeOpacity = 255;

// Dialog-unit layout: units on the left above the buttons, the eleven
// sources on the right, the two check boxes across the bottom.
constexpr int kWidth = 240, kHeight = 196;
constexpr int kUnitsX = 7, kUnitsY = 7, kUnitsW = 90, kUnitsH = 82;
constexpr int kAxisX = 105, kAxisY = 7, kAxisW = 128, kAxisH = 150;
constexpr int kRadioH = 10, kUnitsPitch = 13, kAxisPitch = 12;

// Button i gets control id ids[i] and group id i, and sits i pitches below y: the third units
// button is at 19 + 2 * 13 = 45. Each set needs its own group, because radio buttons under one
// parent otherwise exclude each other.
template <class Ids>
QButtonGroup* MakeRadios(QWidget* dialog, const Ids& ids, auto label, int x, int y, int w, int pitch) {
  auto* group = new QButtonGroup(dialog);
  for (size_t i = 0; i < ids.size(); ++i)
    group->addButton(
        ui::AddRadio(dialog, QString::fromLatin1(label(i)), ids[i], x, y + pitch * static_cast<int>(i), w, kRadioH),
        static_cast<int>(i));
  return group;
}

// A frame drawn behind its radio buttons: it must not take their clicks.
QGroupBox* MakeGroupBox(QWidget* dialog, const char* title, int id, int x, int y, int w, int h) {
  QGroupBox* box = ui::AddGroupBox(dialog, QString::fromLatin1(title), id, x, y, w, h);
  box->setAttribute(Qt::WA_TransparentForMouseEvents);
  box->setFocusPolicy(Qt::NoFocus);
  // Puts the frame beneath its siblings, including radio buttons made before it, as the axis ones
  // are.
  box->lower();
  return box;
}

}  // namespace

DroOptionsDlg::DroOptionsDlg() : QDialog(nullptr, ui::kDialogFlags) {
  ui::SetUpDialog(this, QString::fromLatin1(kCaption), kDialogId, kWidth, kHeight);

  // Made in tab order.
  QPushButton* ok = ui::AddButton(this, QStringLiteral("OK"), kIdOk, kUnitsX, 97, kUnitsW, 14);
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &DroOptionsDlg::OnOK);

  MakeGroupBox(this, "Default Units", kIdUnitsGroup, kUnitsX, kUnitsY, kUnitsW, kUnitsH);
  MakeRadios(
      this, kUnitIds, [](size_t i) { return kUnitLabels[i]; }, kUnitsX + 8, kUnitsY + 12, kUnitsW - 16, kUnitsPitch);
  // The labels come from the source table by index, so kAxisIds must keep the table's order and
  // length.
  MakeRadios(
      this, kAxisIds, [](size_t i) { return DroSources()[i].label; }, kAxisX + 8, kAxisY + 12, kAxisW - 16, kAxisPitch);
  MakeGroupBox(this, "Axis Selection", 0, kAxisX, kAxisY, kAxisW, kAxisH);

  QPushButton* remove = ui::AddButton(this, QStringLiteral("Delete this DRO"), kIdDelete, kUnitsX, 117, kUnitsW, 14);
  connect(remove, &QPushButton::clicked, this, &DroOptionsDlg::OnDelete);

  ui::AddCheckBox(this, QStringLiteral("Lock this Control ( Forever!! )"), kIdLock, kUnitsX, 164, 160, 10);
  ui::AddCheckBox(this, QStringLiteral("Encoder display in Icremental"), kIdIncremental, kUnitsX, 178, 160, 10);
}

// The order of the ids in each list ties a button to its value, so it must match the order in
// which MakeRadios labelled them.
bool DroOptionsDlg::DoDataExchange(bool save) {
  ui::DataExchange dx(this, save);
  dx.Radio({kAxisIds[0], kAxisIds[1], kAxisIds[2], kAxisIds[3], kAxisIds[4], kAxisIds[5], kAxisIds[6], kAxisIds[7],
            kAxisIds[8], kAxisIds[9], kAxisIds[10]},
           axis_);
  dx.Radio({kUnitIds[0], kUnitIds[1], kUnitIds[2], kUnitIds[3], kUnitIds[4]}, units_);
  dx.Check(kIdLock, lock_);
  dx.Check(kIdIncremental, incremental_);
  return dx.ok();
}

// A dialog can be shown more than once; the flag keeps a later show from overwriting the user's
// choices with the members.
void DroOptionsDlg::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (initialised_) return;
  initialised_ = true;
  OnInitDialog();
}

// Runs at the first show and not in the constructor, because the opener sets the members after
// construction.
void DroOptionsDlg::OnInitDialog() {
  DoDataExchange(false);
  FadeWindow::Start(this, kFadeMs, kFadeOpacity);
}

// A failed exchange leaves the dialog open. The fade is started before hide(), while the dialog is
// still on the screen.
void DroOptionsDlg::OnOK() {
  if (!DoDataExchange(true)) return;
  FadeWindow::Start(this, kFadeMs, kFadeOpacity);
  hide();
  done(ui::IDOK);
}

// The flag is set first because OnOK may end the dialog, after which the opener reads it.
void DroOptionsDlg::OnDelete() {
  deleteFlag_ = 1;
  OnOK();
}

}  // namespace quarn::widgets
