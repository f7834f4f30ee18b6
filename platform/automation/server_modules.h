#pragma once
// The process's table of loaded server modules, used by the class registry.
//
// A module is loaded once per process (keyed by its real path) with
// RTLD_NODELETE: "unloading" one drops it from the table and closes our
// handle, but its code stays mapped until the process exits. Server modules
// register Qt metatypes and resources and may leave QObjects, timers or
// static state behind; unmapping their code under those would crash the
// host later, far from the cause. A module that is asked for again after
// being dropped is simply found again, with its static state intact.
#include <string>

#include "platform/automation/class_registry.h"
#include "platform/automation/interfaces.h"

namespace quarn::automation {

struct ServerModule {
  std::string path;  // as loaded (absolute)
  DllGetClassObjectFn getClassObject = nullptr;
  DllCanUnloadNowFn canUnloadNow = nullptr;
  DllRegisterServerFn registerServer = nullptr;
  DllUnregisterServerFn unregisterServer = nullptr;
};

// CO_E_DLLNOTFOUND when the file is missing or cannot be loaded (with the
// reason in LastModuleError(), class_registry.h). A relative path is taken
// from the current directory, never searched for. Entry points that are absent stay null.
HRESULT LoadServerModule(const std::string& path, ServerModule* out);

// Asks each loaded module's DllCanUnloadNow and drops those that answer
// S_OK; returns how many were dropped.
int FreeUnusedServerModules();

}  // namespace quarn::automation
