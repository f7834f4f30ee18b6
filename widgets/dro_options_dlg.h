#pragma once
// The DRO's options: which value it shows, in which units, whether the
// encoder count is incremental, and the two ways out of the widget's normal
// life (delete it, lock it for good). The opener fills the members, runs the
// dialog through ui::RunModal and reads the members back whatever the
// outcome: only OK and "Delete this DRO" move the controls to the members.
#include <array>
#include <cstdint>

#include <QDialog>

class QButtonGroup;

namespace quarn::widgets {

class DroOptionsDlg : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kDialogId = 140;
  static constexpr char kCaption[] = "DRO Display Options";

  // Control ids of dialog 140.
  static constexpr int kIdOk = 1;
  static constexpr int kIdUnitsGroup = 1254;
  static constexpr int kIdDelete = 1271;
  static constexpr int kIdLock = 1272;
  static constexpr int kIdIncremental = 202;
  // Radio groups, by the value they select (units = display mode, axis = source).
  static constexpr std::array<int, 5> kUnitIds = {1231, 1252, 1255, 1256, 1257};
  static constexpr std::array<const char*, 5> kUnitLabels = {"MM's", "Inches", "Degrees", "Counts", "Velocity"};
  static constexpr std::array<int, 11> kAxisIds = {1270, 1259, 1260, 1261, 1262, 1263, 1264, 1265, 1266, 1268, 1269};

  // Modal and without a parent.
  DroOptionsDlg();

  // The members, in the order the dialog declares them.
  uint8_t DeleteFlag() const { return deleteFlag_; }
  int32_t AxisSelection() const { return axis_; }
  int32_t UnitsSelection() const { return units_; }
  int32_t Lock() const { return lock_; }
  int32_t Incremental() const { return incremental_; }
  void SetAxisSelection(int32_t v) { axis_ = v; }
  void SetUnitsSelection(int32_t v) { units_ = v; }
  void SetIncremental(int32_t v) { incremental_ = v; }

  // Members to the controls, or with `save` the controls to the members.
  bool DoDataExchange(bool save);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void OnInitDialog();
  void OnOK();
  void OnDelete();

  uint8_t deleteFlag_ = 0;
  int32_t axis_ = 0;
  int32_t units_ = 0;
  int32_t lock_ = 0;
  int32_t incremental_ = 0;
  bool initialised_ = false;
};

}  // namespace quarn::widgets
