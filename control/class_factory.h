#pragma once
// The library's two class factories, static objects that live as long as
// the module: one makes the control, one its property page. Neither is a
// multiple-instance factory (each host process gets its objects from the
// one factory of the loaded module).
#include "platform/automation/interfaces.h"

namespace quarn::control {

class ClassFactory final : public automation::IClassFactory {
 public:
  using HRESULT = automation::HRESULT;
  using CreateFn = HRESULT (*)(const automation::IID& iid, void** out);

  constexpr ClassFactory(const automation::CLSID& clsid, CreateFn create) : clsid_(clsid), create_(create) {}

  // Static object: references do not decide its life.
  HRESULT QueryInterface(const automation::IID& iid, void** out) override;
  uint32_t AddRef() override { return 2; }
  uint32_t Release() override { return 1; }

  // CLASS_E_NOAGGREGATION with an outer object; E_OUTOFMEMORY when the
  // object cannot be made; else what the object's QueryInterface answers.
  HRESULT CreateInstance(automation::IUnknown* outer, const automation::IID& iid, void** out) override;
  HRESULT LockServer(bool lock) override;

  const automation::CLSID& Clsid() const { return clsid_; }

 private:
  automation::CLSID clsid_;
  CreateFn create_;
};

ClassFactory& ControlFactory();
ClassFactory& PropPageFactory();

// What DllGetClassObject and DllCanUnloadNow answer.
automation::HRESULT GetClassObject(const automation::CLSID& clsid, const automation::IID& iid, void** out);
automation::HRESULT CanUnloadNow();

}  // namespace quarn::control
