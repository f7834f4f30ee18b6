// What an operator program reads and does through IQuarnocxPanel: the
// engine's state, axis readings, keyboard jogs and step moves, the e-stop,
// the widgets on the window and the layout saved to a named file.
#include <string>

#include <QString>

#include "control/module_settings.h"
#include "control/quarnocx_ctrl.h"
#include "engine/config_loader.h"
#include "engine/operator_state.h"
#include "settings/homing_settings.h"
#include "settings/motor_settings.h"
#include "settings/settings_keys.h"
#include "widgets/emerg_button.h"
#include "widgets/led_display.h"
#include "widgets/vari_jog_display.h"

namespace quarn::control {

namespace eb = engine;

// Adds to the shared block three facts taken from elsewhere: whether the engine was started,
// whether enough beats were missed to count as lost, and whether the stored configured flag is
// exactly 1. EngineStateOf alone weighs them.
int32_t CQuarnocxCtrl::EngineState() {
  const settings::SettingsStore& store = ModuleSettings();
  const eb::EngineStateFacts facts{engineStarted_, widgets::HeartbeatLost(missedBeats_),
                                   store.GetInt(settings::kConfigured.name, settings::kConfigured.fallback) == 1};
  return eb::EngineStateOf(Block(), facts);
}

// An axis outside the jog range reads 0, which looks the same as an axis standing at 0. The steps
// per unit are read again on each call, so a retuned motor counts from the next reading.
double CQuarnocxCtrl::AxisPosition(int16_t axis) {
  if (!eb::IsJogAxis(axis)) return 0;
  return eb::AxisReading(Block(), axis, settings::ReadMotorSettings(ModuleSettings(), axis).steps);
}

// The gate that JogStart and JogStep share. It yields nothing for a bad axis, a direction other
// than 0 or 1, a speed outside 0 to 1 (both ends pass), a latched e-stop or an axis that is off.
std::optional<eb::JogStart> CQuarnocxCtrl::HostJogFields(int16_t axis, int16_t direction, double speed) {
  if (!eb::IsJogAxis(axis) || (direction != 0 && direction != 1)) return std::nullopt;
  // NaN fails the range check too.
  if (!(speed >= 0 && speed <= 1)) return std::nullopt;
  const eb::EngineBlock b = Block();
  if (b.Emergency() || b.Byte(eb::AxisField(axis, eb::axis::kOn)) == 0) return std::nullopt;
  return eb::JogFieldsAt(settings::ReadMotorSettings(ModuleSettings(), axis), direction, speed);
}

bool CQuarnocxCtrl::JogStart(int16_t axis, int16_t direction, double speed) {
  const std::optional<eb::JogStart> start = HostJogFields(axis, direction, speed);
  return start && jogs_.StartJog(hostJogs_, axis, *start);
}

// Checks only the axis number, so a stop still goes through while the e-stop is latched or after
// the axis was switched off.
void CQuarnocxCtrl::JogStop(int16_t axis) {
  if (eb::IsJogAxis(axis)) jogs_.StopJog(axis);
}

// False can mean refused fields, a distance that gives no step count, or a move that jogs_ did not
// start.
bool CQuarnocxCtrl::JogStep(int16_t axis, int16_t direction, double distance, double speed) {
  const std::optional<eb::JogStart> start = HostJogFields(axis, direction, speed);
  if (!start) return false;
  const std::optional<int32_t> steps =
      eb::StepMoveSteps(distance, settings::ReadMotorSettings(ModuleSettings(), axis).steps);
  return steps && jogs_.StartStep(hostJogs_, axis, *start, *steps);
}

// Acts like a press of the first emergency button in the list. Without a button it can latch but
// not release, and then returns false.
bool CQuarnocxCtrl::EmergencyClick() {
  const eb::EngineBlock b = Block();
  // Whatever runs must not go on once the latch is released again.
  if (!b.Emergency()) EndAllJogs();
  for (WidgetList::Position pos = widgets_.HeadPosition(); pos;) {
    widgets::PanelWidget* w = widgets_.GetNext(pos);
    // One call makes one toggle: the loop returns at the first button, however many are placed.
    if (w->kind() != widgets::PanelWidget::Kind::Emergency) continue;
    static_cast<widgets::EmergButton*>(w)->Toggle();
    return true;
  }
  // No button: latching is always allowed, releasing never.
  if (b.Emergency()) return false;
  // The latch and the cleared outputs are in the block before the doorbell rings, so the engine is
  // not signalled halfway through the change.
  b.SetEmergency(true);
  for (int n = 0; n < eb::output::kCount; ++n) b.SetOutputState(n, false);
  eb::RingDoorbell(b);
  return true;
}

// The index counts from 0 in list order; a negative or too large one gives an empty string. A DRO
// at (10, 20), 200 wide and 40 high, with source 3 and mode 1 reads "DRO 10 20 200 40 3 1".
automation::BSTR CQuarnocxCtrl::WidgetInfo(int16_t index) {
  if (index < 0) return {};
  int16_t at = 0;
  // The count advances in the loop header, so the continue below still moves it on.
  for (WidgetList::Position pos = widgets_.HeadPosition(); pos; ++at) {
    widgets::PanelWidget* w = widgets_.GetNext(pos);
    if (at != index) continue;
    const QRect g = w->geometry();
    QString text = QString::asprintf("%d %d %d %d", g.x(), g.y(), g.width(), g.height());
    switch (w->kind()) {
      case widgets::PanelWidget::Kind::Dro: {
        auto* dro = static_cast<widgets::LedDisplay*>(w);
        text = QStringLiteral("DRO %1 %2 %3").arg(text).arg(dro->Source()).arg(dro->DisplayMode());
        break;
      }
      case widgets::PanelWidget::Kind::Emergency: text = QStringLiteral("EMG ") + text; break;
      case widgets::PanelWidget::Kind::Jog: {
        // A jog widget of another class reports axes 0 and 1, which keeps the number of fields the
        // same for a caller that splits the text.
        auto* pad = qobject_cast<widgets::VariJogDisplay*>(w);
        text = QStringLiteral("JOG %1 %2 %3")
                   .arg(text)
                   .arg(pad ? pad->HorizontalAxis() : 0)
                   .arg(pad ? pad->VerticalAxis() : 1);
        break;
      }
    }
    return text.toStdU16String();
  }
  return {};
}

// -1 means no reading: the signal number is out of range or the input is not active.
int16_t CQuarnocxCtrl::InputLevel(int16_t signal) {
  if (signal < 0 || signal >= eb::input::kCount) return -1;
  const eb::EngineBlock b = Block();
  if (b.Byte(eb::InputField(signal, eb::input::kActive)) == 0) return -1;
  return b.Byte(eb::InputField(signal, eb::input::kDriver8));
}

// Asks nothing: unlike in LoadLayoutFile, the name "dialog" is an ordinary file name here. With no
// widgets placed, WriteLayoutTo returns false and writes no file.
bool CQuarnocxCtrl::SaveLayoutTo(const automation::BSTR& fileName) {
  if (fileName.empty()) return false;
  return WriteLayoutTo(QString::fromStdU16String(fileName));
}

bool CQuarnocxCtrl::AxisEnabled(int16_t axis) {
  if (!eb::IsJogAxis(axis)) return false;
  const eb::EngineBlock b = Block();
  // Once the block is configured its own flag answers, even if the stored setting has changed
  // since.
  if (b.Byte(eb::block::kConfigured) == 1) return b.Byte(eb::AxisField(axis, eb::axis::kOn)) != 0;
  // Nothing loaded yet (no engine found): what the next load will load, so
  // a host can lay out its axes before an engine is there.
  return eb::ReadAxisSetting(ModuleSettings(), axis).on != 0;
}

// Only a stored 1 gives 1; any other value, such as 2 or -1, comes back as 0.
int16_t CQuarnocxCtrl::DisplayUnits() {
  return ModuleSettings().GetInt(settings::kUnits.name, settings::kUnits.fallback) == 1 ? 1 : 0;
}

// The set number counts from 1, while the block's active memory holds the set minus 1. This reads
// the stored setting that UseOffsetSet writes, not the block.
int16_t CQuarnocxCtrl::ActiveOffsetSet() { return int16_t(settings::ReadOffsetSet(ModuleSettings())); }

}  // namespace quarn::control
