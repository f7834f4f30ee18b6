// Motor tuning.
#include "control/quarnocx_ctrl.h"

namespace quarn::control {

void CQuarnocxCtrl::SetupMotor() {}

}  // namespace quarn::control
