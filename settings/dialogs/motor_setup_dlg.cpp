#include "settings/dialogs/motor_setup_dlg.h"

#include <functional>
#include <utility>

#include <QApplication>
#include <QFocusEvent>
#include <QHideEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPushButton>
#include <QShowEvent>
#include <QSlider>

#include "engine/engine_block.h"
#include "platform/ui/control_id.h"
#include "platform/ui/ddx.h"
#include "platform/ui/dialog_template.h"
#include "platform/ui/prompt.h"
#include "settings/dialogs/profile_graph.h"
#include "settings/motor_settings.h"
#include "settings/motor_tuning.h"
#include "settings/settings_keys.h"
#include "settings/settings_reader.h"

namespace quarn::settings {

namespace {

namespace eb = engine;

// Dialog-unit layout of the 287 x 257 template: the graph with the velocity
// slider at its right and the acceleration slider under it, the edits in a
// column at the right, the axis buttons under the graph, the pulse timing
// and OK and Cancel at the foot.
constexpr int kWidth = 287, kHeight = 257;

// A slider that reports its redraws (before it paints) and the release of
// the mouse after a drag or click on it.
class TrackSlider : public QSlider {
 public:
  TrackSlider(Qt::Orientation orientation, QWidget* parent) : QSlider(orientation, parent) {
    setTickPosition(QSlider::NoTicks);
  }
  std::function<void()> onRedraw;
  std::function<void()> onPress;
  std::function<void()> onRelease;

 protected:
  void mousePressEvent(QMouseEvent* event) override {
    if (onPress) onPress();
    QSlider::mousePressEvent(event);
  }
  void paintEvent(QPaintEvent* event) override {
    if (onRedraw) onRedraw();
    QSlider::paintEvent(event);
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    QSlider::mouseReleaseEvent(event);
    if (onRelease) onRelease();
  }
};

// An edit that reports gaining the focus, after its own handling (which
// may select its text), and the focus moving on to another control.
class FocusEdit : public QLineEdit {
 public:
  using QLineEdit::QLineEdit;
  std::function<void()> onFocus;
  std::function<void()> onLeave;

 protected:
  void focusInEvent(QFocusEvent* event) override {
    QLineEdit::focusInEvent(event);
    if (onFocus) onFocus();
  }
  void focusOutEvent(QFocusEvent* event) override {
    QLineEdit::focusOutEvent(event);
    // A message box or a menu taking the focus is no leaving: the operator
    // comes back to the same text.
    const Qt::FocusReason why = event->reason();
    if (onLeave && why != Qt::ActiveWindowFocusReason && why != Qt::PopupFocusReason) onLeave();
  }
};

FocusEdit* AddFocusEdit(QWidget* parent, int id, int x, int y, int width, int height) {
  auto* edit = new FocusEdit(parent);
  ui::PlaceControl(edit, id, x, y, width, height);
  return edit;
}

TrackSlider* AddSlider(QWidget* parent, Qt::Orientation orientation, int id, int x, int y, int width, int height) {
  auto* slider = new TrackSlider(orientation, parent);
  // A vertical track bar has its minimum at the top.
  if (orientation == Qt::Vertical) slider->setInvertedAppearance(true);
  ui::PlaceControl(slider, id, x, y, width, height);
  return slider;
}

// Counts a handler in, so that what a nested loop repaints meanwhile does
// not run a handler inside it.
class HandlerScope {
 public:
  explicit HandlerScope(int& depth) : depth_(depth) { ++depth_; }
  ~HandlerScope() { --depth_; }
  HandlerScope(const HandlerScope&) = delete;
  HandlerScope& operator=(const HandlerScope&) = delete;

