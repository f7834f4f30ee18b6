#include "settings/real_text.h"

#include <locale.h>
#include <stdlib.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>

namespace quarn::settings {

namespace {

// Drops zeros after the point, keeps the point (adds one when missing).
void TrimZeros(std::string& digits) {
  if (digits.find('.') == std::string::npos) {
    digits += '.';
    return;
  }
  while (digits.back() == '0') digits.pop_back();
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

locale_t CLocale() {
  static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return c;
}

}  // namespace

std::string FormatReal(double value, int digits) {
  digits = std::clamp(digits, 1, 17);
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  if (value == 0) return "0.";

  // to_chars, not printf: the host's locale may use a decimal comma.
  // The exponent after rounding decides the form: 9.99996 with four digits
  // is 10.00, two integer digits.
  char text[400];
  auto put = [&](std::chars_format form, int precision) {
    const auto r = std::to_chars(text, text + sizeof text, value, form, precision);
    return std::string(text, r.ptr);
  };
  std::string mantissa = put(std::chars_format::scientific, digits - 1);
  const size_t e = mantissa.find('e');
  const int exponent = std::atoi(mantissa.c_str() + e + 1);
  mantissa.resize(e);

  if (exponent >= -1 && exponent < digits) {
    std::string fixed = put(std::chars_format::fixed, digits - 1 - exponent);
    TrimZeros(fixed);
    return fixed;
  }
  TrimZeros(mantissa);
  const int magnitude = exponent < 0 ? -exponent : exponent;
  std::string tail = "e";
  tail += exponent < 0 ? '-' : '+';
  tail += char('0' + magnitude / 100);
  tail += char('0' + magnitude / 10 % 10);
  tail += char('0' + magnitude % 10);
  return mantissa + tail;
}

double ParseReal(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && IsBlank(text[i])) ++i;
  const size_t start = i;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  size_t mantissaDigits = 0;
  for (; i < text.size() && IsDigit(text[i]); ++i) ++mantissaDigits;
  if (i < text.size() && text[i] == '.') {
    ++i;
    for (; i < text.size() && IsDigit(text[i]); ++i) ++mantissaDigits;
  }
  if (mantissaDigits == 0) return 0.0;
  // An exponent counts only with at least one digit: "5e" and "5e+" read 5.
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    size_t j = i + 1;
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
    if (j < text.size() && IsDigit(text[j])) {
      while (j < text.size() && IsDigit(text[j])) ++j;
      i = j;
    }
  }
  // Only the checked decimal prefix reaches strtod, in the C locale, so no
  // hex, infinity or locale decimal comma slips in.
  const std::string number(text.substr(start, i - start));
  return strtod_l(number.c_str(), nullptr, CLocale());
}

}  // namespace quarn::settings
