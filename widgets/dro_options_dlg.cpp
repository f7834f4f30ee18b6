#include "widgets/dro_options_dlg.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>

#include "platform/ui/control_id.h"
#include "platform/ui/ddx.h"
#include "platform/ui/dialog_units.h"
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

template <class Ids>
QButtonGroup* MakeRadios(QWidget* dialog, const Ids& ids, auto label, int x, int y, int w, int pitch) {
  auto* group = new QButtonGroup(dialog);
  for (size_t i = 0; i < ids.size(); ++i) {
    auto* b = new QRadioButton(QString::fromLatin1(label(i)), dialog);
    ui::SetControlId(b, ids[i]);
    ui::PlaceDu(b, x, y + pitch * static_cast<int>(i), w, kRadioH);
    group->addButton(b, static_cast<int>(i));
  }
  return group;
}

// A frame drawn behind its radio buttons: it must not take their clicks.
QGroupBox* MakeGroupBox(QWidget* dialog, const char* title, int x, int y, int w, int h) {
  auto* box = new QGroupBox(QString::fromLatin1(title), dialog);
  ui::PlaceDu(box, x, y, w, h);
  box->setAttribute(Qt::WA_TransparentForMouseEvents);
  box->setFocusPolicy(Qt::NoFocus);
  box->lower();
  return box;
}

}  // namespace

DroOptionsDlg::DroOptionsDlg()
    : QDialog(nullptr, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
  setWindowTitle(QString::fromLatin1(kCaption));
  ui::SetControlId(this, kDialogId);
  setFont(ui::DialogFont());
  setModal(true);
  setFixedSize(ui::DuRect(0, 0, kWidth, kHeight, ui::DialogUnits()).size());

  // Made in tab order.
  auto* ok = new QPushButton(QStringLiteral("OK"), this);
  ui::SetControlId(ok, kIdOk);
  ui::PlaceDu(ok, kUnitsX, 97, kUnitsW, 14);
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &DroOptionsDlg::OnOK);

  QGroupBox* units = MakeGroupBox(this, "Default Units", kUnitsX, kUnitsY, kUnitsW, kUnitsH);
  ui::SetControlId(units, kIdUnitsGroup);
  MakeRadios(this, kUnitIds, [](size_t i) { return kUnitLabels[i]; }, kUnitsX + 8, kUnitsY + 12, kUnitsW - 16,
             kUnitsPitch);
  MakeRadios(this, kAxisIds, [](size_t i) { return DroSources()[i].label; }, kAxisX + 8, kAxisY + 12,
             kAxisW - 16, kAxisPitch);
  MakeGroupBox(this, "Axis Selection", kAxisX, kAxisY, kAxisW, kAxisH);

  auto* remove = new QPushButton(QStringLiteral("Delete this DRO"), this);
  ui::SetControlId(remove, kIdDelete);
  ui::PlaceDu(remove, kUnitsX, 117, kUnitsW, 14);
  connect(remove, &QPushButton::clicked, this, &DroOptionsDlg::OnDelete);

  auto* lock = new QCheckBox(QStringLiteral("Lock this Control ( Forever!! )"), this);
  ui::SetControlId(lock, kIdLock);
  ui::PlaceDu(lock, kUnitsX, 164, 160, 10);

  auto* incremental = new QCheckBox(QStringLiteral("Encoder display in Icremental"), this);
  ui::SetControlId(incremental, kIdIncremental);
  ui::PlaceDu(incremental, kUnitsX, 178, 160, 10);
}

bool DroOptionsDlg::DoDataExchange(bool save) {
  ui::DataExchange dx(this, save);
  dx.Radio({kAxisIds[0], kAxisIds[1], kAxisIds[2], kAxisIds[3], kAxisIds[4], kAxisIds[5], kAxisIds[6],
            kAxisIds[7], kAxisIds[8], kAxisIds[9], kAxisIds[10]},
           axis_);
  dx.Radio({kUnitIds[0], kUnitIds[1], kUnitIds[2], kUnitIds[3], kUnitIds[4]}, units_);
  dx.Check(kIdLock, lock_);
  dx.Check(kIdIncremental, incremental_);
  return dx.ok();
}

void DroOptionsDlg::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (initialised_) return;
  initialised_ = true;
  OnInitDialog();
}

void DroOptionsDlg::OnInitDialog() {
  DoDataExchange(false);
  FadeWindow::Start(this, kFadeMs, kFadeOpacity);
}

void DroOptionsDlg::OnOK() {
  if (!DoDataExchange(true)) return;
  FadeWindow::Start(this, kFadeMs, kFadeOpacity);
  hide();
  done(ui::IDOK);
}

void DroOptionsDlg::OnDelete() {
  deleteFlag_ = 1;
  OnOK();
}

}  // namespace quarn::widgets
