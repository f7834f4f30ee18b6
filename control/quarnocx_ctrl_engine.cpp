// Engine lifecycle: open the driver, load the configuration, start and stop.
#include "control/quarnocx_ctrl.h"

namespace quarn::control {

bool CQuarnocxCtrl::InitEngine() { return false; }

void CQuarnocxCtrl::ConfigEngine() {}

bool CQuarnocxCtrl::StartEngine() { return false; }

bool CQuarnocxCtrl::StopEngine() { return false; }

void CQuarnocxCtrl::StartTimeFill() {}

}  // namespace quarn::control
