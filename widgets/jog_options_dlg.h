#pragma once
// The jog pad's configuration ("Vari-Jog Control Configuration"): its two
// axes, deletion, locking, and the four hot keys, each captured through a
// HotKeyDlg. There is no Cancel: OK moves the controls to the members, the
// close box leaves the axes and the two flags as handed in. A captured key
// is stored at once, so it stays however the dialog is closed. Run through
// ui::RunModal, without a parent.
#include <array>
#include <cstdint>

#include <QDialog>

namespace quarn::widgets {

class JogOptionsDlg : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kDialogId = 142;
  static constexpr char kCaption[] = "Vari-Jog Control Configuration";

  // Control ids of dialog 142.
  static constexpr int kIdOk = 1;
  static constexpr int kIdDelete = 1271;
  static constexpr int kIdLock = 1272;
  static constexpr std::array<int, 6> kHorizontalIds = {1274, 1275, 1280, 1281, 1282, 1283};
  static constexpr std::array<int, 6> kVerticalIds = {1284, 1285, 1286, 1287, 1288, 1289};
  static constexpr int kIdHorizontalPlus = 1277;
  static constexpr int kIdHorizontalMinus = 1278;
  static constexpr int kIdVerticalPlus = 1279;
  static constexpr int kIdVerticalMinus = 1290;

  JogOptionsDlg();

  int32_t VerticalPlusKey() const { return vPlus_; }
  int32_t VerticalMinusKey() const { return vMinus_; }
  int32_t HorizontalPlusKey() const { return hPlus_; }
  int32_t HorizontalMinusKey() const { return hMinus_; }
  void SetKeys(int32_t hPlus, int32_t hMinus, int32_t vPlus, int32_t vMinus);
  int32_t HorizontalAxis() const { return hAxis_; }
  int32_t VerticalAxis() const { return vAxis_; }
  void SetAxes(int32_t horizontal, int32_t vertical);
  int32_t DeleteFlag() const { return delete_; }
  int32_t LockFlag() const { return lock_; }

  bool DoDataExchange(bool save);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void OnOK();
  // Runs a HotKeyDlg and stores what it caught (0 without a key).
  void Capture(int32_t& key);

  // The members, in the order the dialog declares them.
  int32_t vPlus_ = 0;
  int32_t vMinus_ = 0;
  int32_t hPlus_ = 0;
  int32_t hMinus_ = 0;
  int32_t hAxis_ = -1;  // -1 checks no button
  int32_t vAxis_ = -1;
  int32_t delete_ = 0;
  int32_t lock_ = 0;
  bool initialised_ = false;
};

}  // namespace quarn::widgets
