/*
 * Converts between the words of a script and the values of an automation call. BuildCallArguments
 * walks a method's parameter list and passes each word to ConvertArgument, which relies on
 * ParseInteger and ParseReal and then checks the range of the declared type. Failures travel back
 * as Result reasons, and each level may put its own context in front, such as the argument's
 * position. On the way out, FormatResult and DescribeHresult turn results and codes into text.
 */
#include "hosts/quarnsh/values.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

#include "hosts/quarnsh/script_syntax.h"

namespace quarn::quarnsh {

using namespace automation;

namespace {

// Quotes without escaping, unlike Quote, so a reason repeats the word just as it was given.
std::string Shown(std::string_view text) { return "\"" + std::string(text) + "\""; }

}  // namespace

Result<int64_t> ParseInteger(std::string_view text) {
  std::string_view t = text;
  bool negative = false;
  if (!t.empty() && (t.front() == '-' || t.front() == '+')) {
    negative = t.front() == '-';
    t.remove_prefix(1);
  }
  int base = 10;
  // Needs a digit after the prefix: a bare "0x" stays in base 10, stops at the x and is refused.
  // "-0x10" has lost its sign by now, so it reads 16 and returns -16.
  if (t.size() > 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) {
    base = 16;
    t.remove_prefix(2);
  }
  // from_chars would take a second sign; digits only from here.
  if (t.empty() || t.front() == '-' || t.front() == '+') return Error{Shown(text) + " is not an integer"};
  // Read unsigned because the magnitude of the lowest int64_t, 9223372036854775808, is one more
  // than the highest int64_t can hold.
  uint64_t magnitude = 0;
  const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), magnitude, base);
  if (ec == std::errc::result_out_of_range) return Error{Shown(text) + " is out of range"};
  // Leftover text is an error too: "12a" stops at the a and is refused rather than read as 12.
  if (ec != std::errc() || end != t.data() + t.size()) return Error{Shown(text) + " is not an integer"};
  constexpr uint64_t kMaxPositive = uint64_t(std::numeric_limits<int64_t>::max());
  if (negative) {
    if (magnitude > kMaxPositive + 1) return Error{Shown(text) + " is out of range"};
    // The lowest value is returned by name, since negating its magnitude as an int64_t would
    // overflow.
    return magnitude == kMaxPositive + 1 ? std::numeric_limits<int64_t>::min() : -int64_t(magnitude);
  }
  if (magnitude > kMaxPositive) return Error{Shown(text) + " is out of range"};
  return int64_t(magnitude);
}

Result<int64_t> ParseIntegerIn(std::string_view text, int64_t lo, int64_t hi, std::string_view what) {
  Result<int64_t> n = ParseInteger(text);
  if (!n) return Error{std::string(what) + " " + n.error()};
  // Both ends are allowed. The reason repeats the word as typed, so a hex argument is shown in hex
  // beside decimal limits.
  if (*n < lo || *n > hi)
    return Error{std::string(what) + " " + Shown(text) + " is outside " + std::to_string(lo) + " to " +
                 std::to_string(hi)};
  return n;
}

Result<double> ParseReal(std::string_view text) {
  double v = 0;
  const char* first = text.data();
  const char* last = first + text.size();
  if (first != last && *first == '+') {  // from_chars takes no plus
    ++first;
    // Without this test "+-1" would pass as -1 once the plus is skipped.
    if (first != last && *first == '-') return Error{Shown(text) + " is not a finite number"};
  }
  const auto [end, ec] = std::from_chars(first, last, v, std::chars_format::general);
  // from_chars accepts inf and nan, so isfinite has to refuse them; "1e999" fails through ec, and
  // "1.5x" because the end is not reached.
  if (text.empty() || ec != std::errc() || end != last || !std::isfinite(v))
    return Error{Shown(text) + " is not a finite number"};
  return v;
}

