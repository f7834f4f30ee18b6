// The text form of reals: formatting with a key's digit count, the lenient
// parser, and both staying put under a locale with a decimal comma.
#include "settings/real_text.h"

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/comma_locale.h"

namespace quarn::settings {
namespace {

struct FormatCase {
  double value;
  int digits;
  const char* text;
};

TEST(FormatReal, FixedAndExponentForms) {
  const FormatCase cases[] = {
      {1000, 10, "1000."},    // the store's own example: point kept
      {0.05, 4, "5.e-002"},   // below 0.1: exponent form
      {1000, 4, "1000."},     // four integer digits still fit four digits
      {10000, 4, "1.e+004"},  // 10^N needs the exponent form
      {12346, 4, "1.235e+004"},
      {9999.6, 4, "1.e+004"},  // rounding carries into a fifth digit
      {9.99996, 4, "10."},     // rounding adds an integer digit
      {0.1, 4, "0.1"},         // the lower bound is fixed
      {0.099996, 4, "0.1"},    // rounds up to 0.1: fixed
      {0.09, 4, "9.e-002"},
      {0.123456789, 4, "0.1235"},
      {781, 10, "781."},
      {1782.4, 10, "1782.4"},
      {2, 4, "2."},
      {4, 8, "4."},
      {1000.5, 8, "1000.5"},
      {3.14159265358979, 8, "3.1415927"},
      {123456789012.0, 10, "1.23456789e+011"},
      {1e-300, 8, "1.e-300"},
      {1.5e300, 8, "1.5e+300"},
      {-0.05, 4, "-5.e-002"},
      {-1000, 10, "-1000."},
      {-2.5, 4, "-2.5"},
      {0, 8, "0."},
      {-0.0, 4, "0."},
      {1.25, 99, "1.25"},  // digit counts are clamped to 1..17
      {2.6, 0, "3."},
      {std::numeric_limits<double>::infinity(), 8, "inf"},
      {-std::numeric_limits<double>::infinity(), 8, "-inf"},
      {std::numeric_limits<double>::quiet_NaN(), 8, "nan"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FormatReal(c.value, c.digits), c.text) << c.value << " with " << c.digits << " digits";
}

struct ParseCase {
  const char* text;
  double value;
};

TEST(ParseReal, LenientPrefix) {
  const double inf = std::numeric_limits<double>::infinity();
  const ParseCase cases[] = {
      {"1000.", 1000},
      {"1000.0", 1000},
      {"5.e-002", 0.05},
      {"1782.4", 1782.4},
      {"  -12.5xyz", -12.5},  // leading blanks, stops at the first other character
      {"\t\n 7", 7},
      {"+3", 3},
      {".5", 0.5},
      {"5.", 5},
      {"1e3", 1000},
      {"1E-3", 0.001},
      {"5e", 5},  // an exponent needs a digit
      {"5e+", 5},
      {"2e+x", 2},
      {"12 34", 12},
      {"1,5", 1},  // never a decimal comma
      {"abc", 0},  // no leading number: 0, never a default
      {"", 0},
      {"-", 0},
      {".", 0},
      {"+.e5", 0},
      {"0x10", 0},  // decimal only
      {"inf", 0},
      {"nan", 0},
      {"1e999", inf},
      {"-1e999", -inf},
      {"1e-999", 0},
      {"1e99999999999999999999", inf},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseReal(c.text), c.value) << '"' << c.text << '"';
}

TEST(RealText, ReadsBackWhatItWrites) {
  const double values[] = {1000, 781, 1782.4, 0.05, 1e-7, 123456.789, -42.125, 1000.5, 6.02214076e23};
  for (double v : values) EXPECT_EQ(ParseReal(FormatReal(v, 17)), v) << FormatReal(v, 17);
  // A value that has no more digits than the key keeps comes back exactly.
  EXPECT_EQ(ParseReal(FormatReal(1782.4, 10)), 1782.4);
  EXPECT_EQ(ParseReal(FormatReal(0.05, 4)), 0.05);
}

// Qt sets the process locale from the environment; a decimal comma there
// must change neither the stored text nor its reading.
TEST(RealText, IgnoresTheProcessLocale) {
  const char* name = quarn::test::CommaLocaleName();
  if (!name) GTEST_SKIP() << "no decimal-comma locale can be had";
  if (!std::setlocale(LC_ALL, name)) GTEST_SKIP() << "decimal-comma locale not loadable";
  ASSERT_EQ(std::string(std::localeconv()->decimal_point), ",");

  EXPECT_EQ(FormatReal(1782.4, 10), "1782.4");
  EXPECT_EQ(FormatReal(0.05, 4), "5.e-002");
  EXPECT_EQ(ParseReal("1782.4"), 1782.4);
  EXPECT_EQ(ParseReal("1782,4"), 1782);
  std::setlocale(LC_ALL, "C");
}

}  // namespace
}  // namespace quarn::settings
