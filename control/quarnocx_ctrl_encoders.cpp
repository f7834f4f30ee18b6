// Encoder presets, readings and conversions; units and calibration dialogs.
#include "control/quarnocx_ctrl.h"

#include "control/module_settings.h"
#include "engine/encoder_methods.h"
#include "engine/engine_lifecycle.h"
#include "platform/ui/prompt.h"
#include "settings/dialogs/encoder_cal_dlg.h"
#include "settings/dialogs/units_dlg.h"
#include "settings/settings_keys.h"
#include "widgets/led_display.h"

namespace quarn::control {

namespace {

using engine::EncoderCount;
using engine::LengthUnit;

}  // namespace

// Walks the list with a position that GetNext moves on as it hands back each widget, so the loop
// body must not advance it again. An empty list gives a null head position and nothing happens.
void CQuarnocxCtrl::ReselectDroSources() {
  for (WidgetList::Position pos = widgets_.HeadPosition(); pos;) {
    widgets::PanelWidget* widget = widgets_.GetNext(pos);
    if (widget->kind() != widgets::PanelWidget::Kind::Dro) continue;
    // The cast yields null for an object that is not an LedDisplay, so a widget is never called
    // through the wrong type even if its kind says Dro.
    if (auto* dro = qobject_cast<widgets::LedDisplay*>(widget)) dro->SelectSource();
  }
}

// The dialog edits the settings store, not this object, so the cached units and calibrations are
// read again afterwards. After a cancel this simply reloads what the store holds.
void CQuarnocxCtrl::SetupUnits() {
  settings::SettingsStore& store = ModuleSettings();
  {
    // The inner scope destroys the dialog before the settings are read back.
    settings::UnitsDlg dialog(store);
    ui::RunModal(dialog);  // how it closed does not matter: OK wrote what it wrote
  }
  units_ = store.GetInt(settings::kUnits.name, settings::kUnits.fallback);
  ReselectDroSources();
  engine::LoadEncoderCalibrations(store, encoderCal_);
}

// Works like SetupUnits but leaves units_ as it was; only the displays and encoderCal_ are brought
// up to date.
void CQuarnocxCtrl::CalibrateEncoders() {
  settings::SettingsStore& store = ModuleSettings();
  {
    settings::EncoderCalDlg dialog(store);
    ui::RunModal(dialog);
  }
  ReselectDroSources();
  engine::LoadEncoderCalibrations(store, encoderCal_);
}

// Block() makes a new view of the control's shared memory for each call; the control keeps no copy
// of the colour.
void CQuarnocxCtrl::AxisChangeColor(int16_t axis, int32_t color) { engine::AxisChangeColor(Block(), axis, color); }

void CQuarnocxCtrl::EncoderSetABSCount(int16_t encoder, int32_t newCount) {
  engine::EncoderSetCount(Block(), encoder, EncoderCount::Abs, newCount);
}

void CQuarnocxCtrl::EncoderSetINCCount(int16_t encoder, int32_t newCount) {
  engine::EncoderSetCount(Block(), encoder, EncoderCount::Inc, newCount);
}

void CQuarnocxCtrl::EncoderSetColor(int16_t encoder, int32_t color) {
  engine::EncoderSetColor(Block(), encoder, color);
}

// Zeroing is a preset to 0, on the same path as EncoderSetABSCount.
void CQuarnocxCtrl::EncoderZeroABS(int16_t encoder) { engine::EncoderSetCount(Block(), encoder, EncoderCount::Abs, 0); }

void CQuarnocxCtrl::EncoderZeroINC(int16_t encoder) { engine::EncoderSetCount(Block(), encoder, EncoderCount::Inc, 0); }

void CQuarnocxCtrl::EncoderSetMemory(int16_t encoder, int16_t memory, int32_t value) {
  engine::EncoderSetMemory(Block(), encoder, memory, value);
}

void CQuarnocxCtrl::EncoderUseMemory(int16_t encoder, int16_t memory) {
  engine::EncoderUseMemory(Block(), encoder, memory);
}

int32_t CQuarnocxCtrl::EncoderGetABS(int16_t encoder) {
  return engine::EncoderGetCount(Block(), encoder, EncoderCount::Abs);
}

int32_t CQuarnocxCtrl::EncoderGetINC(int16_t encoder) {
  return engine::EncoderGetCount(Block(), encoder, EncoderCount::Inc);
}

int16_t CQuarnocxCtrl::EncoderGetActiveMemory(int16_t encoder) {
  return engine::EncoderGetActiveMemory(Block(), encoder);
}

// The calibration is in counts per unit and units_ tells which unit that is, so the conversion
// gets both beside the unit wanted. Both are the cached members: a change in the store shows here
// only once they are reloaded.
double CQuarnocxCtrl::EncoderGetABSmms(int16_t encoder) {
  return engine::EncoderGetLength(Block(), encoder, EncoderCount::Abs, LengthUnit::Millimetres, encoderCal_, units_);
}

double CQuarnocxCtrl::EncoderGetINCmms(int16_t encoder) {
  return engine::EncoderGetLength(Block(), encoder, EncoderCount::Inc, LengthUnit::Millimetres, encoderCal_, units_);
}

// Differs from the millimetre reading only in the unit asked for; units_ does not choose the unit
// of the result.
double CQuarnocxCtrl::EncoderGetABSinches(int16_t encoder) {
  return engine::EncoderGetLength(Block(), encoder, EncoderCount::Abs, LengthUnit::Inches, encoderCal_, units_);
}

double CQuarnocxCtrl::EncoderGetINCinches(int16_t encoder) {
  return engine::EncoderGetLength(Block(), encoder, EncoderCount::Inc, LengthUnit::Inches, encoderCal_, units_);
}

}  // namespace quarn::control
