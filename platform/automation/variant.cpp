/*
 * Holds one automation value in a std::variant and converts it between the supported types, with
 * the UTF-8 and UTF-16 conversions that strings need. The factories fix which alternative is
 * stored, Type() derives the tag from it, and the accessors read it back without converting.
 * ChangeType reduces the source to a double or a string, builds the target through the same
 * factories, and writes `out` only once the conversion has succeeded.
 */
#include "platform/automation/variant.h"

#include <locale.h>

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace quarn::automation {

Variant Variant::I2(int16_t v) {
  Variant r;
  r.v_ = v;
  return r;
}

Variant Variant::I4(int32_t v) {
  Variant r;
  r.v_ = v;
  return r;
}

Variant Variant::R8(double v) {
  Variant r;
  r.v_ = v;
  return r;
}

Variant Variant::Bool(bool v) {
  Variant r;
  r.v_ = BoolValue{v ? VARIANT_TRUE : VARIANT_FALSE};
  return r;
}

Variant Variant::Str(BSTR v) {
  Variant r;
  r.v_ = std::move(v);
  return r;
}

Variant Variant::Str(std::string_view utf8) { return Str(ToBstr(utf8)); }

Variant Variant::StrRef(BSTR* ref) {
  Variant r;
  r.v_ = ref;
  return r;
}

uint16_t Variant::Type() const {
  // The case numbers are positions in the alternative list of v_, so adding or reordering an
  // alternative there means changing them here.
  switch (v_.index()) {
    case 1: return VT_I2;
    case 2: return VT_I4;
    case 3: return VT_R8;
    case 4: return VT_BOOL;
    case 5: return VT_BSTR;
    case 6: return VT_BYREF | VT_BSTR;
    default: return VT_EMPTY;
  }
}

int16_t Variant::AsI2() const {
  auto* p = std::get_if<int16_t>(&v_);
  return p ? *p : int16_t(0);
}

int32_t Variant::AsI4() const {
  auto* p = std::get_if<int32_t>(&v_);
  return p ? *p : 0;
}

double Variant::AsR8() const {
  auto* p = std::get_if<double>(&v_);
  return p ? *p : 0.0;
}

bool Variant::AsBool() const {
  auto* p = std::get_if<BoolValue>(&v_);
  return p && p->v != VARIANT_FALSE;
}

const BSTR& Variant::AsStr() const {
  static const BSTR kEmpty;
  if (auto* p = std::get_if<BSTR>(&v_)) return *p;
  if (auto* p = std::get_if<BSTR*>(&v_); p && *p) return **p;
  return kEmpty;
}

BSTR* Variant::StrRefPtr() const {
  auto* p = std::get_if<BSTR*>(&v_);
  return p ? *p : nullptr;
}

// Values of different types are unequal even when they hold the same number: I2(1) is not I4(1).
// By-reference strings compare by pointer, not by text.
bool operator==(const Variant& a, const Variant& b) { return a.v_ == b.v_; }

namespace {

// A string's numeric value: optional blanks, sign, decimal digits with an
// optional point and exponent, always with '.' as the point whatever the
// process locale says. No hex, no "inf" or "nan".
enum class Parse { Ok, NotANumber, Overflow };

// Narrows the text to ASCII, trims blanks and has std::from_chars read the rest, which must be
// used up to its last character: "0x10" stops after the 0 and is refused. *out is written only for
// Ok.
Parse ParseNumber(const BSTR& s, double* out) {
  std::string text;
  text.reserve(s.size());
  for (char16_t c : s) {
    if (c > 0x7F) return Parse::NotANumber;
    text.push_back(char(c));
  }
  auto blank = [](char c) { return c == ' ' || c == '\t'; };
  size_t b = 0, e = text.size();
  while (b < e && blank(text[b])) ++b;
  while (e > b && blank(text[e - 1])) --e;
  // from_chars takes no leading plus, so it is skipped here; without the check below, "+-5" would
  // then read as -5.
  if (b < e && text[b] == '+') {
    ++b;
    if (b < e && text[b] == '-') return Parse::NotANumber;
  }
  size_t digits = b < e && text[b] == '-' ? b + 1 : b;
  // Keeps out "inf" and "nan", which from_chars would accept, and text with nothing after the
  // sign, including the empty string.
  if (digits >= e || !(std::isdigit(static_cast<unsigned char>(text[digits])) || text[digits] == '.'))
    return Parse::NotANumber;
  const char* first = text.data() + b;
  const char* last = text.data() + e;
  double v = 0;
  auto [ptr, ec] = std::from_chars(first, last, v, std::chars_format::general);
  // Tested before the range error, so that "1e999x" is malformed text and not an overflow.
  if (ptr != last) return Parse::NotANumber;
  if (ec == std::errc::result_out_of_range) {
    // Tell overflow from underflow; strtod in the C locale does that.
    static locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(0));
    std::string sub(first, last);
    double w = c ? strtod_l(sub.c_str(), nullptr, c) : HUGE_VAL;
    if (std::isinf(w)) return Parse::Overflow;
    v = w;
  } else if (ec != std::errc()) {
    return Parse::NotANumber;
  }
  *out = v;
  return Parse::Ok;
}

// Folds only `s`, and only A to Z, so `word` must be given in lower-case ASCII.
bool IEquals(const BSTR& s, std::string_view word) {
  if (s.size() != word.size()) return false;
  for (size_t i = 0; i < s.size(); ++i) {
    char16_t c = s[i];
    if (c >= 'A' && c <= 'Z') c = char16_t(c - 'A' + 'a');
    if (c != char16_t(word[i])) return false;
  }
  return true;
}

BSTR Trimmed(const BSTR& s) {
  size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
  return s.substr(b, e - b);
}

// Integers from doubles: half away from zero, then the range check.
template <class Int>
HRESULT RoundToInt(double d, Int* out) {
  double r = std::round(d);
  // A negated in-range test, so that NaN, which fails both comparisons, is an overflow too and
  // never reaches the cast. For int16_t, 32767.4 rounds to 32767 and passes, while 32767.5 rounds
  // to 32768 and fails.
  if (!(r >= double(std::numeric_limits<Int>::min()) && r <= double(std::numeric_limits<Int>::max())))
    return DISP_E_OVERFLOW;
  *out = Int(r);
  return S_OK;
}

BSTR NumberText(double d) {
  char buf[64];
  // With no format or precision given, to_chars writes the shortest text that reads back as the
  // same double, so 0.1 gives "0.1".
  auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, d);
  return ec == std::errc() ? ToBstr(std::string_view(buf, size_t(ptr - buf))) : BSTR();
}

