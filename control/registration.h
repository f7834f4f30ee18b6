#pragma once
// Self-registration: the type library first, then the control class and the
// property page class, all pointing at the module file `modulePath`.
// Failures are reported by result only.
#include <string>

#include "platform/automation/class_registry.h"

namespace quarn::control {

automation::ClassEntry ControlClassEntry(const std::string& modulePath);
automation::ClassEntry PropPageClassEntry(const std::string& modulePath);

// S_OK; SELFREG_E_TYPELIB when the type library cannot be registered (then
// nothing else is tried); SELFREG_E_CLASS when a class cannot be.
automation::HRESULT RegisterServer(const std::string& modulePath);
// Type library (1.0, neutral locale), then both classes; same results.
automation::HRESULT UnregisterServer();

}  // namespace quarn::control
