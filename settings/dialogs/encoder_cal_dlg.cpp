#include "settings/dialogs/encoder_cal_dlg.h"

#include <QPushButton>
#include <QShowEvent>

#include "platform/ui/ddx.h"
#include "platform/ui/dialog_template.h"
#include "platform/ui/prompt.h"
#include "settings/settings_keys.h"
#include "settings/settings_reader.h"

namespace quarn::settings {

static_assert(EncoderCalDlg::kIdCounts.size() == kEncoders.size(), "one edit per encoder");

namespace {

// Dialog-unit layout of the 186 x 132 template: a label and its edit per
// encoder, OK at the foot.
constexpr int kWidth = 186, kHeight = 132;
constexpr int kRowY = 14, kRowPitch = 26;

}  // namespace

EncoderCalDlg::EncoderCalDlg(Settings& settings) : QDialog(nullptr, ui::kDialogFlags), settings_(settings) {
  ui::SetUpDialog(this, QString::fromLatin1(kCaption), kDialogId, kWidth, kHeight);

  // Made in tab order.
  QPushButton* ok = ui::AddButton(this, QStringLiteral("OK"), kIdOk, 68, 104, 50, 14);
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &EncoderCalDlg::OnOK);

  for (size_t e = 0; e < kIdCounts.size(); ++e) {
    const int y = kRowY + kRowPitch * static_cast<int>(e);
    ui::AddStatic(this, QString::fromLatin1(kLabels[e]), 0, 7, y + 3, 96, 8);
    ui::AddEdit(this, kIdCounts[e], 106, y, 72, 14);
  }
}

bool EncoderCalDlg::DoDataExchange(bool save) {
  ui::DataExchange dx(this, save);
  for (size_t e = 0; e < kIdCounts.size(); ++e) dx.Text(kIdCounts[e], counts_[e]);
  return dx.ok();
}

void EncoderCalDlg::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (initialised_) return;
  initialised_ = true;
  OnInitDialog();
}

void EncoderCalDlg::OnInitDialog() {
  for (size_t e = 0; e < kEncoders.size(); ++e)
    counts_[e] = settings_.GetReal(kEncoders[e].calibration.name, kCalibrationDialogDefault);
  DoDataExchange(false);
}

void EncoderCalDlg::OnOK() {
  // Written whatever the reading gave: a refused field keeps its member.
  // The confirmation reads again and, on the same field, keeps the dialog open.
  DoDataExchange(true);
  {
    SettingsBatch batch(settings_);
    for (size_t e = 0; e < kEncoders.size(); ++e)
      settings_.WriteReal(kEncoders[e].calibration.name, counts_[e], kEncoders[e].calibration.digits);
  }
  if (!DoDataExchange(true)) return;
  done(ui::IDOK);
}

}  // namespace quarn::settings
