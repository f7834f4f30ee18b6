#pragma once
// The text form of real-valued settings, both ways, independent of the
// process locale.
#include <string>
#include <string_view>

namespace quarn::settings {

// `value` rounded to `digits` significant digits (1 to 17; the keys use 4, 8
// or 10). Fixed notation when 0.1 <= |rounded| < 10^digits or the value is
// zero, else one digit, a point, the decimals, "e", sign and three exponent
// digits. Trailing zeros after the point go, the point stays:
//   FormatReal(1000, 10) == "1000."    FormatReal(0.05, 4) == "5.e-002"
// Infinities and NaN come out as "inf", "-inf" and "nan" (which read back 0).
std::string FormatReal(double value, int digits);

// Lenient decimal parse: leading blanks, optional sign, digits with an
// optional point and decimals, an optional exponent; parsing stops at the
// first other character. Text without a leading number gives 0.0. Values
// beyond the double range give +-infinity, like strtod, so callers that turn
// a real into an integer must range-check it first.
double ParseReal(std::string_view text);

}  // namespace quarn::settings