BSTR NumberText(int32_t i) {
  char buf[16];
  auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, i);
  return ToBstr(std::string_view(buf, size_t(ptr - buf)));
}

}  // namespace

HRESULT Variant::ChangeType(uint16_t to, Variant& out) const {
  const uint16_t from = Type();
  // Must come before any use of AsStr(), which would turn a null reference into an empty string
  // and let the conversion go on.
  if (from == (VT_BYREF | VT_BSTR) && !StrRefPtr()) return DISP_E_TYPEMISMATCH;

  if (to == (VT_BYREF | VT_BSTR)) {
    if (from != to) return DISP_E_TYPEMISMATCH;
    out = *this;
    return S_OK;
  }

  // The source as a double (every integer and bool is exact in one), or
  // a string for the string cases.
  const bool isString = from == VT_BSTR || from == (VT_BYREF | VT_BSTR);
  double number = 0;
  switch (from) {
    case VT_EMPTY: number = 0; break;
    case VT_I2: number = AsI2(); break;
    case VT_I4: number = AsI4(); break;
    case VT_R8: number = AsR8(); break;
    case VT_BOOL: number = AsBool() ? -1 : 0; break;
    default: break;
  }

  // Built apart from `out`, which may be this very object: the source stays readable to the end,
  // and an error return leaves `out` untouched.
  Variant result;
  switch (to) {
    case VT_EMPTY: break;
    case VT_BSTR:
      if (isString)
        result = Str(AsStr());
      else if (from == VT_EMPTY)
        result = Str(BSTR());
      else if (from == VT_BOOL)
        result = Str(BSTR(AsBool() ? u"True" : u"False"));
      else if (from == VT_R8)
        result = Str(NumberText(number));
      else
        result = Str(NumberText(int32_t(number)));
      break;
    case VT_BOOL:
      if (isString) {
        BSTR t = Trimmed(AsStr());
        if (IEquals(t, "true")) {
          number = 1;
        } else if (IEquals(t, "false")) {
          number = 0;
        } else {
          Parse p = ParseNumber(t, &number);
          if (p == Parse::NotANumber) return DISP_E_TYPEMISMATCH;
          if (p == Parse::Overflow) number = 1;  // a huge number is still non-zero
        }
      }
      // No rounding takes place: 0.4 is true, and so is NaN.
      result = Bool(number != 0);
      break;
    case VT_I2:
    case VT_I4:
    case VT_R8: {
      if (isString) {
        Parse p = ParseNumber(AsStr(), &number);
        if (p == Parse::NotANumber) return DISP_E_TYPEMISMATCH;
        if (p == Parse::Overflow) return DISP_E_OVERFLOW;
      }
      if (to == VT_R8) {
        result = R8(number);
      } else if (to == VT_I2) {
        int16_t v = 0;
        if (HRESULT hr = RoundToInt(number, &v); Failed(hr)) return hr;
        result = I2(v);
      } else {
        int32_t v = 0;
        if (HRESULT hr = RoundToInt(number, &v); Failed(hr)) return hr;
        result = I4(v);
      }
      break;
    }
    default: return DISP_E_BADVARTYPE;
  }
  out = std::move(result);
  return S_OK;
}