Result<Variant> ConvertArgument(std::string_view text, uint16_t type) {
  switch (type) {
    case VT_I2: {
      Result<int64_t> n = ParseInteger(text);
      if (!n) return Error{n.error()};
      if (*n < std::numeric_limits<int16_t>::min() || *n > std::numeric_limits<int16_t>::max())
        return Error{Shown(text) + " does not fit a short"};
      return Variant::I2(int16_t(*n));
    }
    case VT_I4: {
      Result<int64_t> n = ParseInteger(text);
      if (!n) return Error{n.error()};
      // The range is that of the signed value, so hex is not taken as a bit pattern: "0xFFFFFFFF"
      // is 4294967295 and does not fit, while "-1" does.
      if (*n < std::numeric_limits<int32_t>::min() || *n > std::numeric_limits<int32_t>::max())
        return Error{Shown(text) + " does not fit a long"};
      return Variant::I4(int32_t(*n));
    }
    case VT_R8: {
      Result<double> d = ParseReal(text);
      if (!d) return Error{d.error()};
      return Variant::R8(*d);
    }
    case VT_BOOL:
      // Only these exact lower-case spellings count; "True" or "2" is refused.
      if (text == "true" || text == "1") return Variant::Bool(true);
      if (text == "false" || text == "0") return Variant::Bool(false);
      return Error{Shown(text) + " is not a bool (true, false, 1 or 0)"};
    case VT_BSTR: return Variant::Str(text);
    default: return Error{"parameters of type " + std::string(TypeName(type)) + " cannot be given"};
  }
}

Result<CallArguments> BuildCallArguments(const MethodInfo* method, std::span<const std::string> words) {
  CallArguments out;
  if (!method) {
    for (const std::string& w : words) out.params.args.push_back(Variant::Str(std::string_view(w)));
    return out;
  }
  // Checked before the loop below, which uses one index for both words and parameters. The reason
  // lists the expected types and names, so the operator can correct the call from the message.
  if (words.size() != method->params.size()) {
    std::string reason = std::string(method->name) + " takes " + std::to_string(method->params.size()) +
                         (method->params.size() == 1 ? " argument" : " arguments");
    if (!method->params.empty()) {
      reason += " (";
      for (size_t i = 0; i < method->params.size(); ++i) {
        if (i) reason += ", ";
        reason += std::string(TypeName(method->params[i].type)) + " " + std::string(method->params[i].name);
      }
      reason += ")";
    }
    return Error{reason + ", " + std::to_string(words.size()) + " given"};
  }
  for (size_t i = 0; i < words.size(); ++i) {
    const ParamInfo& p = method->params[i];
    if (p.type == (VT_BYREF | VT_BSTR)) {
      // Each string gets its own heap cell because the argument keeps the cell's address: growing
      // the vector or moving the CallArguments moves the pointers, not the cells. The cells must
      // outlive the call.
      out.strings.push_back(std::make_unique<BSTR>(ToBstr(words[i])));
      out.params.args.push_back(Variant::StrRef(out.strings.back().get()));
      continue;
    }
    Result<Variant> v = ConvertArgument(words[i], p.type);
    if (!v)
      return Error{"argument " + std::to_string(i + 1) + " (" + std::string(TypeName(p.type)) + " " +
                   std::string(p.name) + "): " + v.error()};
    out.params.args.push_back(std::move(v).value());
  }
  return out;
}

std::string FormatResult(const Variant& v) {
  switch (v.Type()) {
    case VT_EMPTY: return "void";
    case VT_BOOL: return v.AsBool() ? "true" : "false";
    case VT_I2: return std::to_string(v.AsI2());
    case VT_I4: return std::to_string(v.AsI4());
    case VT_R8: {
      // to_chars is %.17g without the locale's decimal point.
      char buf[64];
      // Seventeen digits are enough to read the same double back, though 0.1 shows as
      // 0.10000000000000001. The longest finite text has 24 characters, as in
      // -2.2250738585072014e-308, so the buffer is ample.
      const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v.AsR8(), std::chars_format::general, 17);
      return ec == std::errc() ? std::string(buf, end) : std::string("nan");
    }
    case VT_BSTR:
    // Strings go through Quote, so an empty result is visible as "" and a line break inside one
    // cannot split the output line.
    case VT_BYREF | VT_BSTR: return Quote(FromBstr(v.AsStr()));
    default: return "(type " + std::to_string(v.Type()) + ")";
  }
}

