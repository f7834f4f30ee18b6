/*
 * Checks how Variant converts between its types and how its strings pass between UTF-8 and UTF-16.
 * A table of source, target type and expected outcome drives ChangeType, and one loop judges each
 * row, including that a failure leaves the target as it was. Separate tests take what the table
 * cannot express: a different process locale, a variant converted into itself, accessors of a type
 * the variant does not hold, and by-reference strings that share storage with the caller. The
 * locale test changes process-wide state, so it puts the "C" numeric locale back after its
 * conversions.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <string>

#include "platform/automation/variant.h"

#include "tests/support/comma_locale.h"

using namespace quarn::automation;

namespace {

struct Coercion {
  const char* label;
  Variant from;
  // A plain integer rather than an enum, so a row can also ask for flag combinations such as
  // VT_BYREF | VT_BSTR or for a type without a constant.
  uint16_t to;
  HRESULT hr;
  Variant expected;  // checked only on success
};

// StrRef keeps the address of this string, so it must live as long as the table. The rows expect "
// 42 " and 42, so no test may change it.
BSTR refText = u" 42 ";

// The range check applies to the rounded value, not to the double itself: 32767.4 rounds to 32767
// and fits a short, 32767.5 rounds to 32768 and overflows. Text that is no number is a type
// mismatch, while a number too large for the target is an overflow. Rows that fail leave the
// expected value empty.
const Coercion kCoercions[] = {
    // integers and their ranges
    {"short to long", Variant::I2(-7), VT_I4, S_OK, Variant::I4(-7)},
    {"long fits short", Variant::I4(32767), VT_I2, S_OK, Variant::I2(32767)},
    {"long lowest short", Variant::I4(-32768), VT_I2, S_OK, Variant::I2(-32768)},
    {"long above short", Variant::I4(32768), VT_I2, DISP_E_OVERFLOW, {}},
    {"long below short", Variant::I4(-32769), VT_I2, DISP_E_OVERFLOW, {}},
    // doubles round half away from zero, then the range applies
    {"2.5 to short", Variant::R8(2.5), VT_I2, S_OK, Variant::I2(3)},
    {"-2.5 to short", Variant::R8(-2.5), VT_I2, S_OK, Variant::I2(-3)},
    {"2.4999 to long", Variant::R8(2.4999), VT_I4, S_OK, Variant::I4(2)},
    {"32767.4 to short", Variant::R8(32767.4), VT_I2, S_OK, Variant::I2(32767)},
    {"32767.5 rounds out of short", Variant::R8(32767.5), VT_I2, DISP_E_OVERFLOW, {}},
    {"-2147483648.4 to long", Variant::R8(-2147483648.4), VT_I4, S_OK, Variant::I4(INT32_MIN)},
    {"2147483647.5 out of long", Variant::R8(2147483647.5), VT_I4, DISP_E_OVERFLOW, {}},
    {"NaN to long", Variant::R8(std::numeric_limits<double>::quiet_NaN()), VT_I4, DISP_E_OVERFLOW, {}},
    {"infinity to short", Variant::R8(std::numeric_limits<double>::infinity()), VT_I2, DISP_E_OVERFLOW, {}},
    {"long to double", Variant::I4(INT32_MIN), VT_R8, S_OK, Variant::R8(-2147483648.0)},
    // bool is 0 / -1 both ways
    {"true to short", Variant::Bool(true), VT_I2, S_OK, Variant::I2(-1)},
    {"false to double", Variant::Bool(false), VT_R8, S_OK, Variant::R8(0)},
    {"5 to bool", Variant::I4(5), VT_BOOL, S_OK, Variant::Bool(true)},
    {"0.0 to bool", Variant::R8(0.0), VT_BOOL, S_OK, Variant::Bool(false)},
    // strings parse as numbers with '.' whatever the locale
    {"decimal text", Variant::Str(" 12.5 "), VT_R8, S_OK, Variant::R8(12.5)},
    {"exponent text", Variant::Str("-1.5e3"), VT_I4, S_OK, Variant::I4(-1500)},
    {"plus sign", Variant::Str("+7"), VT_I2, S_OK, Variant::I2(7)},
    {"text rounds", Variant::Str("0.5"), VT_I2, S_OK, Variant::I2(1)},
    {"text out of short", Variant::Str("40000"), VT_I2, DISP_E_OVERFLOW, {}},
    {"text out of double", Variant::Str("1e400"), VT_R8, DISP_E_OVERFLOW, {}},
    {"underflow is zero", Variant::Str("1e-400"), VT_R8, S_OK, Variant::R8(0)},
    {"comma is not a point", Variant::Str("1,5"), VT_R8, DISP_E_TYPEMISMATCH, {}},
    {"empty text", Variant::Str(""), VT_I2, DISP_E_TYPEMISMATCH, {}},
    {"word", Variant::Str("abc"), VT_I4, DISP_E_TYPEMISMATCH, {}},
    {"trailing junk", Variant::Str("12x"), VT_I4, DISP_E_TYPEMISMATCH, {}},
    {"hex is not a number", Variant::Str("0x10"), VT_I4, DISP_E_TYPEMISMATCH, {}},
    {"nan text", Variant::Str("nan"), VT_R8, DISP_E_TYPEMISMATCH, {}},
    {"two signs", Variant::Str("+-1"), VT_R8, DISP_E_TYPEMISMATCH, {}},
    {"true text", Variant::Str("True"), VT_BOOL, S_OK, Variant::Bool(true)},
    {"number text to bool", Variant::Str("0"), VT_BOOL, S_OK, Variant::Bool(false)},
    {"word to bool", Variant::Str("yes"), VT_BOOL, DISP_E_TYPEMISMATCH, {}},
    // anything converts to a string
    {"short to text", Variant::I2(-12), VT_BSTR, S_OK, Variant::Str("-12")},
    {"double to text", Variant::R8(0.1), VT_BSTR, S_OK, Variant::Str("0.1")},
    {"bool to text", Variant::Bool(true), VT_BSTR, S_OK, Variant::Str("True")},
    // empty is zero, false or the empty string
    {"empty to long", Variant(), VT_I4, S_OK, Variant::I4(0)},
    {"empty to bool", Variant(), VT_BOOL, S_OK, Variant::Bool(false)},
    {"empty to text", Variant(), VT_BSTR, S_OK, Variant::Str("")},
    // a by-reference string converts as its referent
    {"ref to long", Variant::StrRef(&refText), VT_I4, S_OK, Variant::I4(42)},
    {"ref to text", Variant::StrRef(&refText), VT_BSTR, S_OK, Variant::Str(u" 42 ")},
    {"ref stays ref", Variant::StrRef(&refText), VT_BYREF | VT_BSTR, S_OK, Variant::StrRef(&refText)},
    {"value is not a ref", Variant::Str("x"), VT_BYREF | VT_BSTR, DISP_E_TYPEMISMATCH, {}},
    {"null ref", Variant::StrRef(nullptr), VT_BSTR, DISP_E_TYPEMISMATCH, {}},
    // types we do not have
    {"to a currency", Variant::I4(1), 6, DISP_E_BADVARTYPE, {}},
    {"to a ref short", Variant::I4(1), VT_BYREF | VT_I2, DISP_E_BADVARTYPE, {}},
};

}  // namespace

TEST(Variant, CoercionTable) {
  for (const Coercion& c : kCoercions) {
    // A marker that no row expects as its result, so an untouched target can be told from a
    // converted one.
    Variant out = Variant::I4(12345);
    HRESULT hr = c.from.ChangeType(c.to, out);
    EXPECT_EQ(hr, c.hr) << c.label;
    // When the code differs from the expected one, the other branch runs too and also shows
    // whether the target was written.
    if (Succeeded(c.hr) && hr == c.hr) {
      // The type is compared on its own, so a right value under a wrong type is reported clearly.
      EXPECT_EQ(out.Type(), c.expected.Type()) << c.label;
      EXPECT_TRUE(out == c.expected) << c.label;
    } else {
      EXPECT_EQ(out.AsI4(), 12345) << c.label << ": a failed conversion leaves the target alone";
    }
  }
}

// Switches the numeric locale of the whole process and returns its name, or null when there is no
// such locale or it cannot be set. The caller has to switch back.
const char* CommaLocale() {
  const char* name = quarn::test::CommaLocaleName();
  return name ? std::setlocale(LC_NUMERIC, name) : nullptr;
}

TEST(Variant, ParsingIgnoresTheProcessLocale) {
  const char* set = CommaLocale();
  if (set) {
    ASSERT_STREQ(std::localeconv()->decimal_point, ",");
  }
  Variant out;
  EXPECT_EQ(Variant::Str("1.5").ChangeType(VT_R8, out), S_OK);
  EXPECT_EQ(out.AsR8(), 1.5);
  EXPECT_EQ(Variant::R8(2.25).ChangeType(VT_BSTR, out), S_OK);
  EXPECT_EQ(FromBstr(out.AsStr()), "2.25");
  // Must come before the skip, which returns from the test; later tests in this process would
  // otherwise run with a decimal comma.
  std::setlocale(LC_NUMERIC, "C");
  // Skipped only at the end, so the conversions above are checked under the current locale in any
  // case.
  if (!set) GTEST_SKIP() << "no comma-decimal locale installed";
}

TEST(Variant, ConvertingInPlace) {
  Variant v = Variant::Str("17");
  // Source and target are the same object, so the text has to be read completely before the result
  // replaces it.
  ASSERT_EQ(v.ChangeType(VT_I2, v), S_OK);
  EXPECT_EQ(v.Type(), VT_I2);
  EXPECT_EQ(v.AsI2(), 17);
}

// Accessors do not convert: the string "5" reads as 0 through AsI4, and only ChangeType would make
// it 5. A null reference reads as empty text but keeps its type.
TEST(Variant, AccessorsOfOtherTypesGiveZero) {
  Variant s = Variant::Str("5");
  EXPECT_EQ(s.AsI2(), 0);
  EXPECT_EQ(s.AsI4(), 0);
  EXPECT_EQ(s.AsR8(), 0.0);
  EXPECT_FALSE(s.AsBool());
  EXPECT_EQ(s.StrRefPtr(), nullptr);
  EXPECT_TRUE(Variant::I4(3).AsStr().empty());
  EXPECT_TRUE(Variant::StrRef(nullptr).AsStr().empty());
  EXPECT_EQ(Variant::StrRef(nullptr).Type(), VT_BYREF | VT_BSTR);
}

TEST(Variant, ByReferenceStringSharesTheCallersStorage) {
  BSTR owned = u"before";
  Variant ref = Variant::StrRef(&owned);
  EXPECT_EQ(ref.Type(), VT_BYREF | VT_BSTR);
  // The very address comes back, not that of a copy, so a write through it reaches the caller's
  // variable.
  EXPECT_EQ(ref.StrRefPtr(), &owned);
  *ref.StrRefPtr() = u"after";
  EXPECT_EQ(ref.AsStr(), u"after");
  EXPECT_EQ(owned, u"after");
}

TEST(Bstr, Utf8RoundTripAndRepair) {
  // Malformed input is replaced, not rejected, so the last column differs from the first in the
  // repaired rows. The number of U+FFFD matters: the overlong pair C0 AF gives two, the encoded
  // surrogate ED A0 80 only one.
  struct Row {
    const char* label;
    std::string utf8;
    BSTR utf16;
    std::string back;  // UTF-8 after the round trip
  } rows[] = {
      {"ascii", "G01 X1", u"G01 X1", "G01 X1"},
      {"two bytes", "\xC2\xB5m", u"\u00B5m", "\xC2\xB5m"},
      {"three bytes", "\xE2\x82\xAC", u"\u20AC", "\xE2\x82\xAC"},
      {"four bytes", "\xF0\x9F\x94\xA7", u"\U0001F527", "\xF0\x9F\x94\xA7"},
      {"stray continuation", "a\x80z", u"a\uFFFDz", "a\xEF\xBF\xBDz"},
      {"truncated sequence", "a\xE2\x82", u"a\uFFFD", "a\xEF\xBF\xBD"},
      {"overlong slash", "\xC0\xAF", u"\uFFFD\uFFFD", "\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"encoded surrogate", "\xED\xA0\x80", u"\uFFFD", "\xEF\xBF\xBD"},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD", "\xEF\xBF\xBD"},
      {"latin-1 byte", "\xE9t\xE9", u"\uFFFDt\uFFFD", "\xEF\xBF\xBDt\xEF\xBF\xBD"},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(ToBstr(r.utf8), r.utf16) << r.label;
    EXPECT_EQ(FromBstr(ToBstr(r.utf8)), r.back) << r.label;
  }
  EXPECT_EQ(FromBstr(BSTR(1, char16_t(0xD800))), "\xEF\xBF\xBD") << "a lone surrogate";
  EXPECT_EQ(FromBstr(BSTR(u"\xDC00x")), "\xEF\xBF\xBDx") << "a lone low surrogate";
}