BSTR ToBstr(std::string_view s) {
  BSTR out;
  out.reserve(s.size());
  constexpr char16_t kReplacement = 0xFFFD;
  size_t i = 0;
  while (i < s.size()) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80) {
      out.push_back(b0);
      ++i;
      continue;
    }
    // A continuation byte, C0, C1 and F5 to FF can start no valid sequence and get length 0.
    int len = b0 >= 0xC2 && b0 <= 0xDF ? 2 : b0 >= 0xE0 && b0 <= 0xEF ? 3 : b0 >= 0xF0 && b0 <= 0xF4 ? 4 : 0;
    uint32_t cp = len == 2 ? b0 & 0x1F : len == 3 ? b0 & 0x0F : b0 & 0x07;
    int got = 1;
    // `got` counts the lead byte and the continuation bytes after it, stopping at the first byte
    // that does not fit. In hex, E2 82 AC takes `cp` from 2 to 82 to 20AC.
    for (; len && got < len && i + got < s.size(); ++got) {
      const auto b = static_cast<unsigned char>(s[i + got]);
      if ((b & 0xC0) != 0x80) break;
      cp = (cp << 6) | (b & 0x3F);
    }
    const bool valid = len && got == len && !(len == 3 && cp < 0x800) && !(len == 4 && cp < 0x10000) &&
                       cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
    if (!valid) {
      out.push_back(kReplacement);
      // Skips the bytes already taken, but not the one that broke the sequence: E2 82 41 yields
      // one U+FFFD and then "A". At least one byte goes each time, so the loop ends.
      i += size_t(got > 1 && len ? got : 1);
      continue;
    }
    if (cp >= 0x10000) {
      // U+1F600 leaves F600 hex, whose upper ten bits 3D and lower ten bits 200 give the pair D83D
      // DE00.
      cp -= 0x10000;
      out.push_back(char16_t(0xD800 + (cp >> 10)));
      out.push_back(char16_t(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(char16_t(cp));
    }
    i += size_t(len);
  }
  return out;
}

std::string FromBstr(const BSTR& s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    uint32_t cp = s[i];
    // A high half counts only with a low half right after it: D83D DE00 joins to 1F600, and the
    // extra step of `i` passes the low half.
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (s[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = 0xFFFD;  // a lone surrogate has no UTF-8 form
    }
    if (cp < 0x80) {
      out.push_back(char(cp));
    } else if (cp < 0x800) {
      out.push_back(char(0xC0 | (cp >> 6)));
      out.push_back(char(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      out.push_back(char(0xE0 | (cp >> 12)));
      out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(char(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(char(0xF0 | (cp >> 18)));
      out.push_back(char(0x80 | ((cp >> 12) & 0x3F)));
      out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(char(0x80 | (cp & 0x3F)));
    }
  }
  return out;
}

}  // namespace quarn::automation
