/*
 * Builds the settings store on first use, under the names QuarnocxModule gives.
 */
#include "control/module_settings.h"

#include "control/quarnocx_module.h"

namespace quarn::control {

settings::SettingsStore& ModuleSettings() {
  static settings::SettingsStore store(QuarnocxModule::Instance().Company(), QuarnocxModule::Instance().Application());
  return store;
}

}  // namespace quarn::control
