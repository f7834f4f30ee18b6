// Fuzz target for the text form of real settings. Input: one byte for the
// digit count, eight for a double, the rest as text to read. What is written
// must have the documented shape and read back within the rounding it did;
// what is read must match the C library's strtod on the same prefix.
#include <locale.h>
#include <stdlib.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "settings/real_text.h"

namespace st = quarn::settings;

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

locale_t CLocale() {
  static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return c;
}

bool Digit(char c) { return c >= '0' && c <= '9'; }

// [-]D+.D*[e(+|-)DDD] with at most `digits` significant digits; the
// exponent form exactly when the rounded value is outside fixed's range.
void CheckShape(const std::string& s, int digits) {
  size_t i = 0;
  if (i < s.size() && s[i] == '-') ++i;
  const size_t first = i;
  while (i < s.size() && Digit(s[i])) ++i;
  Check(i > first && i < s.size() && s[i] == '.');
  const size_t point = i++;
  while (i < s.size() && Digit(s[i])) ++i;
  std::string mantissa = s.substr(first, point - first) + s.substr(point + 1, i - point - 1);
  const size_t lead = mantissa.find_first_not_of('0');
  if (lead == std::string::npos) {
    Check(s == "0.");
    return;
  }
  // Zeros before the point can be placeholders ("1000." with four digits).
  Check(mantissa.find_last_not_of('0') - lead + 1 <= size_t(digits));
  const std::string_view fraction = std::string_view(s).substr(point + 1, i - point - 1);
  Check(fraction.empty() || fraction.back() != '0');  // trailing zeros go
  Check(s[first] != '0' || point - first == 1);       // no leading zeros
  if (i < s.size()) {
    Check(s.size() - i == 5 && s[i] == 'e' && (s[i + 1] == '+' || s[i + 1] == '-'));
    Check(Digit(s[i + 2]) && Digit(s[i + 3]) && Digit(s[i + 4]));
    Check(point - first == 1 && s[first] != '0');
    const int exponent = std::atoi(s.c_str() + i + 1);
    Check(exponent < -1 || exponent >= digits);
  } else {
    // Fixed: the first significant digit is worth 0.1 or more, and at most
    // `digits` digits stand before the point.
    const size_t whole = point - first;
    Check(lead <= whole);
    Check(lead == whole || whole - lead <= size_t(digits));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 9) return 0;
  const int asked = data[0] < 128 ? int(data[0]) : int(data[0]) - 256;  // the byte as signed
  double value;
  std::memcpy(&value, data + 1, sizeof value);
  const std::string_view text(reinterpret_cast<const char*>(data + 9), size - 9);

  const int digits = asked < 1 ? 1 : asked > 17 ? 17 : asked;
  const std::string formatted = st::FormatReal(value, asked);
  if (std::isnan(value)) {
    Check(formatted == "nan");
  } else if (std::isinf(value)) {
    Check(formatted == (value < 0 ? "-inf" : "inf"));
  } else {
    CheckShape(formatted, digits);
    const double back = st::ParseReal(formatted);
    if (std::isinf(back)) {
      // Rounding up past the largest double: the text is right, it just
      // names a number no double holds.
      Check(std::fabs(strtold_l(formatted.c_str(), nullptr, CLocale())) > DBL_MAX);
    } else {
      // Rounding moves by at most half a unit in the last digit, and reading
      // back by no more than that again.
      const long double bound = powl(10.0L, 1 - digits) * fabsl(value) * (1 + 1e-9L);
      Check(fabsl(static_cast<long double>(back) - value) <= bound);
    }
  }
  // The words for infinity and NaN read as 0.
  Check(st::ParseReal("nan") == 0 && st::ParseReal("-inf") == 0);

  const double read = st::ParseReal(text);
  Check(!std::isnan(read));
  // strtod takes hex, infinities and NaN as well; compare everything else.
  size_t i = 0;
  while (i < text.size() && text[i] && std::strchr(" \t\n\v\f\r", text[i])) ++i;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  const std::string_view rest = text.substr(i);
  const bool other = (rest.size() >= 2 && rest[0] == '0' && (rest[1] | 0x20) == 'x') ||
                     (!rest.empty() && ((rest[0] | 0x20) == 'i' || (rest[0] | 0x20) == 'n'));
  if (!other) {
    const std::string copy(text);  // strtod stops at a NUL, as ParseReal does
    const double expected = strtod_l(copy.c_str(), nullptr, CLocale());
    Check(std::bit_cast<uint64_t>(expected) == std::bit_cast<uint64_t>(read));  // bit for bit
  }
  return 0;
}
