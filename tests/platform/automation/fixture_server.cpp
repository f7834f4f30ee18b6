// A tiny in-process server for the automation tests: one class with a
// dispatch interface, the embedding protocol and a placeholder drawing,
// and the four module entry points.
#include <dlfcn.h>

#include <QLabel>
#include <QPainter>
#include <QPointer>

#include "platform/automation/class_registry.h"
#include "platform/automation/com_object.h"
#include "platform/automation/dispatch_helpers.h"
#include "tests/platform/automation/fixture_ids.h"

using namespace quarn::automation;

namespace {

// Raised by the Fixture constructor and lowered by its destructor. Together with serverLocks it
// decides whether DllCanUnloadNow agrees to an unload.
int liveObjects = 0;
int serverLocks = 0;

constexpr ParamInfo kAddParams[] = {{"a", VT_I2}, {"b", VT_I2}};
constexpr ParamInfo kTextParams[] = {{"Text", VT_BSTR}};
// InvokeFrom checks calls against these rows before Call runs, which is why Call can index its
// arguments without looking at the count. A new method needs a row here and a case in Call.
constexpr MethodInfo kMethods[] = {
    {fixture::kAdd, "Add", kAddParams, VT_I4, "a + b"},
    {fixture::kUpper, "Upper", kTextParams, VT_BSTR, "Text in capitals"},
    {fixture::kLiveObjects, "LiveObjects", {}, VT_I4, "objects of this module alive"},
    {fixture::kUserMode, "UserMode", {}, VT_BOOL, "the container's user mode"},
    {fixture::kSiteWindow, "SiteWindow", {}, VT_BSTR, "the site window's object name"},
};
constexpr InterfaceInfo kDispatch{fixture::kIid, "_DFixture", "Dispatch interface for the fixture", kMethods};
constexpr CoClassInfo kCoClass{fixture::kClsid, "Fixture", "Automation test fixture", &kDispatch, nullptr};
constexpr const InterfaceInfo* kInterfaces[] = {&kDispatch};
constexpr const CoClassInfo* kCoClasses[] = {&kCoClass};
constexpr TypeLibInfo kLib{fixture::kLibId,           "FIXTURELib", 1,           0,         0,
                           "Automation test fixture", "",           kInterfaces, kCoClasses};

// An embeddable object whose behaviour depends on its site. The container sets the site first,
// then activates in place, which puts a label on the site's window; UserMode and SiteWindow ask
// the same site again at each call, so they follow its current state.
class Fixture final : public ComObject<IDispatch, IOleObject, IViewObject> {
 public:
  Fixture() { ++liveObjects; }

  const InterfaceInfo* GetTypeInfo() override { return &kDispatch; }
  HRESULT GetIDsOfNames(std::span<const std::string> names, std::span<DISPID> ids) override {
    return GetIDsOfNamesFrom(kDispatch, names, ids);
  }
  HRESULT Invoke(DISPID id, uint16_t, DispParams& params, Variant* result, uint32_t* argErr) override {
    return InvokeFrom(
        kDispatch, id, params, result, argErr,
        [this](const MethodInfo& m, std::span<Variant> args, Variant& out) { return Call(m, args, out); });
  }

  HRESULT SetClientSite(IOleClientSite* site) override {
    site_ = ComPtr<IOleClientSite>(site);
    return S_OK;
  }
  // The caller gets a reference of its own and must release it. With no site set, the result is
  // null and still S_OK.
  HRESULT GetClientSite(IOleClientSite** out) override {
    if (!out) return E_POINTER;
    *out = site_.Get();
    if (*out) (*out)->AddRef();
    return S_OK;
  }
  // Needs a site that supplies a window, otherwise it returns E_FAIL. Activating twice keeps the
  // first label, because widget_ is still set.
  HRESULT DoVerb(int32_t verb, IOleClientSite*, QWidget*, const QRect*) override {
    if (verb != OLEIVERB_INPLACEACTIVATE) return E_NOTIMPL;
    QWidget* host = SiteWindow();
    if (!host) return E_FAIL;
    if (!widget_) {
      widget_ = new QLabel("fixture", host);
      widget_->setObjectName(fixture::kWidgetName);
      widget_->show();
    }
    return S_OK;
  }
  HRESULT EnumVerbs(std::vector<OleVerb>* out) override {
    *out = {{OLEIVERB_PRIMARY, "&Edit"}};
    return S_OK;
  }
  HRESULT GetUserType(std::string* out) override {
    *out = "Fixture";
    return S_OK;
  }
  HRESULT GetMiscStatus(uint32_t* out) override {
    *out = OLEMISC_SETCLIENTSITEFIRST | OLEMISC_INVISIBLEATRUNTIME;
    return S_OK;
  }
  // The QPointer clears itself when the label dies, whether here or with its parent window. A
  // second Close, or the destructor afterwards, then deletes null, which does nothing.
  HRESULT Close() override {
    delete widget_.data();
    return S_OK;
  }

  HRESULT Draw(QPainter* painter, const QRect& bounds) override {
    painter->fillRect(bounds, Qt::red);
    return S_OK;
  }

 private:
  // Private, so that the object cannot be put on the stack or deleted directly and ends through
  // Release.
  ~Fixture() override {
    delete widget_.data();
    --liveObjects;
  }

