/*
 * Builds a modal form with one row of homing and travel fields per axis, fills it from the
 * settings at the first show and writes it back on OK. The members axes_, velocityLimits_ and
 * offsetSet_ sit between the two: OnInitDialog reads the settings into them, DoDataExchange moves
 * the fields to or from the controls, and OnOK stores them once a full transfer has succeeded. The
 * velocity limits only check the two speeds and are not written back. Cancel goes straight to
 * reject, so edits are dropped.
 */
#include "settings/dialogs/homing_dlg.h"

#include <QPushButton>
#include <QShowEvent>

#include "platform/ui/ddx.h"
#include "platform/ui/dialog_template.h"
#include "platform/ui/prompt.h"
#include "settings/motor_settings.h"
#include "settings/settings_keys.h"
#include "settings/settings_reader.h"

namespace quarn::settings {

// The id tables and the per-axis members hold 6 entries but are looped over up to kAxisCount, so a
// different axis count must stop the build here.
static_assert(HomingDlg::kIdHomeDir.size() == size_t(kAxisCount), "one row per axis");

namespace {

// Dialog-unit layout of the 328 x 176 template: a heading row, a row per
// axis (its name, the "++" box, five edits), the offset set, OK and Cancel.
constexpr int kWidth = 328, kHeight = 176;
// Six rows put the last one at 20 + 5 * 18 = 110; its edits end at 124, above the offset set at
// 132.
constexpr int kHeadY = 7, kRowY = 20, kRowPitch = 18;
// The fifth edit starts at 64 + 4 * 52 = 272 and ends at 320, inside the width of 328.
constexpr int kEditX = 64, kEditPitch = 52, kEditW = 48;
constexpr const char* kHeadings[] = {"Search /s", "Latch /s", "Home at", "Travel min", "Travel max"};

}  // namespace

HomingDlg::HomingDlg(Settings& settings) : QDialog(nullptr, ui::kDialogFlags), settings_(settings) {
  ui::SetUpDialog(this, QString::fromLatin1(kCaption), kDialogId, kWidth, kHeight);

  // Made in tab order.
  ui::AddStatic(this, QStringLiteral("Axis"), 0, 7, kHeadY, 20, 8);
  ui::AddStatic(this, QStringLiteral("Home"), 0, 30, kHeadY, 30, 8);
  for (int c = 0; c < 5; ++c)
    ui::AddStatic(this, QString::fromLatin1(kHeadings[c]), 0, kEditX + kEditPitch * c, kHeadY, kEditW, 8);
  for (int a = 0; a < kAxisCount; ++a) {
    const size_t i = size_t(a);
    const int y = kRowY + kRowPitch * a;
    ui::AddStatic(this, QString::fromLatin1(kAxisSignals[i].name), 0, 7, y + 3, 20, 8);
    ui::AddCheckBox(this, QStringLiteral("++"), kIdHomeDir[i], 30, y + 2, 30, 10);
    // Keep this in the order of kHeadings: the column index c picks both the heading and the edit
    // below it.
    const int ids[] = {kIdSearchVel[i], kIdLatchVel[i], kIdHomePos[i], kIdTravelMin[i], kIdTravelMax[i]};
    for (int c = 0; c < 5; ++c) ui::AddEdit(this, ids[c], kEditX + kEditPitch * c, y, kEditW, 14);
  }
  ui::AddStatic(this, QStringLiteral("Offset set (1 to 6):"), 0, 7, 135, 80, 8);
  ui::AddEdit(this, kIdOffsetSet, 90, 132, 30, 14);

  QPushButton* ok = ui::AddButton(this, QStringLiteral("OK"), kIdOk, 210, 154, 50, 14);
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &HomingDlg::OnOK);
  QPushButton* cancel = ui::AddButton(this, QStringLiteral("Cancel"), kIdCancel, 270, 154, 50, 14);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

bool HomingDlg::DoDataExchange(bool save) {
  ui::DataExchange dx(this, save);
  for (size_t a = 0; a < axes_.size(); ++a) {
    HomingSettings& h = axes_[a];
    dx.Check(kIdHomeDir[a], h.dir);
    dx.Text(kIdSearchVel[a], h.searchVel);
    dx.Text(kIdLatchVel[a], h.latchVel);
    dx.Text(kIdHomePos[a], h.homePos);
    dx.Text(kIdTravelMin[a], h.travelMin);
    dx.Text(kIdTravelMax[a], h.travelMax);
    // CheckHoming needs the whole row, so it runs only when saving and only while no field has
    // failed.
    if (!save || !dx.ok()) continue;
    const QString limit = QString::number(velocityLimits_[a]);
    switch (CheckHoming(h, velocityLimits_[a])) {
      case HomingProblem::kNone: break;
      case HomingProblem::kSearchVel: dx.Fail(kIdSearchVel[a], QString::fromLatin1(kMsgSpeed).arg(limit)); break;
      case HomingProblem::kLatchVel: dx.Fail(kIdLatchVel[a], QString::fromLatin1(kMsgSpeed).arg(limit)); break;
      case HomingProblem::kTravel: dx.Fail(kIdTravelMax[a], QString::fromLatin1(kMsgTravel)); break;
      // The range named in the message is the travel just typed in this row, not the stored one.
      case HomingProblem::kHomePos:
        dx.Fail(kIdHomePos[a], QString::fromLatin1(ui::kMsgEnterNumberBetween)
                                   .arg(QString::number(h.travelMin), QString::number(h.travelMax)));
        break;
    }
  }
  dx.Text(kIdOffsetSet, offsetSet_, 1, kOffsetSets);
  return dx.ok();
}

void HomingDlg::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Qt sends a show event again after a hide; loading twice would overwrite what the operator has
  // typed.
  if (initialised_) return;
  initialised_ = true;
  OnInitDialog();
}

void HomingDlg::OnInitDialog() {
  for (int a = 0; a < kAxisCount; ++a) {
    axes_[size_t(a)] = ReadHomingSettings(settings_, a);
    velocityLimits_[size_t(a)] = ReadMotorSettings(settings_, a).velocity;
  }
  offsetSet_ = ReadOffsetSet(settings_);
  DoDataExchange(false);
}

void HomingDlg::OnOK() {
  // Nothing is stored until every field holds: a travel half written would
  // leave soft limits the machinist never chose.
  if (!DoDataExchange(true)) return;
  {
    // The inner block ends the batch before done() closes the dialog, so whoever opened it finds
    // the batch finished.
    SettingsBatch batch(settings_);
    for (int a = 0; a < kAxisCount; ++a) WriteHomingSettings(settings_, a, axes_[size_t(a)]);
    settings_.WriteInt(kOffsetSet.name, offsetSet_);
  }
  done(ui::IDOK);
}

}  // namespace quarn::settings
