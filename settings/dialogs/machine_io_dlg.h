#pragma once
// "Machine I/O": every configured input with its port, pin, polarity and a
// lamp for the engine's level, every configured output with a toggle of its
// state, each enabled encoder's count, refreshed every 100 ms, the guided
// wiring check and the axis test.
//
// The toggles write the outputs' state bytes and are greyed while the
// e-stop is latched or without an engine. Closing puts every output it
// toggled back as it was at the opening, except while latched: a latch
// switched them off and they stay off.
//
// The axis test makes one step move of the chosen axis (the enabled axes X
// to C) through the control's engine::JogGate: the distance in the control's
// unit, the speed in units per second (a quarter of the axis's velocity
// limit unless changed). Move + and Move - are greyed while the e-stop is
// latched and while the test's move runs, the whole test without an engine;
// Stop writes the stop request. The engine ends the move at a limit in the
// way of travel or at the e-stop; the steps moved against the steps asked
// show live, with what ended the move early. Closing the dialog ends it.
//
// The dialog holds a pointer into the control's engine block and must not
// outlive it.
#include <array>
#include <cstdint>
#include <vector>

#include <QDialog>
#include <QElapsedTimer>

#include "engine/jog_gate.h"
#include "settings/dialogs/axis_test.h"
#include "settings/dialogs/machine_io_rows.h"
#include "settings/motor_settings.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

namespace quarn::settings {

class SettingsReader;

class MachineIoDlg : public QDialog, public engine::JogOwner {
  Q_OBJECT

 public:
  static constexpr int kDialogId = 240;
  static constexpr char kCaption[] = "Machine I/O";
  static constexpr char kNoEngine[] = "No engine: the levels are not live";
  static constexpr char kRefusedLatched[] = "Refused: the e-stop is latched";
  static constexpr char kRefusedBusy[] = "Refused: the axis is moving";
  static constexpr int kRefreshMs = 100;

  // Control ids; n is the block's entry.
  static constexpr int kIdClose = 2;
  static constexpr int kIdLampBase = 3000;    // + input entry
  static constexpr int kIdToggleBase = 3100;  // + output entry
  static constexpr int kIdCountBase = 3200;   // + encoder record
  static constexpr int kIdCheckWiring = 3300;
  static constexpr int kIdSkip = 3301;
  static constexpr int kIdAxisList = 3310;
  static constexpr int kIdDistance = 3311;
  static constexpr int kIdSpeed = 3312;
  static constexpr int kIdMovePlus = 3313;
  static constexpr int kIdMoveMinus = 3314;
  static constexpr int kIdStop = 3315;
  static constexpr int kIdPrompt = 3320;
  static constexpr int kIdSummary = 3321;
  static constexpr int kIdStepsMoved = 3322;
  static constexpr int kIdNoEngine = 3323;
  static constexpr int kIdRowTextBase = 3400;  // + input entry

  // Modal and without a parent; the rows and the axes' motor settings are
  // read from `settings` here.
  explicit MachineIoDlg(const SettingsReader& settings);
  ~MachineIoDlg() override;

  // Set by the opener before the dialog is shown.
  void SetEngineBlock(uint8_t* block) { block_ = block; }
  // Whether the control started the engine: else nothing shown is live.
  void SetEngineRunning(bool running) { running_ = running; }
  // Where the axis test's move starts and stops; without one the test is greyed.
  void SetJogGate(engine::JogGate* gate) { gate_ = gate; }

  // Every way the dialog closes ends the test move first.
  void done(int result) override;
  // Nothing held here: the move's end shows once the engine has ended it.
  void JogsEnded() override {}

  // One refresh, as the timer runs it.
  void Refresh();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void OnInitDialog();
  void OnToggle(int entry, bool on);
  void OnCheckWiring();
  void OnSkip();
  void ShowWiringCheck();
  // The axis test: the speed shown for the chosen axis, a move in
  // `direction` (1 plus, 0 minus), Stop, and what of it can be worked.
  void OnAxisChosen();
  void OnMove(int32_t direction);
  void OnStop();
  void ShowAxisTest(bool live, bool latched);
  void EndTestMove();
  // The chosen axis, -1 for none.
  int ChosenAxis() const;
  bool Live() const { return running_ && block_ != nullptr; }

  std::vector<IoRow> inputs_;
  std::vector<IoRow> outputs_;
  std::vector<int> encoders_;  // enabled encoder records
  uint8_t* block_ = nullptr;
  bool running_ = false;
  bool initialised_ = false;
  bool restored_ = false;
  std::array<uint8_t, engine::output::kCount> openingStates_{};
  std::array<bool, engine::output::kCount> toggled_{};
  std::array<QCheckBox*, engine::input::kCount> lamps_{};
  std::array<QLabel*, engine::input::kCount> rowTexts_{};
  std::array<QCheckBox*, engine::output::kCount> toggles_{};
  std::array<QLabel*, engine::encoder::kCount> counts_{};
  QPushButton* checkWiring_ = nullptr;
  QPushButton* skip_ = nullptr;
  QLabel* prompt_ = nullptr;
  QLabel* summary_ = nullptr;
  std::vector<int> axes_;  // the axis list's entries, X to C
  std::array<MotorSettings, 6> motors_{};
  engine::JogGate* gate_ = nullptr;
  AxisTestMove move_;
  QComboBox* axisList_ = nullptr;
  QLineEdit* distance_ = nullptr;
  QLineEdit* speed_ = nullptr;
  QPushButton* movePlus_ = nullptr;
  QPushButton* moveMinus_ = nullptr;
  QPushButton* stop_ = nullptr;
  QLabel* stepsMoved_ = nullptr;
  QTimer* timer_ = nullptr;
  QElapsedTimer clock_;
  LevelWatch watch_;
  WiringCheck check_;
};

}  // namespace quarn::settings