std::string FormatHresult(HRESULT hr) {
  char buf[16];
  // Goes through uint32_t because failure codes are negative as HRESULT. The text is ten
  // characters and a terminator, within the 16 of buf.
  std::snprintf(buf, sizeof buf, "0x%08X", static_cast<unsigned>(static_cast<uint32_t>(hr)));
  return buf;
}

std::string_view HresultName(HRESULT hr) {
  struct Named {
    HRESULT hr;
    std::string_view name;
  };
  static constexpr Named kNames[] = {
      {E_NOTIMPL, "E_NOTIMPL"},
      {E_NOINTERFACE, "E_NOINTERFACE"},
      {E_POINTER, "E_POINTER"},
      {E_ABORT, "E_ABORT"},
      {E_FAIL, "E_FAIL"},
      {E_UNEXPECTED, "E_UNEXPECTED"},
      {E_ACCESSDENIED, "E_ACCESSDENIED"},
      {E_OUTOFMEMORY, "E_OUTOFMEMORY"},
      {E_INVALIDARG, "E_INVALIDARG"},
      {DISP_E_UNKNOWNINTERFACE, "DISP_E_UNKNOWNINTERFACE"},
      {DISP_E_MEMBERNOTFOUND, "DISP_E_MEMBERNOTFOUND"},
      {DISP_E_PARAMNOTFOUND, "DISP_E_PARAMNOTFOUND"},
      {DISP_E_TYPEMISMATCH, "DISP_E_TYPEMISMATCH"},
      {DISP_E_UNKNOWNNAME, "DISP_E_UNKNOWNNAME"},
      {DISP_E_BADVARTYPE, "DISP_E_BADVARTYPE"},
      {DISP_E_EXCEPTION, "DISP_E_EXCEPTION"},
      {DISP_E_OVERFLOW, "DISP_E_OVERFLOW"},
      {DISP_E_BADPARAMCOUNT, "DISP_E_BADPARAMCOUNT"},
      {CLASS_E_NOAGGREGATION, "CLASS_E_NOAGGREGATION"},
      {CLASS_E_CLASSNOTAVAILABLE, "CLASS_E_CLASSNOTAVAILABLE"},
      {REGDB_E_READREGDB, "REGDB_E_READREGDB"},
      {REGDB_E_WRITEREGDB, "REGDB_E_WRITEREGDB"},
      {REGDB_E_CLASSNOTREG, "REGDB_E_CLASSNOTREG"},
      {SELFREG_E_TYPELIB, "SELFREG_E_TYPELIB"},
      {SELFREG_E_CLASS, "SELFREG_E_CLASS"},
      {CO_E_CLASSSTRING, "CO_E_CLASSSTRING"},
      {CO_E_ERRORINDLL, "CO_E_ERRORINDLL"},
      {CO_E_DLLNOTFOUND, "CO_E_DLLNOTFOUND"},
      {TYPE_E_REGISTRYACCESS, "TYPE_E_REGISTRYACCESS"},
  };
  // The names are views of string literals, so the result stays valid after the call; a code not
  // in the table gives an empty view, which DescribeHresult takes as the sign to print the hex
  // alone.
  for (const Named& n : kNames)
    if (n.hr == hr) return n.name;
  return {};
}

std::string DescribeHresult(HRESULT hr) {
  const std::string_view name = HresultName(hr);
  return name.empty() ? FormatHresult(hr) : FormatHresult(hr) + " (" + std::string(name) + ")";
}

}  // namespace quarn::quarnsh
