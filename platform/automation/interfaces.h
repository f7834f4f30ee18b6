#pragma once
// The interfaces of our small component model. Every interface derives from
// IUnknown and names its identity as kIID. Objects are reference counted;
// QueryInterface AddRefs what it hands out.
//
// Threading: everything is called on the host's user-interface thread
// (apartment model); nothing here is thread-safe.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/automation/guid.h"
#include "platform/automation/hresult.h"
#include "platform/automation/variant.h"

class QWidget;
class QPainter;
class QRect;

namespace quarn::automation {

struct InterfaceInfo;

struct IUnknown {
  static constexpr IID kIID = MakeGuid("{00000000-0000-0000-C000-000000000046}");
  virtual HRESULT QueryInterface(const IID& iid, void** out) = 0;
  virtual uint32_t AddRef() = 0;
  virtual uint32_t Release() = 0;

 protected:
  ~IUnknown() = default;
};

using DISPID = int32_t;
inline constexpr DISPID DISPID_UNKNOWN = -1;
inline constexpr DISPID DISPID_ABOUTBOX = -552;

enum InvokeFlags : uint16_t {
  DISPATCH_METHOD = 1,
  DISPATCH_PROPERTYGET = 2,
  DISPATCH_PROPERTYPUT = 4,
};

// Arguments in natural order: args[0] is the first parameter. By-reference
// strings (VT_BYREF | VT_BSTR) point at caller-owned storage.
struct DispParams {
  std::vector<Variant> args;
};

struct IDispatch : IUnknown {
  static constexpr IID kIID = MakeGuid("{00020400-0000-0000-C000-000000000046}");
  // The type-library description of this interface (never null for our
  // objects); hosts list methods and convert arguments from it.
  virtual const InterfaceInfo* GetTypeInfo() = 0;
  // Names compare case-insensitively. Unknown names give DISPID_UNKNOWN and
  // the call returns DISP_E_UNKNOWNNAME.
  virtual HRESULT GetIDsOfNames(std::span<const std::string> names, std::span<DISPID> ids) = 0;
  // Unknown id: DISP_E_MEMBERNOTFOUND. Wrong count: DISP_E_BADPARAMCOUNT.
  // An argument that does not coerce: DISP_E_TYPEMISMATCH (or
  // DISP_E_OVERFLOW), with its index in *argErr when argErr is given.
  // result may be null when the caller does not want it.
  virtual HRESULT Invoke(DISPID id, uint16_t flags, DispParams& params, Variant* result, uint32_t* argErr) = 0;
};

struct IClassFactory : IUnknown {
  static constexpr IID kIID = MakeGuid("{00000001-0000-0000-C000-000000000046}");
  virtual HRESULT CreateInstance(IUnknown* outer, const IID& iid, void** out) = 0;
  virtual HRESULT LockServer(bool lock) = 0;
};

struct IPersist : IUnknown {
  static constexpr IID kIID = MakeGuid("{0000010C-0000-0000-C000-000000000046}");
  virtual HRESULT GetClassID(CLSID* out) = 0;
};

// The container's side of an embedded object.
struct IOleClientSite : IUnknown {
  static constexpr IID kIID = MakeGuid("{00000118-0000-0000-C000-000000000046}");
  virtual HRESULT ShowObject() = 0;
};

// Anything that has a window: for a site, the window the object lives on.
struct IOleWindow : IUnknown {
  static constexpr IID kIID = MakeGuid("{00000114-0000-0000-C000-000000000046}");
  virtual HRESULT GetWindow(QWidget** out) = 0;
};

struct IOleInPlaceSite : IOleWindow {
  static constexpr IID kIID = MakeGuid("{00000119-0000-0000-C000-000000000046}");
  virtual HRESULT CanInPlaceActivate() = 0;  // S_OK or S_FALSE
  virtual HRESULT OnInPlaceActivate() = 0;
  virtual HRESULT OnInPlaceDeactivate() = 0;
  // True while the container runs the object (user mode); false in design
  // mode, when the container draws the object's placeholder.
  virtual bool UserMode() = 0;
};

inline constexpr int32_t OLEIVERB_PRIMARY = 0;
inline constexpr int32_t OLEIVERB_SHOW = -1;
inline constexpr int32_t OLEIVERB_OPEN = -2;
inline constexpr int32_t OLEIVERB_HIDE = -3;
inline constexpr int32_t OLEIVERB_UIACTIVATE = -4;
inline constexpr int32_t OLEIVERB_INPLACEACTIVATE = -5;
inline constexpr int32_t OLEIVERB_PROPERTIES = -7;

struct OleVerb {
  int32_t id;
  std::string name;
};

// The embedding protocol, reduced to what our hosts use.
struct IOleObject : IUnknown {
  static constexpr IID kIID = MakeGuid("{00000112-0000-0000-C000-000000000046}");
  virtual HRESULT SetClientSite(IOleClientSite* site) = 0;
  virtual HRESULT GetClientSite(IOleClientSite** out) = 0;
  // parent and bounds may be null for verbs that need no window.
  virtual HRESULT DoVerb(int32_t verb, IOleClientSite* site, QWidget* parent, const QRect* bounds) = 0;
  virtual HRESULT EnumVerbs(std::vector<OleVerb>* out) = 0;
  virtual HRESULT GetUserType(std::string* out) = 0;
  virtual HRESULT GetMiscStatus(uint32_t* out) = 0;
  // Leaves the site: widgets placed on the host go, nothing is refreshed after.
  virtual HRESULT Close() = 0;
};

// Drawing of an object that is not active: the design-time placeholder.
struct IViewObject : IUnknown {
  static constexpr IID kIID = MakeGuid("{0000010D-0000-0000-C000-000000000046}");
  virtual HRESULT Draw(QPainter* painter, const QRect& bounds) = 0;
};

struct ISpecifyPropertyPages : IUnknown {
  static constexpr IID kIID = MakeGuid("{B196B28B-BAB4-101A-B69C-00AA00341D07}");
  virtual HRESULT GetPages(std::vector<CLSID>* out) = 0;
};

// Misc status bits.
inline constexpr uint32_t OLEMISC_RECOMPOSEONRESIZE = 0x1;
inline constexpr uint32_t OLEMISC_CANTLINKINSIDE = 0x10;
inline constexpr uint32_t OLEMISC_INSIDEOUT = 0x80;
inline constexpr uint32_t OLEMISC_SETCLIENTSITEFIRST = 0x20000;
inline constexpr uint32_t OLEMISC_INVISIBLEATRUNTIME = 0x400;

// Exported by every server module, with C linkage.
using DllGetClassObjectFn = HRESULT (*)(const CLSID& clsid, const IID& iid, void** out);
using DllCanUnloadNowFn = HRESULT (*)();
using DllRegisterServerFn = HRESULT (*)();
using DllUnregisterServerFn = HRESULT (*)();

}  // namespace quarn::automation