 private:
  int& depth_;
};

// The edit the operator is typing in is never rewritten: keys that follow
// would land in the new text. Until they leave it, a text that is not a
// number yet ("", "-", "1e") is not read either, nor reported.
template <class T>
bool TypedAside(ui::DataExchange& dx, const QLineEdit* edit, const QLineEdit* typing,
                std::optional<T> (*parse)(QStringView)) {
  if (!edit || edit != typing) return false;
  return !dx.save() || !parse(edit->text());
}

// Showing a real also leaves an edit alone when its text already reads as
// the value, so "1." on the way to "1.5" is not rewritten to "1".
void ExchangeReal(QWidget* dialog, ui::DataExchange& dx, int id, double& value, const QLineEdit* typing) {
  auto* edit = ui::FindControl<QLineEdit>(dialog, id);
  if (TypedAside(dx, edit, typing, ui::ParseDialogReal)) return;
  if (!dx.save() && edit) {
    const std::optional<double> shown = ui::ParseDialogReal(edit->text());
    if (shown && *shown == value) return;
  }
  dx.Text(id, value);
}

void ExchangeInt(QWidget* dialog, ui::DataExchange& dx, int id, int32_t& value, const QLineEdit* typing) {
  if (TypedAside(dx, ui::FindControl<QLineEdit>(dialog, id), typing, ui::ParseDialogInt)) return;
  dx.Text(id, value);
}

}  // namespace

MotorSetupDlg::MotorSetupDlg(Settings& settings) : QDialog(nullptr, ui::kDialogFlags), settings_(settings) {
  ui::SetUpDialog(this, QString::fromLatin1(kCaption), kDialogId, kWidth, kHeight);

  // Made in tab order.
  QPushButton* ok = ui::AddButton(this, QStringLiteral("OK"), kIdOk, 230, 211, 50, 14);
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &MotorSetupDlg::OnOK);
  QPushButton* cancel = ui::AddButton(this, QStringLiteral("Cancel"), kIdCancel, 230, 231, 50, 14);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

  graph_ = new ProfileGraph(this);
  ui::PlaceControl(graph_, kIdGraph, 7, 7, 137, 104);

  static constexpr const char* kAxisButtonTexts[] = {"X-Axis", "Y-Axis", "Z-Axis", "A-Axis", "B-Axis", "C-Axis"};
  for (int n = 0; n < 6; ++n) {
    const int x = 7 + 46 * (n % 3), y = n < 3 ? 150 : 168;
    QPushButton* b =
        ui::AddButton(this, QString::fromLatin1(kAxisButtonTexts[n]), kIdAxisButtons[size_t(n)], x, y, 44, 14);
    connect(b, &QPushButton::clicked, this, [this, n] { SelectAxis(n); });
  }

  auto* velocitySlider = AddSlider(this, Qt::Vertical, kIdVelocitySlider, 150, 7, 20, 104);
  velocitySlider->onRedraw = [this] { OnVelocityRedrawn(); };
  velocitySlider->onRelease = [this] { OnSliderReleased(velocity_, velocityPosition_, velocityStep_); };
  // A slider that takes no focus still ends the typing: the drag sets the value.
  velocitySlider->onPress = [this] { CommitTypedEdit(); };
  velocitySlider_ = velocitySlider;
  ui::AddStatic(this, QStringLiteral("Velocity"), 0, 172, 54, 36, 8);
  auto* accelerationSlider = AddSlider(this, Qt::Horizontal, kIdAccelerationSlider, 7, 114, 137, 18);
  accelerationSlider->onRedraw = [this] { OnAccelerationRedrawn(); };
  accelerationSlider->onRelease = [this] { OnSliderReleased(acceleration_, accelerationPosition_, accelerationStep_); };
  accelerationSlider->onPress = [this] { CommitTypedEdit(); };
  accelerationSlider_ = accelerationSlider;
  ui::AddStatic(this, QStringLiteral("Acceleration"), 0, 7, 134, 60, 8);

  FocusEdit* velocity = AddFocusEdit(this, kIdVelocity, 212, 17, 68, 14);
  velocity->onFocus = [this] { EnableSave(); };
  velocityEdit_ = velocity;
  ui::AddStatic(this, QStringLiteral("Vel"), 0, 212, 7, 68, 8);
  FocusEdit* acceleration = AddFocusEdit(this, kIdAcceleration, 212, 46, 68, 14);
  acceleration->onFocus = [this] { EnableSave(); };
  accelerationEdit_ = acceleration;
  ui::AddStatic(this, QStringLiteral("Accel"), 0, 212, 36, 68, 8);
  ui::AddStatic(this, QStringLiteral("Use UP and DOWN Arrows to move selected Axis. "), 0, 7, 188, 273, 8);
  ui::AddStatic(this, QStringLiteral("Tweak for optimum Maximum speed performance"), 0, 7, 198, 273, 8);
  FocusEdit* steps = AddFocusEdit(this, kIdSteps, 212, 75, 68, 14);
  steps->onFocus = [this] {
    stepsEdit_->selectAll();
    EnableSave();
  };
  stepsEdit_ = steps;
  ui::AddStatic(this, QStringLiteral("Steps per Unit"), 0, 212, 65, 68, 8);
  ui::AddStatic(this, QStringLiteral("Inches"), kIdUnitsLabel, 212, 94, 68, 8);
  ui::AddStatic(this, QStringLiteral("Current Axis = X"), kIdAxisLabel, 150, 118, 130, 8);
  saveButton_ = ui::AddButton(this, QStringLiteral("Save Axis"), kIdSaveAxis, 150, 132, 60, 14);
  saveButton_->setEnabled(false);
  connect(saveButton_, &QPushButton::clicked, this, &MotorSetupDlg::OnSaveAxis);

