#pragma once
// "Motors Setup Velocity/Acceleration": per axis the steps per unit, the
// maximum velocity and the acceleration, and for the machine the step pulse
// width and direction set-up time. Two sliders and three edits show the
// axis's values, a graph its trapezoid speed profile; holding Up or Down
// jogs the selected axis on the running engine with the values shown.
//
// The test jog starts and stops through the control's engine::JogGate and
// ends as soon as the dialog closes (any button, key or the close box), is
// hidden or deactivated, or another axis is selected; an auto-repeated press
// never starts one.
//
// The edit the operator types in is never rewritten while they type: the
// other controls and the graph follow each key, and the edit shows what was
// taken of its text (limited, or refused back to the last valid value) once
// the focus moves to another control or the dialog closes.
//
// "Save Axis" stores the selected axis; OK stores the pulse timing, which
// goes into the engine block at once on every change (Cancel leaves it
// there). The dialog holds a pointer into the control's engine block and
// must not outlive it.
#include <array>
#include <cstdint>

#include <QDialog>
#include <QString>

#include "engine/jog_gate.h"

class QLineEdit;
class QPushButton;
class QSlider;

namespace quarn::settings {

class ProfileGraph;
class Settings;

class MotorSetupDlg : public QDialog, public engine::JogOwner {
  Q_OBJECT

 public:
  static constexpr int kDialogId = 138;
  static constexpr char kCaption[] = "Motors Setup Velocity/Acceleration";

  // Control ids of dialog 138.
  static constexpr int kIdOk = 1;
  static constexpr int kIdCancel = 2;
  static constexpr int kIdGraph = 1034;
  // Select axis 0 to 5 (X, Y, Z upper row; A, B, C lower row).
  static constexpr std::array<int, 6> kIdAxisButtons = {1220, 1221, 1222, 1224, 1225, 1223};
  static constexpr int kIdVelocitySlider = 1226;
  static constexpr int kIdAccelerationSlider = 1227;
  static constexpr int kIdVelocity = 1228;
  static constexpr int kIdAcceleration = 1229;
  static constexpr int kIdSteps = 1230;
  static constexpr int kIdUnitsLabel = 1233;
  static constexpr int kIdAxisLabel = 1234;
  static constexpr int kIdSaveAxis = 1235;
  static constexpr int kIdPulse = 1236;
  static constexpr int kIdDirection = 1237;

  static constexpr std::array<const char*, 6> kAxisLabels = {"Current Axis = X ", "Current Axis = Y ",
                                                             "Current Axis = Z ", "Current Axis = A ",
                                                             "Current Axis = B ", "Current Axis = C "};

  // Modal and without a parent; `settings` must outlive the dialog.
  explicit MotorSetupDlg(Settings& settings);
  ~MotorSetupDlg() override;

  // Set by the opener before the dialog is shown: the processor clock in Hz
  // and the first byte of the engine block.
  void SetClock(int64_t hz) { clock_ = hz; }
  void SetEngineBlock(uint8_t* block) { block_ = block; }
  // Where the test jog starts and stops; without one the arrows jog nothing.
  void SetJogGate(engine::JogGate* gate) { gate_ = gate; }

  // Every way the dialog closes ends its test jog first.
  void done(int result) override;
  // Nothing held here to drop: the next arrow press starts afresh.
  void JogsEnded() override {}

  // Members to the controls, or with `save` the controls to the members, in
  // one fixed order; a field that is not a number is reported and stops the
  // reading there.
  bool DoDataExchange(bool save);

  // The members, for the opener and tests.
  int64_t Clock() const { return clock_; }
  uint8_t* EngineBlockStart() const { return block_; }
  int32_t Axis() const { return axis_; }
  double StepsPerUnit() const { return steps_; }
  double Velocity() const { return velocity_; }
  double Acceleration() const { return acceleration_; }
  double VelocityStep() const { return velocityStep_; }
  double AccelerationStep() const { return accelerationStep_; }
  int32_t VelocityPosition() const { return velocityPosition_; }
  int32_t AccelerationPosition() const { return accelerationPosition_; }
  int32_t JogSpeed() const { return jogSpeed_; }
  int32_t JogAcceleration() const { return jogAcceleration_; }
  int32_t PulseTicks() const { return pulseTicks_; }
  int32_t DirectionTicks() const { return directionTicks_; }
  int32_t Units() const { return units_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  bool event(QEvent* event) override;
  // The arrow-key test move: sees every key addressed to the dialog or one
  // of its controls before they do.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void OnInitDialog();
  void SelectAxis(int n);
  // Read the controls, refusing a steps per unit or an acceleration that
  // is not positive (the member keeps its last value).
  bool ReadControls();
  // Shows the members in every control but the edit typed in.
  void ShowMembers();
  // The edit the operator has typed in since they entered it, if any.
  QLineEdit* TypingEdit() const;
  // The operator has left `edit` (or closes the dialog): what they typed is
  // read, refused or limited, and shown. False when it was not a number
  // (reported).
  bool CommitTyped(QLineEdit* edit);
  bool CommitTypedEdit();  // the one typed in, if any
  void Recalculate();
  void DrawGraph();
  void EnableSave();

  void OnTuningEdited();
  // A slider let go: `value` = its position x its step, then recalculated.
  void OnSliderReleased(double& value, const int32_t& position, const double& step);
  void OnAccelerationRedrawn();
  void OnVelocityRedrawn();
  // A timing edit changed: limited, converted to ticks, both ticks written.
  void OnTimingEdited(int32_t& micros, int32_t (*limit)(int32_t), int32_t& ticks);
  void OnSaveAxis();
  void OnOK();
  void WriteTiming() const;
  bool ArrowKey(QEvent* event);
  void EndTestJog();

  Settings& settings_;
  bool initialised_ = false;
  bool showing_ = false;     // change handlers stay quiet while members are shown
  bool committing_ = false;  // the edit typed in is being shown what it holds
  int handlerDepth_ = 0;     // a nested loop (a message box) repaints no handler into itself

  // The dialog's members, in their documented order.
  uint8_t* block_ = nullptr;
  engine::JogGate* gate_ = nullptr;
  double velocityStep_ = 0;
  double accelerationStep_ = 0;
  int64_t clock_ = 0;  // 64 bits: a 32-bit count of Hz ends at 2147 MHz
  int32_t pulseTicks_ = 0;
  int32_t directionTicks_ = 0;
  QLineEdit* pulseEdit_ = nullptr;         // 1236
  QLineEdit* directionEdit_ = nullptr;     // 1237
  ProfileGraph* graph_ = nullptr;          // 1034
  QSlider* accelerationSlider_ = nullptr;  // 1227
  QSlider* velocitySlider_ = nullptr;      // 1226
  QLineEdit* velocityEdit_ = nullptr;      // 1228
  QLineEdit* stepsEdit_ = nullptr;         // 1230
  QLineEdit* accelerationEdit_ = nullptr;  // 1229
  QPushButton* saveButton_ = nullptr;      // 1235
  double steps_ = 0;
  double velocity_ = 0;
  double acceleration_ = 0;
  QString unitsLabel_ = QStringLiteral("MM's");
  QString axisLabel_ = QStringLiteral("Current Axis = X");
  int32_t accelerationPosition_ = 0;
  int32_t velocityPosition_ = 0;
  int32_t directionMicros_ = 0;
  int32_t pulseMicros_ = 0;
  int32_t units_ = 0;
  int32_t axis_ = 0;
  int32_t jogAcceleration_ = 0;
  int32_t jogSpeed_ = 0;
};

}  // namespace quarn::settings
