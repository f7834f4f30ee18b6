// Motor tuning.
#include "control/quarnocx_ctrl.h"

namespace quarn::control {

void CQuarnocxCtrl::SetupMotor() {
  // The motor settings may have changed: jog pads re-read their speeds.
  RefreshJogSpeeds();
}

}  // namespace quarn::control
