// The Machine I/O dialog.
#include "control/module_settings.h"
#include "control/quarnocx_ctrl.h"
#include "platform/ui/prompt.h"
#include "settings/dialogs/machine_io_dlg.h"

namespace quarn::control {

void CQuarnocxCtrl::TestMachineIO() {
  settings::MachineIoDlg dialog(ModuleSettings());
  dialog.SetEngineBlock(engineBlock_.data());
  dialog.SetEngineRunning(engineStarted_);
  dialog.SetJogGate(&jogs_);
  ui::RunModal(dialog);  // it puts back what it changed and ends its move as it closes
}

}  // namespace quarn::control
