/*
 * Checks the conversions between script words and automation values, in both directions. Words go
 * through the integer and real parsers into a Variant of the declared type, and BuildCallArguments
 * does this for a whole argument list described by a MethodInfo. FormatResult and DescribeHresult
 * turn what comes back into text. Refusals are compared by their message, as that is what a
 * script's user gets to see.
 */
#include "hosts/quarnsh/values.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace quarn::quarnsh {
namespace {

using namespace automation;

TEST(ParseInteger, DecimalAndHex) {
  struct Case {
    const char* text;
    int64_t value;
  };
  // A leading zero does not mean octal, and a sign may stand before 0x, so -0x10 is -16. The
  // lowest value has no positive counterpart in int64_t, so it cannot be made by parsing the
  // digits as int64_t and negating.
  const Case good[] = {
      {"0", 0},
      {"42", 42},
      {"-7", -7},
      {"+5", 5},
      {"0x3021", 0x3021},
      {"0XFF", 255},
      {"-0x10", -16},
      {"007", 7},
      {"9223372036854775807", std::numeric_limits<int64_t>::max()},
      {"-9223372036854775808", std::numeric_limits<int64_t>::min()},
  };
  for (const Case& c : good) {
    Result<int64_t> got = ParseInteger(c.text);
    ASSERT_TRUE(got.ok()) << c.text << ": " << got.error();
    EXPECT_EQ(*got, c.value) << c.text;
  }
  // One sign at most, placed before any 0x, and the whole text must be used. Blanks around the
  // number are refused too, unlike with strtoll, which skips leading ones.
  const char* notInteger[] = {"", "-", "0x", "12a", " 1", "1 ", "1.5", "--1", "+-1", "0x-1", "abc", "1e3"};
  for (const char* text : notInteger) {
    Result<int64_t> got = ParseInteger(text);
    ASSERT_FALSE(got.ok()) << text;
    EXPECT_NE(got.error().find("is not an integer"), std::string::npos) << got.error();
  }
  // Well-formed numbers one past each end of int64_t, and a hex value too wide for 64 bits, get a
  // different message from text that is no number.
  for (const char* text : {"9223372036854775808", "-9223372036854775809", "0x10000000000000000"}) {
    Result<int64_t> got = ParseInteger(text);
    ASSERT_FALSE(got.ok()) << text;
    EXPECT_NE(got.error().find("out of range"), std::string::npos) << got.error();
  }
}

TEST(ParseIntegerIn, NamesTheValueAndTheRange) {
  Result<int64_t> got = ParseIntegerIn("70000", 0, 65535, "offset");
  ASSERT_FALSE(got.ok());
  EXPECT_EQ(got.error(), "offset \"70000\" is outside 0 to 65535");
  // Text that is no integer is reported as such, without mention of the range.
  EXPECT_EQ(ParseIntegerIn("x", 0, 1, "sweep count").error(), "sweep count \"x\" is not an integer");
  EXPECT_EQ(*ParseIntegerIn("65535", 0, 65535, "offset"), 65535);
}

TEST(ParseReal, FiniteDecimalsOnly) {
  EXPECT_DOUBLE_EQ(*ParseReal("2.5"), 2.5);
  EXPECT_DOUBLE_EQ(*ParseReal("-1e3"), -1000.0);
  EXPECT_DOUBLE_EQ(*ParseReal("+7"), 7.0);
  // strtod would take inf, nan and a leading blank, so these need refusing. 1e999 is well formed
  // but too large for a double, and a comma is not a decimal point.
  for (const char* text : {"", "inf", "nan", "1e999", "1,5", "2.5x", "+-1", " 1"})
    EXPECT_FALSE(ParseReal(text).ok()) << text;
}

TEST(ConvertArgument, ByDeclaredType) {
  struct Case {
    const char* label;
    const char* text;
    uint16_t type;
    Variant want;
  };
  // The declared type decides, not the look of the text: "3" becomes 3.0 for a double, while "12"
  // stays a string for VT_BSTR.
  const Case good[] = {
      {"short", "10", VT_I2, Variant::I2(10)},
      {"short lowest", "-32768", VT_I2, Variant::I2(-32768)},
      {"short highest", "32767", VT_I2, Variant::I2(32767)},
      {"long colour in hex", "0xFF0000", VT_I4, Variant::I4(0xFF0000)},
      {"long lowest", "-2147483648", VT_I4, Variant::I4(std::numeric_limits<int32_t>::min())},
      {"double", "0.25", VT_R8, Variant::R8(0.25)},
      {"double from an integer", "3", VT_R8, Variant::R8(3.0)},
      {"bool true", "true", VT_BOOL, Variant::Bool(true)},
      {"bool 0", "0", VT_BOOL, Variant::Bool(false)},
      {"string", "default.lay", VT_BSTR, Variant::Str(std::string_view("default.lay"))},
      {"empty string", "", VT_BSTR, Variant::Str(std::string_view(""))},
      {"string that looks like a number", "12", VT_BSTR, Variant::Str(std::string_view("12"))},
  };
  for (const Case& c : good) {
    Result<Variant> got = ConvertArgument(c.text, c.type);
    ASSERT_TRUE(got.ok()) << c.label << ": " << got.error();
    EXPECT_TRUE(got.value() == c.want) << c.label;
  }
  struct Bad {
    const char* text;
    uint16_t type;
    const char* reason;
  };
  // A short ends at 32767 and a long is 32 bits, so 40000 and 2147483648 are integers that do not
  // fit, which is a different reason from not being an integer.
  const Bad bad[] = {
      {"40000", VT_I2, "\"40000\" does not fit a short"},
      {"-32769", VT_I2, "\"-32769\" does not fit a short"},
      {"2147483648", VT_I4, "\"2147483648\" does not fit a long"},
      {"ten", VT_I2, "\"ten\" is not an integer"},
      {"1.5", VT_I4, "\"1.5\" is not an integer"},
      {"yes", VT_BOOL, "\"yes\" is not a bool (true, false, 1 or 0)"},
      {"nan", VT_R8, "\"nan\" is not a finite number"},
  };
  for (const Bad& b : bad) {
    Result<Variant> got = ConvertArgument(b.text, b.type);
    ASSERT_FALSE(got.ok()) << b.text;
    EXPECT_EQ(got.error(), b.reason);
  }
}

// Hand-made method descriptions take the place of a type library: four shorts, no parameters, and
// one string passed by reference.
constexpr ParamInfo kRect[] = {{"x", VT_I2}, {"y", VT_I2}, {"width", VT_I2}, {"height", VT_I2}};
constexpr ParamInfo kByRefName[] = {{"FileName", VT_BYREF | VT_BSTR}};
const MethodInfo kAddDro{11, "AddDRO", kRect, VT_EMPTY, {}};
const MethodInfo kInit{1, "InitEngine", {}, VT_BOOL, {}};
const MethodInfo kLoad{12, "LoadLayout", kByRefName, VT_BOOL, {}};

TEST(BuildCallArguments, ConvertsInOrderAndNamesTheBadArgument) {
  const std::vector<std::string> words{"10", "20", "200", "40"};
  Result<CallArguments> got = BuildCallArguments(&kAddDro, words);
  ASSERT_TRUE(got.ok()) << got.error();
  ASSERT_EQ(got.value().params.args.size(), 4u);
  EXPECT_TRUE(got.value().params.args[0] == Variant::I2(10));
  EXPECT_TRUE(got.value().params.args[3] == Variant::I2(40));

  // 40000 is the third word, at index 2. The message counts from 1 and adds the declared type and
  // name, hence "argument 3 (short width)".
  const std::vector<std::string> wide{"10", "20", "40000", "40"};
  EXPECT_EQ(BuildCallArguments(&kAddDro, wide).error(), "argument 3 (short width): \"40000\" does not fit a short");
}

TEST(BuildCallArguments, CountMustMatchTheTypeLibrary) {
  const std::vector<std::string> two{"1", "2"};
  // A wrong count is an error of its own that lists the expected parameters. With no parameters to
  // list, the brackets are left out.
  EXPECT_EQ(BuildCallArguments(&kAddDro, two).error(),
            "AddDRO takes 4 arguments (short x, short y, short width, short height), 2 given");
  EXPECT_EQ(BuildCallArguments(&kInit, two).error(), "InitEngine takes 0 arguments, 2 given");
}

TEST(BuildCallArguments, ByReferenceStringsOutliveAMove) {
  const std::vector<std::string> words{"default.lay"};
  Result<CallArguments> got = BuildCallArguments(&kLoad, words);
  ASSERT_TRUE(got.ok());
  // The by-reference Variant holds the address of a string owned by the strings member. Each
  // string is held through a pointer of its own, so moving the CallArguments must leave that
  // address valid.
  CallArguments moved = std::move(got).value();
  const Variant& arg = moved.params.args.at(0);
  ASSERT_EQ(arg.Type(), VT_BYREF | VT_BSTR);
  ASSERT_NE(arg.StrRefPtr(), nullptr);
  EXPECT_EQ(FromBstr(*arg.StrRefPtr()), "default.lay");
  EXPECT_EQ(arg.StrRefPtr(), moved.strings.at(0).get());
}

TEST(BuildCallArguments, WithoutATypeLibraryEntryEveryWordIsAString) {
  const std::vector<std::string> words{"5", "x"};
  // With no description there is no count to check and no type to convert to, so "5" stays a
  // string.
  Result<CallArguments> got = BuildCallArguments(nullptr, words);
  ASSERT_TRUE(got.ok());
  ASSERT_EQ(got.value().params.args.size(), 2u);
  EXPECT_TRUE(got.value().params.args[0] == Variant::Str(std::string_view("5")));
}

TEST(FormatResult, AsScriptsShowIt) {
  // Must outlive the cases, since StrRef keeps its address.
  BSTR referent = ToBstr("by ref");
  struct Case {
    Variant v;
    const char* text;
  };
  // Doubles show up to 17 significant digits, enough to read back the same value, so 0.1 appears
  // as 0.10000000000000001, while -2.0 is just -2. Strings come out quoted and escaped, also when
  // held by reference.
  const Case cases[] = {
      {Variant(), "void"},
      {Variant::Bool(true), "true"},
      {Variant::Bool(false), "false"},
      {Variant::I2(-552), "-552"},
      {Variant::I4(std::numeric_limits<int32_t>::min()), "-2147483648"},
      {Variant::R8(0.1), "0.10000000000000001"},
      {Variant::R8(25.4), "25.399999999999999"},
      {Variant::R8(-2.0), "-2"},
      {Variant::R8(1e300), "1.0000000000000001e+300"},
      {Variant::Str(std::string_view("a \"q\"")), R"("a \"q\"")"},
      {Variant::StrRef(&referent), R"("by ref")"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatResult(c.v), c.text);
}

TEST(DescribeHresult, HexAndName) {
  EXPECT_EQ(FormatHresult(S_OK), "0x00000000");
  EXPECT_EQ(DescribeHresult(DISP_E_TYPEMISMATCH), "0x80020005 (DISP_E_TYPEMISMATCH)");
  EXPECT_EQ(DescribeHresult(REGDB_E_CLASSNOTREG), "0x80040154 (REGDB_E_CLASSNOTREG)");
  // A code without a known name is shown as its number alone.
  EXPECT_EQ(DescribeHresult(hr(0x80123456)), "0x80123456");
}

}  // namespace
}  // namespace quarn::quarnsh
