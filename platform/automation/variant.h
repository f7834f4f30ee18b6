#pragma once
// Automation values: the few types the dispatch interfaces use, and
// coercion between them for late-bound callers.
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "platform/automation/hresult.h"

namespace quarn::automation {

enum VarType : uint16_t {
  VT_EMPTY = 0,
  VT_I2 = 2,     // short
  VT_I4 = 3,     // long
  VT_R8 = 5,     // double
  VT_BSTR = 8,   // automation string
  VT_BOOL = 11,  // VARIANT_BOOL
  VT_BYREF = 0x4000,
};

// Automation strings are UTF-16 and owned by whoever holds the Variant.
using BSTR = std::u16string;

using VARIANT_BOOL = int16_t;
inline constexpr VARIANT_BOOL VARIANT_TRUE = -1;
inline constexpr VARIANT_BOOL VARIANT_FALSE = 0;

class Variant {
 public:
  Variant() = default;  // VT_EMPTY

  static Variant I2(int16_t v);
  static Variant I4(int32_t v);
  static Variant R8(double v);
  static Variant Bool(bool v);
  static Variant Str(BSTR v);
  static Variant Str(std::string_view utf8);
  // VT_BYREF | VT_BSTR: the callee may read and replace *ref; the caller owns it.
  static Variant StrRef(BSTR* ref);

  uint16_t Type() const;
  bool IsEmpty() const { return Type() == VT_EMPTY; }

  // Accessors assume the matching type; they return a zero value otherwise.
  int16_t AsI2() const;
  int32_t AsI4() const;
  double AsR8() const;
  bool AsBool() const;
  const BSTR& AsStr() const;  // also dereferences a by-reference string
  BSTR* StrRefPtr() const;    // null unless VT_BYREF | VT_BSTR

  // Late-binding coercion, as a dispatch implementation applies it to each
  // argument: integers and doubles convert with range checks
  // (DISP_E_OVERFLOW), doubles round half away from zero to integers,
  // strings parse as numbers (locale-independent) or DISP_E_TYPEMISMATCH,
  // bool converts to and from 0/-1, any value converts to a string,
  // a by-reference string converts as its referent. VT_EMPTY converts to
  // zero, false or the empty string. Converting to VT_BYREF|VT_BSTR only
  // succeeds from a value that already is one.
  //
  // In detail: number text is optional blanks, an optional sign, decimal
  // digits with '.' and an exponent (no hex, "inf" or "nan"); text too large
  // for a double overflows, too small reads as 0. Bool becomes "True" or
  // "False" as text, and text converts to bool from those words (any case)
  // or from a number. A by-reference string with a null pointer converts to
  // nothing (DISP_E_TYPEMISMATCH). Unknown target types give
  // DISP_E_BADVARTYPE. On failure `out` is left as it was; `out` may be *this.
  HRESULT ChangeType(uint16_t to, Variant& out) const;

  friend bool operator==(const Variant&, const Variant&);

 private:
  struct BoolValue {
    VARIANT_BOOL v;
    friend bool operator==(BoolValue, BoolValue) = default;
  };
  std::variant<std::monostate, int16_t, int32_t, double, BoolValue, BSTR, BSTR*> v_;
};

// UTF-8 <-> UTF-16 for automation strings. Ill-formed input (bad UTF-8,
// lone surrogates) becomes U+FFFD; nothing is dropped silently.
BSTR ToBstr(std::string_view utf8);
std::string FromBstr(const BSTR& s);

}  // namespace quarn::automation
