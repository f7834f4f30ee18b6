// Widget placement and layout files.
#include "control/quarnocx_ctrl.h"

namespace quarn::control {

bool CQuarnocxCtrl::SaveLayout() { return false; }

bool CQuarnocxCtrl::DeleteLayout() { return false; }

bool CQuarnocxCtrl::AddEmergency(int16_t, int16_t, int16_t, int16_t) { return false; }

bool CQuarnocxCtrl::AddDRO(int16_t, int16_t, int16_t, int16_t) { return false; }

bool CQuarnocxCtrl::LoadLayout(const automation::BSTR&) { return false; }

}  // namespace quarn::control
