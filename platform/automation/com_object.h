#pragma once
// A small base for objects that implement interfaces of interfaces.h.
//
//   class Gadget final : public ComObject<IDispatch, IOleObject> { ... };
//   ComPtr<Gadget> g = MakeComObject<Gadget>(args...);
//
// ComObject<I...> gives the object one reference count and answers
// QueryInterface for IUnknown, for every listed interface and for the
// interfaces those derive from (as InterfaceParent names them), AddRef'ing
// what it hands out. The object starts with one reference, owned by whoever
// created it, and deletes itself when the last is released. Add another
// interface by overriding QueryExtra. Not thread-safe (apartment model).
//
// Module counting (for DllCanUnloadNow) is the module's own business: count
// objects in the derived class's constructor and destructor. This header
// keeps no state of its own, so each module that includes it stays apart.
#include <cstdint>
#include <type_traits>
#include <utility>

#include "platform/automation/com_ptr.h"
#include "platform/automation/interfaces.h"

namespace quarn::automation {

// The interface an interface derives from, for QueryInterface. IUnknown is
// the default; specialise for deeper chains.
template <class I>
struct InterfaceParent {
  using type = IUnknown;
};
template <>
struct InterfaceParent<IOleInPlaceSite> {
  using type = IOleWindow;
};

// p as the interface iid names, when I is or derives from it; else null.
template <class I>
void* CastToInterface(I* p, const IID& iid) {
  if (I::kIID == iid) return p;
  if constexpr (std::is_same_v<I, IUnknown>) {
    return nullptr;
  } else {
    using Parent = typename InterfaceParent<I>::type;
    return CastToInterface<Parent>(static_cast<Parent*>(p), iid);
  }
}

template <class First, class... Rest>
class ComObject : public First, public Rest... {
 public:
  ComObject() = default;
  ComObject(const ComObject&) = delete;
  ComObject& operator=(const ComObject&) = delete;

  HRESULT QueryInterface(const IID& iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (iid == IUnknown::kIID) {
      *out = Unknown();
    } else if (!Find<First, Rest...>(iid, out)) {
      *out = QueryExtra(iid);
    }
    if (!*out) return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  uint32_t AddRef() override { return ++refs_; }
  uint32_t Release() override {
    uint32_t left = --refs_;
    if (left == 0) delete this;
    return left;
  }

  // The object's identity: the IUnknown of its first interface.
  IUnknown* Unknown() { return static_cast<First*>(this); }
  uint32_t RefCount() const { return refs_; }

 protected:
  virtual ~ComObject() = default;
  // Further interfaces: return the pointer (not AddRef'ed) or null.
  virtual void* QueryExtra(const IID&) { return nullptr; }

 private:
  template <class I, class... More>
  bool Find(const IID& iid, void** out) {
    if (void* p = CastToInterface<I>(static_cast<I*>(this), iid)) {
      *out = p;
      return true;
    }
    if constexpr (sizeof...(More) > 0) return Find<More...>(iid, out);
    return false;
  }

  uint32_t refs_ = 1;
};

// Creates an object with its first reference held by the returned pointer.
template <class T, class... Args>
ComPtr<T> MakeComObject(Args&&... args) {
  return ComPtr<T>(new T(std::forward<Args>(args)...), /*addRef=*/false);
}

}  // namespace quarn::automation
