#pragma once
// Script words to automation values and back: integer and real text,
// arguments converted by their declared type, results as the script shows
// them, and result codes.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "hosts/quarnsh/result.h"
#include "platform/automation/hresult.h"
#include "platform/automation/interfaces.h"
#include "platform/automation/typelib.h"
#include "platform/automation/variant.h"

namespace quarn::quarnsh {

// An optional sign and decimal digits, or 0x and hex digits (sign allowed
// before the 0x). Nothing else, no blanks; independent of the locale.
Result<int64_t> ParseInteger(std::string_view text);
// An integer in [lo, hi]; `what` names it in the reason ("offset", ...).
Result<int64_t> ParseIntegerIn(std::string_view text, int64_t lo, int64_t hi, std::string_view what);
// A finite decimal number, as C writes it ("1.5", "-2e3", "7").
Result<double> ParseReal(std::string_view text);

// One word as an argument of the declared type: short and long take integers
// in their range, double a finite number, bool true/false/1/0, string any
// text. A by-reference string cannot be made here (see CallArguments).
Result<automation::Variant> ConvertArgument(std::string_view text, uint16_t type);

// Arguments of one call in natural order. By-reference strings point into
// storage owned here, which stays put when the object is moved.
struct CallArguments {
  automation::DispParams params;
  std::vector<std::unique_ptr<automation::BSTR>> strings;
};
// Converts `words` by the method's parameter list: the count must match and
// each word must fit its type. Without a method (an id the type library does
// not list) every word goes as a string and the server coerces it.
Result<CallArguments> BuildCallArguments(const automation::MethodInfo* method, std::span<const std::string> words);

// The text after "= ": void, true/false, decimal integers, doubles as %.17g,
// strings quoted.
std::string FormatResult(const automation::Variant& v);

// 0x%08X.
std::string FormatHresult(automation::HRESULT hr);
// The symbolic name of a well-known code, or "".
std::string_view HresultName(automation::HRESULT hr);
// "0x80020005 (DISP_E_TYPEMISMATCH)", or the bare hex when unnamed.
std::string DescribeHresult(automation::HRESULT hr);

}  // namespace quarn::quarnsh