  ui::AddStatic(this, QStringLiteral("Minimum Pulse Width"), 0, 7, 215, 78, 8);
  ui::AddStatic(this, QStringLiteral("Direction PreChange"), 0, 7, 233, 78, 8);
  FocusEdit* pulse = AddFocusEdit(this, kIdPulse, 88, 213, 26, 12);
  FocusEdit* direction = AddFocusEdit(this, kIdDirection, 88, 231, 26, 12);
  // Either edit's focus clears the selection of the pulse width edit.
  pulse->onFocus = direction->onFocus = [this] { pulseEdit_->deselect(); };
  pulseEdit_ = pulse;
  directionEdit_ = direction;
  ui::AddStatic(this, QStringLiteral("uSec"), 0, 117, 215, 20, 8);
  ui::AddStatic(this, QStringLiteral("uSec"), 0, 117, 233, 20, 8);
  ui::AddStatic(this, QStringLiteral("(Danger of Lockup)"), 0, 139, 215, 86, 8);
  ui::AddStatic(this, QStringLiteral("(if set too high)"), 0, 139, 233, 86, 8);

  for (FocusEdit* e : {steps, velocity, acceleration, pulse, direction}) e->onLeave = [this, e] { CommitTyped(e); };
  for (QLineEdit* e : {stepsEdit_, velocityEdit_, accelerationEdit_})
    connect(e, &QLineEdit::textChanged, this, &MotorSetupDlg::OnTuningEdited);
  connect(pulseEdit_, &QLineEdit::textChanged, this,
          [this] { OnTimingEdited(pulseMicros_, LimitPulseMicros, pulseTicks_); });
  connect(directionEdit_, &QLineEdit::textChanged, this,
          [this] { OnTimingEdited(directionMicros_, LimitDirMicros, directionTicks_); });

  // Keys reach the application before the control they are addressed to.
  qApp->installEventFilter(this);
}

MotorSetupDlg::~MotorSetupDlg() {
  EndTestJog();
  qApp->removeEventFilter(this);
}

void MotorSetupDlg::EndTestJog() {
  if (gate_ != nullptr) gate_->EndJogsOf(*this);
}

void MotorSetupDlg::done(int result) {
  // The held key's release will go nowhere once the dialog is gone.
  EndTestJog();
  QDialog::done(result);
}

void MotorSetupDlg::hideEvent(QHideEvent* event) {
  EndTestJog();
  QDialog::hideEvent(event);
}

bool MotorSetupDlg::event(QEvent* event) {
  if (event->type() == QEvent::WindowDeactivate) EndTestJog();
  return QDialog::event(event);
}

bool MotorSetupDlg::DoDataExchange(bool save) {
  ui::DataExchange dx(this, save);
  const QLineEdit* typing = TypingEdit();
  ExchangeReal(this, dx, kIdSteps, steps_, typing);
  ExchangeReal(this, dx, kIdVelocity, velocity_, typing);
  ExchangeReal(this, dx, kIdAcceleration, acceleration_, typing);
  dx.Text(kIdUnitsLabel, unitsLabel_);
  dx.Text(kIdAxisLabel, axisLabel_);
  dx.Slider(kIdAccelerationSlider, accelerationPosition_);
  dx.Slider(kIdVelocitySlider, velocityPosition_);
  ExchangeInt(this, dx, kIdDirection, directionMicros_, typing);
  ExchangeInt(this, dx, kIdPulse, pulseMicros_, typing);
  return dx.ok();
}

