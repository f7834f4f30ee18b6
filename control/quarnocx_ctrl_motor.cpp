// Motor tuning.
#include "control/quarnocx_ctrl.h"

#include "control/module_settings.h"
#include "platform/ui/prompt.h"
#include "settings/dialogs/motor_setup_dlg.h"

namespace quarn::control {

void CQuarnocxCtrl::SetupMotor() {
  {
    settings::MotorSetupDlg dialog(ModuleSettings());
    dialog.SetClock(cpuClock_);
    dialog.SetEngineBlock(engineBlock_.data());
    dialog.SetJogGate(&jogs_);
    ui::RunModal(dialog);  // how it closed does not matter: it wrote what it wrote
  }
  // The steps per unit may have changed, and with the motor settings the
  // jog pads' speeds.
  ReselectDroSources();
  RefreshJogSpeeds();
}

}  // namespace quarn::control
