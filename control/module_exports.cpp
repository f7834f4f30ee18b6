// The four entry points of the Quarnocx.so server module. Everything else in
// the module is hidden.
#include "control/class_factory.h"
#include "control/quarnocx_module.h"
#include "control/registration.h"

#define QUARNOCX_EXPORT extern "C" __attribute__((visibility("default")))

namespace {
using quarn::automation::CLSID;
using quarn::automation::HRESULT;
using quarn::automation::IID;
using quarn::control::QuarnocxModule;

// The module object starts with the library, while the path it was loaded
// by still means what it meant to the loader.
[[maybe_unused]] QuarnocxModule& loaded = QuarnocxModule::Instance();
}  // namespace

QUARNOCX_EXPORT HRESULT DllRegisterServer() {
  return quarn::control::RegisterServer(QuarnocxModule::Instance().ModulePath());
}

QUARNOCX_EXPORT HRESULT DllUnregisterServer() { return quarn::control::UnregisterServer(); }

QUARNOCX_EXPORT HRESULT DllGetClassObject(const CLSID& clsid, const IID& iid, void** out) {
  return quarn::control::GetClassObject(clsid, iid, out);
}

QUARNOCX_EXPORT HRESULT DllCanUnloadNow() { return quarn::control::CanUnloadNow(); }
