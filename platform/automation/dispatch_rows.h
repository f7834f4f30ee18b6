#pragma once
// A dispatch interface as one table of rows. A row names a method, gives its
// dispatch id and parameters, and calls the member function behind it; the
// interface's descriptors are made from the same rows. A row's parameter
// types are checked against its member function when it is compiled, so a
// table cannot declare one type and call with another, and adding a method
// is adding one row:
//
//   constexpr ParamInfo kRect[] = {{"x", VT_I2}, {"y", VT_I2}, ...};
//   constexpr std::array kRows{
//       Row<&Ctrl::InitEngine>(1, "InitEngine"),
//       Row<&Ctrl::AddDRO, kRect>(11, "AddDRO"),
//   };
//   constexpr auto kMethods = DispatchMethods(kRows);   // for InvokeFrom or InvokeWith
//   ... CallRow(kRows, *this, method, args, result) inside the DispatchBody.
//
// Parameters and results are short (int16_t), long (int32_t), double, bool
// and string (const BSTR&); a method without a result returns void.
#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <span>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

#include "platform/automation/hresult.h"
#include "platform/automation/typelib.h"
#include "platform/automation/variant.h"

namespace quarn::automation {

template <class Obj>
struct DispatchRow {
  MethodInfo method;        // as Invoke dispatches it
  uint16_t declaredResult;  // as the type library declares it
  HRESULT (*call)(Obj& obj, std::span<Variant> args, Variant& result);

  // The type library declares the method without a result, while Invoke
  // still returns the member function's value.
  constexpr DispatchRow DeclaredWithoutResult() const {
    DispatchRow row = *this;
    row.declaredResult = VT_EMPTY;
    return row;
  }
};

namespace dispatch_detail {

template <class T>
struct VarTypeOf;
template <>
struct VarTypeOf<void> : std::integral_constant<uint16_t, VT_EMPTY> {};
template <>
struct VarTypeOf<int16_t> : std::integral_constant<uint16_t, VT_I2> {};
template <>
struct VarTypeOf<int32_t> : std::integral_constant<uint16_t, VT_I4> {};
template <>
struct VarTypeOf<double> : std::integral_constant<uint16_t, VT_R8> {};
template <>
struct VarTypeOf<bool> : std::integral_constant<uint16_t, VT_BOOL> {};
template <>
struct VarTypeOf<BSTR> : std::integral_constant<uint16_t, VT_BSTR> {};

// The arguments reach the call already coerced to their declared types.
template <class T>
decltype(auto) From(const Variant& v) {
  if constexpr (std::is_same_v<T, int16_t>)
    return v.AsI2();
  else if constexpr (std::is_same_v<T, int32_t>)
    return v.AsI4();
  else if constexpr (std::is_same_v<T, double>)
    return v.AsR8();
  else if constexpr (std::is_same_v<T, bool>)
    return v.AsBool();
  else
    return v.AsStr();
}

inline Variant To(int16_t v) { return Variant::I2(v); }
inline Variant To(int32_t v) { return Variant::I4(v); }
inline Variant To(double v) { return Variant::R8(v); }
inline Variant To(bool v) { return Variant::Bool(v); }
inline Variant To(BSTR v) { return Variant::Str(std::move(v)); }

template <class F>
struct Member;
template <class C, class R, class... A>
struct Member<R (C::*)(A...)> {
  using Class = C;
  using Result = R;
  using Args = std::tuple<std::remove_cvref_t<A>...>;
};

template <auto F, std::size_t... I>
HRESULT Call(typename Member<decltype(F)>::Class& obj, std::span<Variant> a, Variant& r, std::index_sequence<I...>) {
  using M = Member<decltype(F)>;
  if constexpr (std::is_void_v<typename M::Result>)
    (obj.*F)(From<std::tuple_element_t<I, typename M::Args>>(a[I])...);
  else
    r = To((obj.*F)(From<std::tuple_element_t<I, typename M::Args>>(a[I])...));
  return S_OK;
}

template <auto F>
HRESULT Thunk(typename Member<decltype(F)>::Class& obj, std::span<Variant> a, Variant& r) {
  return Call<F>(obj, a, r, std::make_index_sequence<std::tuple_size_v<typename Member<decltype(F)>::Args>>());
}

template <auto F, const auto& Params, std::size_t... I>
constexpr bool ParamsMatch(std::index_sequence<I...>) {
  using Args = typename Member<decltype(F)>::Args;
  return ((Params[I].type == VarTypeOf<std::tuple_element_t<I, Args>>::value) && ...);
}

inline constexpr std::array<ParamInfo, 0> kNoParams{};

}  // namespace dispatch_detail

// One row: `F` is the member function, `Params` its names and types.
template <auto F, const auto& Params = dispatch_detail::kNoParams>
constexpr DispatchRow<typename dispatch_detail::Member<decltype(F)>::Class> Row(DISPID id, std::string_view name) {
  using M = dispatch_detail::Member<decltype(F)>;
  constexpr std::size_t arity = std::tuple_size_v<typename M::Args>;
  static_assert(std::size(Params) == arity, "the row lists another number of parameters than the method takes");
  static_assert(dispatch_detail::ParamsMatch<F, Params>(std::make_index_sequence<arity>()),
                "the row declares a parameter type the method does not take");
  constexpr uint16_t result = dispatch_detail::VarTypeOf<typename M::Result>::value;
  return {{id, name, std::span<const ParamInfo>(std::data(Params), arity), result, {}},
          result,
          &dispatch_detail::Thunk<F>};
}

// The methods as Invoke dispatches them.
template <class Obj, std::size_t N>
constexpr std::array<MethodInfo, N> DispatchMethods(const std::array<DispatchRow<Obj>, N>& rows) {
  std::array<MethodInfo, N> methods{};
  for (std::size_t i = 0; i < N; ++i) methods[i] = rows[i].method;
  return methods;
}

// The methods as the type library declares them.
template <class Obj, std::size_t N>
constexpr std::array<MethodInfo, N> DeclaredMethods(const std::array<DispatchRow<Obj>, N>& rows) {
  std::array<MethodInfo, N> methods = DispatchMethods(rows);
  for (std::size_t i = 0; i < N; ++i) methods[i].result = rows[i].declaredResult;
  return methods;
}

// The body InvokeFrom calls: the row of `method` on `obj`. The row at the
// place its id would have in a table numbered in order is looked at first.
template <class Obj, std::size_t N>
HRESULT CallRow(const std::array<DispatchRow<Obj>, N>& rows, Obj& obj, const MethodInfo& method,
                std::span<Variant> args, Variant& result) {
  if constexpr (N > 0) {
    const int64_t at = int64_t(method.id) - int64_t(rows[0].method.id);
    if (at >= 0 && at < int64_t(N) && rows[std::size_t(at)].method.id == method.id)
      return rows[std::size_t(at)].call(obj, args, result);
  }
  for (const DispatchRow<Obj>& row : rows)
    if (row.method.id == method.id) return row.call(obj, args, result);
  return DISP_E_MEMBERNOTFOUND;
}

}  // namespace quarn::automation
