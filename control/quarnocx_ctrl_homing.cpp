// Homing, the work offsets and the homing dialog.
#include <cmath>

#include "control/module_settings.h"
#include "control/quarnocx_ctrl.h"
#include "engine/homing_fields.h"
#include "platform/ui/prompt.h"
#include "settings/dialogs/homing_dlg.h"
#include "settings/homing_settings.h"
#include "settings/motor_settings.h"
#include "settings/motor_tuning.h"

namespace quarn::control {

namespace {

// Z first, clear of the work, then X, Y and the rotary axes.
constexpr int8_t kHomeAllOrder[] = {2, 0, 1, 3, 4, 5};

bool AxisOn(const engine::EngineBlock& b, int32_t a) { return b.Byte(engine::AxisField(a, engine::axis::kOn)) != 0; }

}  // namespace

bool CQuarnocxCtrl::HomeAxis(int16_t axis) {
  const engine::EngineBlock b = Block();
  if (!engine::IsJogAxis(axis) || !AxisOn(b, axis) || b.Emergency()) return false;
  const settings::SettingsReader& s = ModuleSettings();
  const settings::MotorSettings m = settings::ReadMotorSettings(s, axis);
  return jogs_.StartHoming(axis, engine::HomeSearchBound(s, axis), settings::JogAcceleration(m.steps, m.acceleration));
}

bool CQuarnocxCtrl::HomeAll() {
  if (homeCount_ != 0) return false;  // one sequence at a time
  const engine::EngineBlock b = Block();
  size_t count = 0;
  for (int8_t a : kHomeAllOrder)
    if (AxisOn(b, a)) homeQueue_[count++] = a;
  if (count == 0 || !HomeAxis(homeQueue_[0])) return false;
  homeCount_ = count;
  homeNext_ = 1;
  return true;
}

bool CQuarnocxCtrl::OnHomingTick() {
  const engine::EngineBlock b = Block();
  for (int a = 0; a < engine::kJogAxes; ++a) {
    const bool homed = b.Byte(engine::AxisExtField(a, engine::ext::kHomed)) == 1;
    if (homed && !seenHomed_[size_t(a)]) engine::WriteOffsetMemories(ModuleSettings(), b, a);
    seenHomed_[size_t(a)] = homed;
  }
  if (homeCount_ == 0) return false;
  const int8_t current = homeQueue_[homeNext_ - 1];
  if (jogs_.Homing(current)) return true;
  // An axis that did not end homed stops the sequence: the next axis would
  // move on a machine whose frame is unknown.
  const bool next = AxisHomed(current) && homeNext_ < homeCount_ && HomeAxis(homeQueue_[homeNext_]);
  if (!next) {
    homeCount_ = homeNext_ = 0;
    return false;
  }
  ++homeNext_;
  return true;
}

void CQuarnocxCtrl::ForgetHoming() {
  homeCount_ = homeNext_ = 0;
  seenHomed_.fill(false);
}

bool CQuarnocxCtrl::AxisHomed(int16_t axis) {
  return engine::IsJogAxis(axis) && Block().Byte(engine::AxisExtField(axis, engine::ext::kHomed)) == 1;
}

bool CQuarnocxCtrl::UseOffsetSet(int16_t set) {
  if (!settings::IsOffsetSet(set)) return false;
  ModuleSettings().WriteInt(settings::kOffsetSet.name, set);
  for (int a = 0; a < engine::kJogAxes; ++a) Block().SetI32(engine::AxisField(a, engine::axis::kActiveMemory), set - 1);
  return true;
}

bool CQuarnocxCtrl::TouchOff(int16_t axis, double value) {
  const engine::EngineBlock b = Block();
  if (!engine::IsJogAxis(axis) || !AxisOn(b, axis) || !std::isfinite(value)) return false;
  settings::SettingsStore& s = ModuleSettings();
  const double steps = settings::ReadMotorSettings(s, axis).steps;
  const int32_t set = settings::ReadOffsetSet(s);
  const int32_t memory = engine::TouchOffMemory(b.AxisPosition(axis), value, steps);
  b.SetI32(engine::AxisMemory(axis, set - 1), memory);
  b.SetI32(engine::AxisField(axis, engine::axis::kActiveMemory), set - 1);
  // Only a homed axis has the frame the stored offsets are in; elsewhere the
  // offset holds until the next load.
  if (AxisHomed(axis)) settings::WriteOffset(s, axis, set, double(memory) / steps);
  return true;
}

void CQuarnocxCtrl::SetupHoming() {
  settings::HomingDlg dialog(ModuleSettings());
  // Narrowed travel holds at once, not only after the next load.
  if (ui::RunModal(dialog) == ui::IDOK) engine::WriteHomingFields(ModuleSettings(), Block());
}

}  // namespace quarn::control
