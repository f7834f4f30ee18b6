/*
 * Holds one counted reference per non-null pointer: copies add a reference, moves transfer it, and
 * destruction or reassignment releases it.
 */
#pragma once
// Owning reference to a component-model interface.
#include <utility>

#include "platform/automation/interfaces.h"

namespace quarn::automation {

template <class T>
class ComPtr {
 public:
  ComPtr() = default;
  ComPtr(std::nullptr_t) {}
  explicit ComPtr(T* p, bool addRef = true) : p_(p) {
    if (p_ && addRef) p_->AddRef();
  }
  ComPtr(const ComPtr& o) : ComPtr(o.p_) {}
  ComPtr(ComPtr&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  // Taking the argument by value lets one operator serve copy and move; the old pointer leaves in
  // `o` and is released when that dies.
  ComPtr& operator=(ComPtr o) noexcept {
    std::swap(p_, o.p_);
    return *this;
  }
  ~ComPtr() { Reset(); }

  void Reset() {
    // The member is cleared before Release, so code re-entered from the object's destructor finds
    // this pointer already empty.
    if (auto* p = std::exchange(p_, nullptr)) p->Release();
  }
  // For out-parameters: releases what is held and hands out the slot.
  void** Out() {
    Reset();
    return reinterpret_cast<void**>(&p_);
  }
  T* Get() const { return p_; }
  T* operator->() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }

  template <class U>
  ComPtr<U> As() const {
    ComPtr<U> out;
    if (p_) p_->QueryInterface(U::kIID, out.Out());
    return out;
  }

 private:
  T* p_ = nullptr;
};

}  // namespace quarn::automation
