#pragma once
// "Set Default Units for Setup": whether the machine settings are in
// millimetres or inches ("Units" 0 or 1). The motor tuning dialog labels its
// fields with it, the DROs and the encoder conversions scale by it. Reads
// "Units" when shown, writes it on OK only.
#include <cstdint>

#include <QDialog>

class QRadioButton;

namespace quarn::settings {

class Settings;

class UnitsDlg : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kDialogId = 139;
  static constexpr char kCaption[] = "Set Default Units for Setup";
  static constexpr char kNote[] = "Units for Motor Setup Dialog";

  // Control ids of dialog 139.
  static constexpr int kIdOk = 1;
  static constexpr int kIdMillimetres = 1231;
  static constexpr int kIdInches = 1232;

  // Modal and without a parent; `settings` must outlive the dialog.
  explicit UnitsDlg(Settings& settings);

  // The "Units" value read when the dialog was shown.
  int32_t Units() const { return units_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void OnInitDialog();
  void OnOK();

  Settings& settings_;
  QRadioButton* millimetres_ = nullptr;  // control 1231
  QRadioButton* inches_ = nullptr;       // control 1232
  int32_t units_ = 0;
  bool initialised_ = false;
};

}  // namespace quarn::settings
