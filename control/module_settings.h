#pragma once
// The machine settings of this module: company "Quarn", application the
// module's own file name, section "Preferences". One store for the whole
// module; it caches nothing, so every read still goes to the file.
#include "settings/settings_store.h"

namespace quarn::control {

settings::SettingsStore& ModuleSettings();

}  // namespace quarn::control
