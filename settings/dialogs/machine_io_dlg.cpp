/*
 * Shows the engine's levels, output states and encoder counts, and lets the operator toggle
 * outputs, walk a wiring check and move one axis by a set distance. The constructor builds the
 * rows and the axis list from the settings; the first show records the output states and starts
 * the timer. Each tick runs Refresh, which takes one reading of the inputs, passes it to the
 * lamps, the change marks and the wiring check, then updates the test move and what is enabled.
 * The button handlers act on the block or the gate and refresh at once instead of waiting for the
 * tick. Closing goes through done(), which undoes the toggles.
 */
#include "settings/dialogs/machine_io_dlg.h"

#include <array>
#include <optional>
#include <utility>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTimer>

#include "engine/motion_lease.h"
#include "engine/operator_state.h"
#include "engine/pin_plan.h"
#include "platform/ui/control_id.h"
#include "platform/ui/ddx.h"
#include "platform/ui/dialog_template.h"
#include "platform/ui/prompt.h"
#include "settings/signal_names.h"

namespace quarn::settings {

namespace {

namespace eb = engine;

// Dialog-unit layout of the 440 x 336 template: the inputs down the left,
// the outputs, encoders, wiring check and axis test down the right.
constexpr int kWidth = 440, kHeight = 336;
// An input row ends at 7 + 13 + 215 = 235, just left of the right column, which itself ends at 240
// + 193 = 433.
constexpr int kLeftX = 7, kRightX = 240, kColumnWidth = 193;
constexpr int kFirstRowY = 18, kRowPitch = 10;
constexpr int kEncodersY = 128, kWiringY = 172, kAxisTestY = 262;
constexpr int kAxisFieldPitch = 45, kAxisFieldWidth = 40;

constexpr std::array<const char*, 6> kAxisNames = {"X", "Y", "Z", "A", "B", "C"};

QString Text(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

MachineIoDlg::MachineIoDlg(const SettingsReader& settings) : QDialog(nullptr, ui::kDialogFlags) {
  ui::SetUpDialog(this, QString::fromLatin1(kCaption), kDialogId, kWidth, kHeight);
  // The plan lives only as long as this constructor. The rows and indices taken from it are kept,
  // so settings changed while the dialog is open do not show in it.
  const eb::PinPlan plan = eb::ReadPinPlan(settings);
  inputs_ = InputRows(plan);
  outputs_ = OutputRows(plan);
  // Holds record numbers, not positions: the control ids and counts_ go by the record, while the
  // place on screen goes by the position in this list.
  for (size_t e = 0; e < plan.encoders.size(); ++e)
    if (plan.encoders[e].used) encoders_.push_back(int(e));
  for (size_t a = 0; a < kAxisNames.size(); ++a) {
    // Maps a list index to an axis number. With X, Z and A on, axes_ is {0, 2, 3}, so list index 1
    // means axis 2, Z.
    if (plan.axes[a].on) axes_.push_back(int(a));
    motors_[a] = ReadMotorSettings(settings, int(a));
  }

  // Made in tab order.
  QPushButton* close = ui::AddButton(this, QStringLiteral("Close"), kIdClose, 383, 315, 50, 14);
  close->setDefault(true);
  connect(close, &QPushButton::clicked, this, &QDialog::reject);

  ui::AddStatic(this, QStringLiteral("Inputs"), 0, kLeftX, 7, 100, 8);
  for (size_t i = 0; i < inputs_.size(); ++i) {
    const int n = inputs_[i].entry;
    // The place follows i, so unused entries leave no gap; the ids and the control arrays follow
    // the entry n.
    const int y = kFirstRowY + kRowPitch * int(i);
    // A lamp: it shows the level and takes no press.
    QCheckBox* lamp = ui::AddCheckBox(this, QString(), kIdLampBase + n, kLeftX, y, 10, 10);
    lamp->setAttribute(Qt::WA_TransparentForMouseEvents);
    lamp->setFocusPolicy(Qt::NoFocus);
    // Qt flips a check box before it emits clicked, so a click that still arrives, such as one
    // made by code, is undone by showing the level again.
    connect(lamp, &QCheckBox::clicked, this, [this] { Refresh(); });
    lamps_[size_t(n)] = lamp;
    rowTexts_[size_t(n)] = ui::AddStatic(this, Text(InputRowText(inputs_[i], false, false)), kIdRowTextBase + n,
                                         kLeftX + 13, y + 1, 215, 8);
  }

  ui::AddStatic(this, QStringLiteral("Outputs"), 0, kRightX, 7, 100, 8);
  for (size_t i = 0; i < outputs_.size(); ++i) {
    const int n = outputs_[i].entry;
    QCheckBox* toggle = ui::AddCheckBox(this, Text(OutputRowText(outputs_[i])), kIdToggleBase + n, kRightX,
                                        kFirstRowY + kRowPitch * int(i), kColumnWidth, 10);
    // Must be clicked, not toggled: Refresh calls setChecked, which emits toggled, and that would
    // write the shown state back to the engine as if the operator had pressed.
    connect(toggle, &QCheckBox::clicked, this, [this, n](bool on) { OnToggle(n, on); });
    toggles_[size_t(n)] = toggle;
  }

  ui::AddStatic(this, QStringLiteral("Encoders"), 0, kRightX, kEncodersY, 100, 8);
  for (size_t i = 0; i < encoders_.size(); ++i) {
    const int e = encoders_[i];
    counts_[size_t(e)] = ui::AddStatic(this, QString(), kIdCountBase + e, kRightX, kEncodersY + 11 + kRowPitch * int(i),
                                       kColumnWidth, 8);
  }

  ui::AddStatic(this, QStringLiteral("Wiring check"), 0, kRightX, kWiringY - 11, 100, 8);
  checkWiring_ = ui::AddButton(this, QStringLiteral("Check wiring"), kIdCheckWiring, kRightX, kWiringY, 60, 14);
  connect(checkWiring_, &QPushButton::clicked, this, &MachineIoDlg::OnCheckWiring);
  skip_ = ui::AddButton(this, QStringLiteral("Skip"), kIdSkip, kRightX + 65, kWiringY, 40, 14);
  skip_->setEnabled(false);
  connect(skip_, &QPushButton::clicked, this, &MachineIoDlg::OnSkip);
  prompt_ = ui::AddStatic(this, QString(), kIdPrompt, kRightX, kWiringY + 18, kColumnWidth, 8);
  summary_ = ui::AddStatic(this, QString(), kIdSummary, kRightX, kWiringY + 29, kColumnWidth, 40);
  summary_->setWordWrap(true);
  summary_->setAlignment(Qt::AlignLeft | Qt::AlignTop);

  ui::AddStatic(this, QStringLiteral("Axis test"), 0, kRightX, kAxisTestY - 20, 100, 8);
  for (const auto& [column, heading] : {std::pair{0, "Axis"}, {1, "Distance"}, {2, "Speed /s"}})
    ui::AddStatic(this, QString::fromLatin1(heading), 0, kRightX + kAxisFieldPitch * column, kAxisTestY - 10,
                  kAxisFieldWidth, 8);
  axisList_ = new QComboBox(this);
  ui::PlaceControl(axisList_, kIdAxisList, kRightX, kAxisTestY, kAxisFieldWidth, 13);
  for (int a : axes_) axisList_->addItem(QString::fromLatin1(kAxisNames[size_t(a)]));
  // Connected after the list is filled: the first addItem moves the index from -1 to 0 and would
  // call OnAxisChosen while speed_ is still null.
  connect(axisList_, &QComboBox::currentIndexChanged, this, &MachineIoDlg::OnAxisChosen);
  distance_ = ui::AddEdit(this, kIdDistance, kRightX + kAxisFieldPitch, kAxisTestY, kAxisFieldWidth, 14);
  distance_->setText(QStringLiteral("10"));
  speed_ = ui::AddEdit(this, kIdSpeed, kRightX + 2 * kAxisFieldPitch, kAxisTestY, kAxisFieldWidth, 14);
  const int buttonsY = kAxisTestY + 17;
  movePlus_ = ui::AddButton(this, QStringLiteral("Move +"), kIdMovePlus, kRightX, buttonsY, kAxisFieldWidth, 14);
  connect(movePlus_, &QPushButton::clicked, this, [this] { OnMove(1); });
  moveMinus_ = ui::AddButton(this, QStringLiteral("Move -"), kIdMoveMinus, kRightX + kAxisFieldPitch, buttonsY,
                             kAxisFieldWidth, 14);
  connect(moveMinus_, &QPushButton::clicked, this, [this] { OnMove(0); });
  stop_ = ui::AddButton(this, QStringLiteral("Stop"), kIdStop, kRightX + 2 * kAxisFieldPitch, buttonsY, kAxisFieldWidth,
                        14);
  connect(stop_, &QPushButton::clicked, this, &MachineIoDlg::OnStop);
  // Two lines: a long count and what ended the move.
  stepsMoved_ = ui::AddStatic(this, QString(), kIdStepsMoved, kRightX, buttonsY + 17, 138, 16);
  stepsMoved_->setWordWrap(true);
  stepsMoved_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  // Called by hand, since filling the list sent no signal here; it puts in the first axis's speed.
  OnAxisChosen();
  // All of the test stays grey until the first refresh has looked at the engine and the gate.
  ShowAxisTest(false, false);

  ui::AddStatic(this, QString::fromLatin1(kNoEngine), kIdNoEngine, kLeftX, 319, 220, 8);

  timer_ = new QTimer(this);
  timer_->setInterval(kRefreshMs);
  connect(timer_, &QTimer::timeout, this, &MachineIoDlg::Refresh);
}

// Covers a dialog destroyed without done(). A gate that was set must still exist at this point.
MachineIoDlg::~MachineIoDlg() { EndTestMove(); }

void MachineIoDlg::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // A second show must not record the opening states again: by then they could include toggles,
  // and done() would put those back.
  if (initialised_) return;
  initialised_ = true;
  OnInitDialog();
}

void MachineIoDlg::OnInitDialog() {
  if (Live()) {
    const eb::EngineBlock b(block_);
    for (int n = 0; n < eb::output::kCount; ++n)
      openingStates_[size_t(n)] = b.Byte(eb::OutputField(n, eb::output::kState));
  }
  // Refresh stamps level changes with this clock, so it has to run before the first refresh. That
  // first call also gives watch_ the levels it compares later ones with.
  clock_.start();
  Refresh();
  timer_->start();
}

void MachineIoDlg::Refresh() {
  const bool live = Live();
  if (QWidget* w = ui::FindControlWidget(this, kIdNoEngine)) w->setVisible(!live);
  checkWiring_->setEnabled(live && !check_.Running());
  // Leaves before block_ is used, as it may be null here. The lamps go dark and the toggles grey,
  // while the encoder counts and row texts keep what they last showed.
  if (!live) {
    for (QCheckBox* lamp : lamps_)
      if (lamp) lamp->setChecked(false);
    for (QCheckBox* toggle : toggles_)
      if (toggle) toggle->setEnabled(false);
    ShowAxisTest(false, false);
    return;
  }
  const eb::EngineBlock b(block_);
  const int64_t now = clock_.elapsed();
  // One reading serves the marks, the check and the lamps, so they cannot disagree within a
  // refresh.
  const InputLevels levels = ReadInputLevels(b);
  watch_.Update(levels, now);
  // Before the rows, so a pass is marked in this refresh.
  if (check_.Update(levels)) ShowWiringCheck();
  for (const IoRow& row : inputs_) {
    const size_t n = size_t(row.entry);
    lamps_[n]->setChecked(levels[n]);
    const bool passed = check_.OutcomeOf(row.entry) == WiringCheck::Outcome::Passed;
    // The text is set only when it differs, as this runs ten times a second for every row.
    const QString text = Text(InputRowText(row, watch_.Changed(row.entry, now), passed));
    if (rowTexts_[n]->text() != text) rowTexts_[n]->setText(text);
  }
  const bool latched = b.Emergency();
  for (const IoRow& row : outputs_) {
    QCheckBox* toggle = toggles_[size_t(row.entry)];
    toggle->setEnabled(!latched);
    // Follows the engine's state byte rather than the last press, so an output switched elsewhere
    // also shows correctly.
    toggle->setChecked(b.Byte(eb::OutputField(row.entry, eb::output::kState)) != 0);
  }
  // ShowAxisTest asks move_.Running() below, so the move is brought up to date first and the
  // buttons match this refresh.
  if (move_.Running()) {
    move_.Update(b);
    const QString text = Text(move_.Text());
    if (stepsMoved_->text() != text) stepsMoved_->setText(text);
  }
  // Without a gate the test is grey even though the engine is live.
  ShowAxisTest(gate_ != nullptr, latched);
  for (int e : encoders_) {
    const QString text =
        QString::fromLatin1(kEncoderNames[size_t(e)]) + QStringLiteral(": ") + QString::number(b.EncoderAbs(e));
    if (counts_[size_t(e)]->text() != text) counts_[size_t(e)]->setText(text);
  }
}

void MachineIoDlg::OnToggle(int entry, bool on) {
  // Refused while latched: the latch switched the outputs off, and only
  // releasing it switches them on.
  if (Live() && !eb::EngineBlock(block_).Emergency()) {
    const eb::EngineBlock b(block_);
    b.SetOutputState(entry, on);
    // done() puts back only the entries marked here.
    toggled_[size_t(entry)] = true;
    eb::RingDoorbell(b);
  }
  // Needed after a refusal too: Qt has already flipped the box, and while latched this sets it
  // back to the engine's state.
  Refresh();
}

void MachineIoDlg::OnCheckWiring() {
  if (!Live()) return;
  check_.Start(inputs_, ReadInputLevels(eb::EngineBlock(block_)));
  summary_->clear();
  // The check can be over already, when there are no inputs or all were active at the start; the
  // summary then shows at once.
  ShowWiringCheck();
  Refresh();
}

void MachineIoDlg::OnSkip() {
  check_.Skip();
  ShowWiringCheck();
}

void MachineIoDlg::ShowWiringCheck() {
  prompt_->setText(Text(check_.Prompt()));
  skip_->setEnabled(check_.Running());
  // Refresh sets this button before it updates the check, so without this line the button would
  // stay grey for one more tick after the last input.
  checkWiring_->setEnabled(Live() && !check_.Running());
  if (check_.Finished()) summary_->setText(Text(check_.Summary()));
}

int MachineIoDlg::ChosenAxis() const {
  const int index = axisList_->currentIndex();
  // An empty list has index -1, which is how a machine with no axis on ends up with no chosen
  // axis.
  return index >= 0 && size_t(index) < axes_.size() ? axes_[size_t(index)] : -1;
}

void MachineIoDlg::OnAxisChosen() {
  const int axis = ChosenAxis();
  // A limit of 20 gives 5. Choosing another axis replaces a speed typed for the one before.
  if (axis >= 0) speed_->setText(ui::FormatDialogReal(motors_[size_t(axis)].velocity / 4));
}

void MachineIoDlg::ShowAxisTest(bool live, bool latched) {
  // Without an engine both flags are false, so neither the fields nor Stop can be used.
  const bool running = live && move_.Running();
  const bool idle = live && !move_.Running();
  axisList_->setEnabled(idle);
  distance_->setEnabled(idle);
  speed_->setEnabled(idle);
  movePlus_->setEnabled(idle && !latched && ChosenAxis() >= 0);
  moveMinus_->setEnabled(movePlus_->isEnabled());
  stop_->setEnabled(running);
  stepsMoved_->setEnabled(live);
}

void MachineIoDlg::OnMove(int32_t direction) {
  // One move at a time: its buttons are greyed while it runs.
  const int axis = ChosenAxis();
  // Checked again although the buttons are greyed, since their state can be a full refresh
  // interval old.
  if (!Live() || gate_ == nullptr || move_.Running() || axis < 0) return;
  const eb::EngineBlock b(block_);
  // Read afresh for the same reason: the latch may have come after the last refresh.
  if (b.Emergency()) {
    stepsMoved_->setText(QString::fromLatin1(kRefusedLatched));
    Refresh();
    return;
  }
  const MotorSettings& motor = motors_[size_t(axis)];
  const DistanceRange range = TestDistanceRange(motor.steps);
  double distance = 0, speed = 0;
  ui::DataExchange dx(this, true);
  dx.Text(kIdDistance, distance, range.min, range.max);
  dx.Text(kIdSpeed, speed);
  // The limit is checked only after both fields gave numbers, so a field that failed is not
  // reported a second time.
  if (dx.ok() && !TestSpeedFits(speed, motor.velocity))
    dx.Fail(kIdSpeed, QString::fromLatin1(ui::kMsgEnterNumberAboveZeroAtMost).arg(QString::number(motor.velocity)));
  if (!dx.ok()) return;
  // No value means the distance cannot be made into a step count; it is reported like one out of
  // range.
  const std::optional<int32_t> steps = eb::StepMoveSteps(distance, motor.steps);
  if (!steps) return dx.Fail(kIdDistance, ui::RealRangeMessage(range.min, range.max));
  // The speed fits, so the velocity limit is above 0.
  const eb::JogStart start = eb::JogFieldsAt(motor, direction, speed / motor.velocity);
  // A speed too small for the engine's speed unit would start a move that
  // never advances.
  if (start.speed <= 0)
    return dx.Fail(kIdSpeed,
                   QString::fromLatin1(ui::kMsgEnterNumberAboveZeroAtMost).arg(QString::number(motor.velocity)));
  // Taken before the start, so the steps moved count from where the axis stood; read afterwards,
  // the first steps could be missing.
  const int32_t position = b.AxisPosition(axis);
  if (!gate_->StartStep(*this, axis, start, *steps)) {
    stepsMoved_->setText(QString::fromLatin1(kRefusedBusy));
    return;
  }
  // Started only once the gate has accepted, so a refusal leaves no move for Refresh to follow.
  move_.Start(axis, *steps, position);
  stepsMoved_->setText(Text(move_.Text()));
  // Greys the move buttons now, not at the next tick.
  Refresh();
}

void MachineIoDlg::OnStop() {
  // Only asks for the stop. move_ is left alone, so the count goes on being followed by Refresh.
  if (gate_ != nullptr && move_.Running()) gate_->StopJog(move_.Axis());
}

void MachineIoDlg::EndTestMove() {
  // The gate finds the moves by their owner, the same object that OnMove passes to StartStep.
  if (gate_ != nullptr) gate_->EndJogsOf(*this);
}

// QDialog's accept and reject both end here, and Esc and the window's close button go through
// reject.
void MachineIoDlg::done(int result) {
  // Before anything else: the axis must not go on once nobody watches it.
  EndTestMove();
  timer_->stop();
  // What the operator toggled goes back; what the e-stop buttons did meanwhile
  // stays. Latched, the outputs stay off: putting them back would undo the latch.
  if (!restored_ && Live() && initialised_) {
    // A second call of done() must not write the opening states again over whatever was set since.
    restored_ = true;
    const eb::EngineBlock b(block_);
    // An output that was on at the opening and toggled off gets its 1 back; one never toggled
    // keeps its present state, even if that differs from the opening.
    if (!b.Emergency()) {
      for (int n = 0; n < eb::output::kCount; ++n)
        if (toggled_[size_t(n)]) b.SetByte(eb::OutputField(n, eb::output::kState), openingStates_[size_t(n)]);
      eb::RingDoorbell(b);
    }
  }
  QDialog::done(result);
}

}  // namespace quarn::settings
