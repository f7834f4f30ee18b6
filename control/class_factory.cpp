/*
 * Turns a class id into an object in two steps: GetClassObject finds the static factory for the
 * id, and its CreateInstance runs the creation function the factory was built with. That function
 * makes the object, asks it for the wanted interface and drops its own reference. Lock counts go
 * to the shared module object, which also answers CanUnloadNow.
 */
#include "control/class_factory.h"

#include <new>

#include "control/quarnocx_ctrl.h"
#include "control/quarnocx_ids.h"
#include "control/quarnocx_module.h"
#include "control/quarnocx_prop_page.h"

namespace quarn::control {

using namespace automation;

namespace {

HRESULT CreateControl(const IID& iid, void** out) {
  CQuarnocxCtrl* ctrl = nullptr;
  try {
    // The constructor allocates too, so a nothrow new alone would still let bad_alloc out.
    ctrl = new CQuarnocxCtrl;
  } catch (...) {
    return E_OUTOFMEMORY;
  }
  // Without its shared buffers the control could only corrupt memory.
  if (!ctrl->Valid()) {
    ctrl->Release();
    return E_OUTOFMEMORY;
  }
  const HRESULT result = ctrl->QueryInterface(iid, out);
  // A successful query took its own reference; after a failed one this release destroys the
  // control.
  ctrl->Release();
  return result;
}

HRESULT CreatePropPage(const IID& iid, void** out) {
  auto* page = new (std::nothrow) CQuarnocxPropPage;
  if (!page) return E_OUTOFMEMORY;
  const HRESULT result = page->QueryInterface(iid, out);
  page->Release();
  return result;
}

}  // namespace

HRESULT ClassFactory::QueryInterface(const IID& iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (iid != IUnknown::kIID && iid != IClassFactory::kIID) return E_NOINTERFACE;
  *out = static_cast<IClassFactory*>(this);
  return S_OK;
}

HRESULT ClassFactory::CreateInstance(IUnknown* outer, const IID& iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (outer) return CLASS_E_NOAGGREGATION;
  return create_(iid, out);
}

HRESULT ClassFactory::LockServer(bool lock) {
  // An unlock at count zero is ignored yet still answers S_OK.
  if (lock)
    QuarnocxModule::Instance().Lock();
  else if (QuarnocxModule::Instance().Locks() > 0)
    QuarnocxModule::Instance().Unlock();
  return S_OK;
}

ClassFactory& ControlFactory() {
  static ClassFactory factory(kClsidQuarnocx, &CreateControl);
  return factory;
}

ClassFactory& PropPageFactory() {
  static ClassFactory factory(kClsidPropPage, &CreatePropPage);
  return factory;
}

HRESULT GetClassObject(const CLSID& clsid, const IID& iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  for (ClassFactory* factory : {&ControlFactory(), &PropPageFactory()})
    if (factory->Clsid() == clsid) return factory->QueryInterface(iid, out);
  return CLASS_E_CLASSNOTAVAILABLE;
}

// S_FALSE is a success code too, so callers must compare with S_OK.
HRESULT CanUnloadNow() { return QuarnocxModule::Instance().CanUnload() ? S_OK : S_FALSE; }

}  // namespace quarn::control
