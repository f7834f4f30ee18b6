#pragma once
// "Homing and travel": per axis X to C the home direction, the search and
// latch speeds, the home position and the travel, and the active offset set.
// Shows what the readers give, stores every axis on OK only when all fields
// hold; a refused field keeps the dialog open and stores nothing.
#include <array>
#include <cstdint>

#include <QDialog>

#include "platform/ui/ddx.h"
#include "settings/homing_settings.h"

namespace quarn::settings {

class Settings;

class HomingDlg : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kDialogId = 241;
  static constexpr char kCaption[] = "Homing and travel";
  static constexpr const char* kMsgSpeed = ui::kMsgEnterNumberAboveZeroAtMost;
  static constexpr char kMsgTravel[] = "Please enter a travel maximum above the minimum, or 0 for both.";

  // Control ids of dialog 241; entry a is axis a (X to C).
  static constexpr int kIdOk = 1;
  static constexpr int kIdCancel = 2;
  static constexpr std::array<int, 6> kIdHomeDir = {1301, 1302, 1303, 1304, 1305, 1306};
  static constexpr std::array<int, 6> kIdSearchVel = {1311, 1312, 1313, 1314, 1315, 1316};
  static constexpr std::array<int, 6> kIdLatchVel = {1321, 1322, 1323, 1324, 1325, 1326};
  static constexpr std::array<int, 6> kIdHomePos = {1331, 1332, 1333, 1334, 1335, 1336};
  static constexpr std::array<int, 6> kIdTravelMin = {1341, 1342, 1343, 1344, 1345, 1346};
  static constexpr std::array<int, 6> kIdTravelMax = {1351, 1352, 1353, 1354, 1355, 1356};
  static constexpr int kIdOffsetSet = 1361;

  // Modal and without a parent; `settings` must outlive the dialog.
  explicit HomingDlg(Settings& settings);

  // Members to the controls, or with `save` the controls to the members; a
  // field that is not a number or breaks a rule is reported and stops the
  // transfer.
  bool DoDataExchange(bool save);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void OnInitDialog();
  void OnOK();

  Settings& settings_;
  std::array<HomingSettings, 6> axes_{};
  std::array<double, 6> velocityLimits_{};
  int32_t offsetSet_ = 1;
  bool initialised_ = false;
};

}  // namespace quarn::settings
