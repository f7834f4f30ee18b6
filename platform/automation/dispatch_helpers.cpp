/*
 * Resolves names and ids against a descriptor table and converts arguments to their declared types
 * ahead of a call. InvokeFrom passes its type-erased body on to the InvokeWith template, which
 * goes through PrepareInvoke only when there are arguments. Nothing is kept between calls.
 */
#include "platform/automation/dispatch_helpers.h"

#include <vector>

namespace quarn::automation {

HRESULT GetIDsOfNamesFrom(const InterfaceInfo& table, std::span<const std::string> names, std::span<DISPID> ids) {
  if (ids.size() < names.size()) return E_INVALIDARG;
  HRESULT hr = S_OK;
  // An unknown name does not end the loop, so the ids of the names after it are still filled in.
  for (size_t i = 0; i < names.size(); ++i) {
    const MethodInfo* m = table.FindByName(names[i]);
    ids[i] = m ? m->id : DISPID_UNKNOWN;
    if (!m) hr = DISP_E_UNKNOWNNAME;
  }
  return hr;
}

HRESULT PrepareInvoke(const InterfaceInfo& table, DISPID id, const DispParams& params, std::vector<Variant>& args,
                      uint32_t* argErr, const MethodInfo** method) {
  *method = table.Find(id);
  if (!*method) return DISP_E_MEMBERNOTFOUND;
  if (params.args.size() != (*method)->params.size()) return DISP_E_BADPARAMCOUNT;

  // Converted values go into args and params stays unchanged; if the third argument fails, *argErr
  // is 2 and later ones are not tried.
  args.resize(params.args.size());
  for (size_t i = 0; i < args.size(); ++i) {
    const Variant& given = params.args[i];
    const uint16_t declared = (*method)->params[i].type;
    // A by-reference string stays one, so the callee sees the caller's storage.
    const bool passRef = declared == VT_BSTR && given.Type() == (VT_BYREF | VT_BSTR) && given.StrRefPtr() != nullptr;
    HRESULT hr = S_OK;
    if (passRef)
      args[i] = given;
    else
      hr = given.ChangeType(declared, args[i]);
    if (Failed(hr)) {
      if (argErr) *argErr = uint32_t(i);
      return hr;
    }
  }
  return S_OK;
}

HRESULT InvokeFrom(const InterfaceInfo& table, DISPID id, DispParams& params, Variant* result, uint32_t* argErr,
                   const DispatchBody& call) {
  // Calling an empty std::function throws, which InvokeWith would report as DISP_E_EXCEPTION, so
  // this case is answered before it.
  if (!call) {
    // The same checks first, so an empty body fails as late as it did.
    const MethodInfo* method = table.Find(id);
    if (!method) return DISP_E_MEMBERNOTFOUND;
    if (params.args.size() != method->params.size()) return DISP_E_BADPARAMCOUNT;
    return E_UNEXPECTED;
  }
  return InvokeWith(table, id, params, result, argErr,
                    [&call](const MethodInfo& m, std::span<Variant> args, Variant& r) { return call(m, args, r); });
}

}  // namespace quarn::automation
