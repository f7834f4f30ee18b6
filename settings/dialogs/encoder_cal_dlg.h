#pragma once
// The counts per unit of the three encoders ("Enc0Cal" to "Enc2Cal"), which
// the DROs and the encoder conversions divide by. Shows the stored values
// (this dialog's own default for an absent key is 1) and writes all three
// on OK, with 8 significant digits.
#include <array>
#include <cstdint>

#include <QDialog>

namespace quarn::settings {

class Settings;

class EncoderCalDlg : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kDialogId = 201;
  static constexpr char kCaption[] = "Dialog";

  // Control ids of dialog 201; edit e shows encoder e + 1.
  static constexpr int kIdOk = 1;
  static constexpr std::array<int, 3> kIdCounts = {201, 202, 203};
  static constexpr std::array<const char*, 3> kLabels = {
      "Encoder 1 Counts per Unit: ", "Encoder 2 Counts per Unit: ", "Encoder 3 Counts per Unit: "};

  // Modal and without a parent; `settings` must outlive the dialog.
  explicit EncoderCalDlg(Settings& settings);

  // Members to the edits, or with `save` the edits to the members (a field
  // that is not a number is reported and keeps its member, and so do the
  // fields after it).
  bool DoDataExchange(bool save);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void OnInitDialog();
  void OnOK();

  Settings& settings_;
  double counts_[3] = {0.0, 0.0, 0.0};
  bool initialised_ = false;
};

}  // namespace quarn::settings
