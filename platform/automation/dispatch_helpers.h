#pragma once
// IDispatch plumbing over a descriptor: a server describes its dispatch
// table as an InterfaceInfo and gets name lookup, argument-count checks and
// argument coercion from here.
#include <functional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "platform/automation/hresult.h"
#include "platform/automation/interfaces.h"
#include "platform/automation/typelib.h"
#include "platform/automation/variant.h"

namespace quarn::automation {

// Each name is looked up as a method, case-insensitively (there are no named
// arguments); unknown ones get DISPID_UNKNOWN and the call returns
// DISP_E_UNKNOWNNAME. E_INVALIDARG when ids is shorter than names.
HRESULT GetIDsOfNamesFrom(const InterfaceInfo& table, std::span<const std::string> names, std::span<DISPID> ids);

// Finds the method (DISP_E_MEMBERNOTFOUND), checks the count
// (DISP_E_BADPARAMCOUNT), coerces each argument to its declared type
// (DISP_E_TYPEMISMATCH / DISP_E_OVERFLOW with *argErr = index); a declared
// string parameter accepts a by-reference string and is passed on as given.
// Then calls `call` with the coerced arguments; `call` sets *result when the
// method has one (result is never null inside `call`). The result is copied
// out only when the caller asked for it, and only on success. The
// argument index in *argErr counts in natural order (0 is the first
// parameter). A by-reference string with a null pointer is a type mismatch.
// An exception thrown by `call` ends as DISP_E_EXCEPTION; an empty `call`
// gives E_UNEXPECTED.
using DispatchBody = std::function<HRESULT(const MethodInfo& method, std::span<Variant> args, Variant& result)>;
HRESULT InvokeFrom(const InterfaceInfo& table, DISPID id, DispParams& params, Variant* result, uint32_t* argErr,
                   const DispatchBody& call);

// The part of InvokeFrom before the call: the method found, the count
// checked and the arguments coerced into `args`. S_OK with *method set, or
// what InvokeFrom returns for the failure.
HRESULT PrepareInvoke(const InterfaceInfo& table, DISPID id, const DispParams& params, std::vector<Variant>& args,
                      uint32_t* argErr, const MethodInfo** method);

// InvokeFrom for a body known where it is called, which it calls directly:
// no std::function and no frame of this library between a host and the
// method it invokes. A method that waits in the kernel (a driver request)
// returns through every frame above it after the wait, each a return the
// processor mispredicts once another task has run.
template <class Body>
HRESULT InvokeWith(const InterfaceInfo& table, DISPID id, DispParams& params, Variant* result, uint32_t* argErr,
                   Body&& call) {
  const MethodInfo* method = nullptr;
  std::vector<Variant> args;
  if (params.args.empty()) {
    // Nothing to coerce: the checks of PrepareInvoke, here.
    method = table.Find(id);
    if (!method) return DISP_E_MEMBERNOTFOUND;
    if (!method->params.empty()) return DISP_E_BADPARAMCOUNT;
  } else if (const HRESULT hr = PrepareInvoke(table, id, params, args, argErr, &method); Failed(hr)) {
    return hr;
  }
  Variant value;
  HRESULT hr;
  try {
    hr = call(*method, std::span<Variant>(args), value);
  } catch (...) {
    // Nothing may unwind across the component boundary.
    return DISP_E_EXCEPTION;
  }
  if (Succeeded(hr) && result) *result = std::move(value);
  return hr;
}

}  // namespace quarn::automation