  // Null both when no site is set and when the site does not offer the in-place interface, so
  // callers test one pointer for both cases.
  ComPtr<IOleInPlaceSite> InPlaceSite() const { return site_ ? site_.As<IOleInPlaceSite>() : nullptr; }

  QWidget* SiteWindow() const {
    QWidget* w = nullptr;
    // If there is no in-place site, w keeps its null start value, which DoVerb turns into a
    // failure and the SiteWindow method into an empty string.
    if (auto s = InPlaceSite()) s->GetWindow(&w);
    return w;
  }

  HRESULT Call(const MethodInfo& m, std::span<Variant> args, Variant& out) {
    switch (m.id) {
      // The shorts are added as int, so 32767 + 32767 gives 65534 and does not wrap.
      case fixture::kAdd: out = Variant::I4(args[0].AsI2() + args[1].AsI2()); return S_OK;
      case fixture::kUpper: {
        // Works on a copy, so a plain string argument stays as it was; a by-reference one is
        // overwritten below. Letters outside a to z are kept.
        BSTR text = args[0].AsStr();
        for (char16_t& c : text)
          if (c >= 'a' && c <= 'z') c = char16_t(c - 'a' + 'A');
        if (BSTR* ref = args[0].StrRefPtr()) *ref = text;
        out = Variant::Str(text);
        return S_OK;
      }
      case fixture::kLiveObjects: out = Variant::I4(liveObjects); return S_OK;
      case fixture::kUserMode: {
        auto s = InPlaceSite();
        out = Variant::Bool(s && s->UserMode());
        return S_OK;
      }
      case fixture::kSiteWindow: {
        QWidget* w = SiteWindow();
        out = Variant::Str(w ? w->objectName().toStdString() : std::string());
        return S_OK;
      }
    }
    return DISP_E_MEMBERNOTFOUND;
  }

  ComPtr<IOleClientSite> site_;
  QPointer<QLabel> widget_;
};

// One static factory; it is not an object of the module and never deletes itself.
class Factory final : public IClassFactory {
 public:
  // Hands out the pointer without AddRef, since the counts of this static object are constants.
  HRESULT QueryInterface(const IID& iid, void** out) override {
    if (!out) return E_POINTER;
    *out = iid == IUnknown::kIID || iid == IClassFactory::kIID ? this : nullptr;
    return *out ? S_OK : E_NOINTERFACE;
  }
  uint32_t AddRef() override { return 2; }
  uint32_t Release() override { return 1; }
  // The query takes the caller's reference, and the local pointer drops its own on return. If the
  // interface is refused, that drop destroys the new object and liveObjects falls back.
  HRESULT CreateInstance(IUnknown* outer, const IID& iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    ComPtr<Fixture> object = MakeComObject<Fixture>();
    return object->QueryInterface(iid, out);
  }
  // Calls must come in pairs: one lock without its unlock keeps the module loaded.
  HRESULT LockServer(bool lock) override {
    serverLocks += lock ? 1 : -1;
    return S_OK;
  }
} factory;

std::string ModulePath() {
  Dl_info info{};
  // The address of a function in this module leads dladdr to the file it was loaded from. The path
  // is empty if the lookup fails.
  return ::dladdr(reinterpret_cast<void*>(&ModulePath), &info) && info.dli_fname ? info.dli_fname : "";
}

}  // namespace

#define EXPORT extern "C" __attribute__((visibility("default")))

EXPORT HRESULT DllGetClassObject(const CLSID& clsid, const IID& iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (clsid != fixture::kClsid) return CLASS_E_CLASSNOTAVAILABLE;
  return factory.QueryInterface(iid, out);
}

EXPORT HRESULT DllCanUnloadNow() { return liveObjects == 0 && serverLocks == 0 ? S_OK : S_FALSE; }

EXPORT HRESULT DllRegisterServer() {
  const std::string path = ModulePath();
  // The type library goes first, and a failure here leaves the class unregistered.
  if (Failed(RegisterTypeLibEntry(kLib, path))) return SELFREG_E_TYPELIB;
  ClassEntry e;
  e.clsid = fixture::kClsid;
  e.typeName = "Fixture";
  e.serverPath = path;
  e.progId = fixture::kProgId;
  e.threadingModel = "Apartment";
  e.control = true;
  // The same flags as GetMiscStatus returns; keep the two in step, so that the registry and the
  // live object agree.
  e.miscStatus = OLEMISC_SETCLIENTSITEFIRST | OLEMISC_INVISIBLEATRUNTIME;
  e.typeLib = fixture::kLibId;
  // Matches the 1 and 0 in kLib and in the call that unregisters the library; a version change has
  // to touch all three.
  e.typeLibVersion = "1.0";
  return Failed(RegisterClassEntry(e)) ? SELFREG_E_CLASS : S_OK;
}

EXPORT HRESULT DllUnregisterServer() {
  if (Failed(UnregisterTypeLibEntry(fixture::kLibId, 1, 0, 0))) return SELFREG_E_TYPELIB;
  return Failed(UnregisterClassEntry(fixture::kClsid)) ? SELFREG_E_CLASS : S_OK;
}
