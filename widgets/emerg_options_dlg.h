#pragma once
// The emergency button's options: the two ways out of its normal life,
// locking it (then it toggles on a click anywhere and ignores right clicks)
// and deleting it. Only OK moves the check boxes to the members; the close
// box and Escape leave both at 0. Run through ui::RunModal, without a parent.
#include <cstdint>

#include <QDialog>

namespace quarn::widgets {

class EmergOptionsDlg : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kDialogId = 144;
  static constexpr char kCaption[] = "Emergency Button Settings";

  // Control ids of dialog 144.
  static constexpr int kIdOk = 1;
  static constexpr int kIdLock = 1272;
  static constexpr int kIdDelete = 1271;

  EmergOptionsDlg();

  int32_t DeleteFlag() const { return delete_; }
  int32_t LockFlag() const { return lock_; }

  // Members to the check boxes, or with `save` the check boxes to the members.
  bool DoDataExchange(bool save);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void OnOK();

  int32_t delete_ = 0;
  int32_t lock_ = 0;
  bool initialised_ = false;
};

}  // namespace quarn::widgets
