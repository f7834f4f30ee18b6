// Encoder presets, readings and conversions; units and calibration dialogs.
#include "control/quarnocx_ctrl.h"

namespace quarn::control {

void CQuarnocxCtrl::SetupUnits() {}

void CQuarnocxCtrl::CalibrateEncoders() {}

void CQuarnocxCtrl::AxisChangeColor(int16_t, int32_t) {}

void CQuarnocxCtrl::EncoderSetABSCount(int16_t, int32_t) {}

void CQuarnocxCtrl::EncoderSetINCCount(int16_t, int32_t) {}

void CQuarnocxCtrl::EncoderSetColor(int16_t, int32_t) {}

void CQuarnocxCtrl::EncoderZeroABS(int16_t) {}

void CQuarnocxCtrl::EncoderZeroINC(int16_t) {}

void CQuarnocxCtrl::EncoderSetMemory(int16_t, int16_t, int32_t) {}

void CQuarnocxCtrl::EncoderUseMemory(int16_t, int16_t) {}

int32_t CQuarnocxCtrl::EncoderGetABS(int16_t) { return 0; }

int32_t CQuarnocxCtrl::EncoderGetINC(int16_t) { return 0; }

int16_t CQuarnocxCtrl::EncoderGetActiveMemory(int16_t) { return 0; }

double CQuarnocxCtrl::EncoderGetABSmms(int16_t) { return 0.0; }

double CQuarnocxCtrl::EncoderGetINCmms(int16_t) { return 0.0; }

double CQuarnocxCtrl::EncoderGetABSinches(int16_t) { return 0.0; }

double CQuarnocxCtrl::EncoderGetINCinches(int16_t) { return 0.0; }

}  // namespace quarn::control