QLineEdit* MotorSetupDlg::TypingEdit() const {
  if (committing_) return nullptr;
  // The dialog's focus, which stays on the edit while a message box is up.
  auto* edit = qobject_cast<QLineEdit*>(focusWidget());
  return edit && edit->isModified() ? edit : nullptr;
}

bool MotorSetupDlg::CommitTypedEdit() {
  QLineEdit* typing = TypingEdit();
  return !typing || CommitTyped(typing);
}

bool MotorSetupDlg::CommitTyped(QLineEdit* edit) {
  if (!initialised_ || !edit->isModified()) return true;
  HandlerScope scope(handlerDepth_);
  const bool was = std::exchange(committing_, true);
  // Read as typed: a text that is not a number is reported now and stays
  // for the operator to mend; any other is refused or limited and shown.
  const bool ok = ReadControls();
  if (ok) {
    edit->setModified(false);
    Recalculate();
    if (edit == pulseEdit_ || edit == directionEdit_) {
      pulseMicros_ = LimitPulseMicros(pulseMicros_);
      directionMicros_ = LimitDirMicros(directionMicros_);
      ShowMembers();
    }
    DrawGraph();
  }
  committing_ = was;
  return ok;
}

bool MotorSetupDlg::ReadControls() {
  const double steps = steps_, acceleration = acceleration_;
  const bool ok = DoDataExchange(true);
  // Both are divided by: a value that is not positive keeps the last one,
  // which the next showing puts back into the edit.
  if (!IsValidTuning(steps_)) steps_ = steps;
  if (!IsValidTuning(acceleration_)) acceleration_ = acceleration;
  return ok;
}

void MotorSetupDlg::ShowMembers() {
  const bool was = std::exchange(showing_, true);
  DoDataExchange(false);
  showing_ = was;
}

void MotorSetupDlg::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (initialised_) return;
  OnInitDialog();
  initialised_ = true;
}

void MotorSetupDlg::OnInitDialog() {
  ShowMembers();
  units_ = settings_.GetInt(kUnits.name, kUnits.fallback);
  pulseTicks_ = settings_.GetInt(kPulseWidth.name, kPulseWidth.fallback);
  directionTicks_ = settings_.GetInt(kDirPulse.name, kDirPulse.fallback);
  // Timing the engine could lock up on never reaches it: at least a 1 us
  // pulse and no negative direction time.
  pulseTicks_ = LimitPulseTicks(pulseTicks_, clock_);
  if (directionTicks_ < 0) directionTicks_ = 0;
  WriteTiming();
  directionMicros_ = MicrosFromTicks(directionTicks_, clock_);
  pulseMicros_ = LimitPulseMicros(MicrosFromTicks(pulseTicks_, clock_));
  unitsLabel_ = units_ == 0 ? QStringLiteral("MM's") : QStringLiteral("Inches");
  for (QSlider* s : {accelerationSlider_, velocitySlider_}) {
    s->setRange(kSliderMin, kSliderMax);
    s->update();
  }
  SelectAxis(0);
}

void MotorSetupDlg::SelectAxis(int n) {
  if (n < 0 || n >= int(kAxisLabels.size())) return;
  // The held key's release would stop the new axis and leave the old one running.
  EndTestJog();
  axisLabel_ = QString::fromLatin1(kAxisLabels[size_t(n)]);
  axis_ = n;
  const MotorSettings m = ReadMotorSettings(settings_, n);
  velocity_ = m.velocity;
  acceleration_ = m.acceleration;
  steps_ = m.steps;
  ShowMembers();
  Recalculate();
}

void MotorSetupDlg::Recalculate() {
  ReadControls();
  const settings::Recalculation r = settings::Recalculate(steps_, velocity_, acceleration_);
  velocityStep_ = r.velocityStep;
  accelerationStep_ = r.accelerationStep;
  velocity_ = r.velocity;
  jogSpeed_ = r.jogSpeed;
  jogAcceleration_ = r.jogAcceleration;
  accelerationPosition_ = r.accelerationPosition;
  velocityPosition_ = r.velocityPosition;
  ShowMembers();
}

void MotorSetupDlg::DrawGraph() {
  const ProfileShape s = ProfileFor(graph_->height(), graph_->width(), steps_, velocity_, acceleration_);
  graph_->SetProfile(s.height, s.ramp, s.top, s.width);
  graph_->update();
}

void MotorSetupDlg::EnableSave() { saveButton_->setEnabled(true); }

