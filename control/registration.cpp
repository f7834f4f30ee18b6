/*
 * Describes the control and its property page as class entries, and writes or removes them
 * together with the type library. Each step runs only if the one before it succeeded, and nothing
 * is rolled back, so a failure leaves the effects of the earlier steps in place.
 */
#include "control/registration.h"

#include "control/control_hooks.h"
#include "control/quarnocx_ids.h"
#include "control/quarnocx_typelib.h"
#include "control/resources.h"

namespace quarn::control {

using namespace automation;

ClassEntry ControlClassEntry(const std::string& modulePath) {
  ClassEntry e;
  e.clsid = kClsidQuarnocx;
  e.typeName = std::string(LoadResString(IDS_QUARNOCX));
  e.serverPath = modulePath;
  e.progId = std::string(kProgIdCtrl);
  e.threadingModel = "Apartment";
  e.control = true;
  e.insertable = true;
  e.miscStatus = kMiscStatus;
  e.toolboxBitmap = IDB_QUARNOCX;
  e.typeLib = kLibId;
  // Must agree with kLibVersionMajor and kLibVersionMinor, because the class entry refers to the
  // type library by id and version text.
  e.typeLibVersion = "1.0";
  return e;
}

ClassEntry PropPageClassEntry(const std::string& modulePath) {
  ClassEntry e;
  e.clsid = kClsidPropPage;
  e.typeName = std::string(LoadResString(IDS_QUARNOCX_PPG));
  e.serverPath = modulePath;
  // A page is found by its class id only; its ProgID names the factory, and
  // no ProgID entry is written for it.
  e.threadingModel = "Apartment";
  e.propertyPage = true;
  return e;
}

HRESULT RegisterServer(const std::string& modulePath) {
  if (Failed(RegisterTypeLibEntry(kQuarnocxLib, modulePath))) return SELFREG_E_TYPELIB;
  if (Failed(RegisterClassEntry(ControlClassEntry(modulePath)))) return SELFREG_E_CLASS;
  if (Failed(RegisterClassEntry(PropPageClassEntry(modulePath)))) return SELFREG_E_CLASS;
  return S_OK;
}

HRESULT UnregisterServer() {
  // Only the type library is looked up by version and locale; the classes below need just their
  // class ids.
  if (Failed(UnregisterTypeLibEntry(kLibId, kLibVersionMajor, kLibVersionMinor, kLangNeutral)))
    return SELFREG_E_TYPELIB;
  if (Failed(UnregisterClassEntry(kClsidQuarnocx))) return SELFREG_E_CLASS;
  if (Failed(UnregisterClassEntry(kClsidPropPage))) return SELFREG_E_CLASS;
  return S_OK;
}

}  // namespace quarn::control