void MotorSetupDlg::OnTuningEdited() {
  if (showing_) return;
  HandlerScope scope(handlerDepth_);
  ReadControls();
  Recalculate();
  DrawGraph();
  EnableSave();
}

void MotorSetupDlg::OnSliderReleased(double& value, const int32_t& position, const double& step) {
  if (!initialised_) return;
  HandlerScope scope(handlerDepth_);
  ReadControls();
  value = position * step;
  EnableSave();
  Recalculate();
}

void MotorSetupDlg::OnAccelerationRedrawn() {
  if (!initialised_ || handlerDepth_ > 0) return;
  HandlerScope scope(handlerDepth_);
  ReadControls();
  acceleration_ = accelerationPosition_ * accelerationStep_;
  ShowMembers();
  Recalculate();
  DrawGraph();
}

void MotorSetupDlg::OnVelocityRedrawn() {
  if (!initialised_ || handlerDepth_ > 0) return;
  HandlerScope scope(handlerDepth_);
  ReadControls();
  velocity_ = velocityPosition_ * velocityStep_;
  ShowMembers();
  if (block_) eb::EngineBlock(block_).SetI32(eb::AxisField(axis_, eb::axis::kJogSpeed), jogSpeed_);
  DrawGraph();
}

void MotorSetupDlg::OnTimingEdited(int32_t& micros, int32_t (*limit)(int32_t), int32_t& ticks) {
  if (showing_) return;
  HandlerScope scope(handlerDepth_);
  ReadControls();
  if (const int32_t limited = limit(micros); limited != micros) {
    micros = limited;
    ShowMembers();
  }
  ticks = TicksFromMicros(micros, clock_);
  pulseTicks_ = LimitPulseTicks(pulseTicks_, clock_);
  WriteTiming();
}

void MotorSetupDlg::WriteTiming() const {
  if (!block_) return;
  const eb::EngineBlock b(block_);
  b.SetI32(eb::block::kDirPulse, directionTicks_);
  b.SetI32(eb::block::kPulseWidth, pulseTicks_);
}

void MotorSetupDlg::OnSaveAxis() {
  // A key that pressed it left the focus in the edit typed in; a text there
  // that is not a number was reported and stores nothing.
  if (!CommitTypedEdit()) return;
  HandlerScope scope(handlerDepth_);
  ReadControls();
  graph_->setFocus(Qt::OtherFocusReason);
  saveButton_->setEnabled(false);
  WriteMotorSettings(settings_, axis_, {steps_, velocity_, acceleration_});
}

void MotorSetupDlg::OnOK() {
  const bool typed = CommitTypedEdit();
  {
    SettingsBatch batch(settings_);
    settings_.WriteInt(kPulseWidth.name, pulseTicks_);
    settings_.WriteInt(kDirPulse.name, directionTicks_);
  }
  // The confirmation reads the controls once more (unless the typed edit
  // was just reported); a field that is not a number keeps the dialog open.
  if (!typed || !ReadControls()) return;
  done(ui::IDOK);
}

bool MotorSetupDlg::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (type == QEvent::KeyPress || type == QEvent::KeyRelease) {
    auto* w = qobject_cast<QWidget*>(watched);
    if (w && (w == this || isAncestorOf(w)) && ArrowKey(event)) return true;
  }
  return QDialog::eventFilter(watched, event);
}

bool MotorSetupDlg::ArrowKey(QEvent* event) {
  auto* key = static_cast<QKeyEvent*>(event);
  if (key->key() != Qt::Key_Up && key->key() != Qt::Key_Down) return false;
  if (!block_ || !gate_) return true;
  // A held key repeats its presses and sends releases between them; neither
  // is the operator: a repeat never starts a jog (not one ended meanwhile),
  // and only the real release stops it.
  if (key->isAutoRepeat()) return true;
  const int a = axis_;
  if (event->type() == QEvent::KeyRelease) {
    gate_->StopJog(a);
    return true;
  }
  // An axis that is off is refused; one already jogging the gate refuses.
  if (eb::EngineBlock(block_).Byte(eb::AxisField(a, eb::axis::kOn)) == 0) return true;
  gate_->StartJog(*this, a, {key->key() == Qt::Key_Up ? 0 : 1, jogSpeed_, jogAcceleration_, jogSpeed_});
  return true;
}

}  // namespace quarn::settings
