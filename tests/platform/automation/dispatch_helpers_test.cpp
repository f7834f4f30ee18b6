#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <stdexcept>

#include "platform/automation/dispatch_helpers.h"
#include "platform/automation/dispatch_rows.h"

using namespace quarn::automation;

namespace {

constexpr ParamInfo kMoveParams[] = {{"x", VT_I2}, {"y", VT_I2}, {"speed", VT_R8}};
constexpr ParamInfo kNameParams[] = {{"FileName", VT_BSTR}};
constexpr ParamInfo kRefParams[] = {{"Text", VT_BYREF | VT_BSTR}};
constexpr ParamInfo kColorParams[] = {{"Axis", VT_I2}, {"Color", VT_I4}};
// The tests pick rows both by id and by position: kMethods[3] is the method with id 4. Reordering
// the rows breaks the signature checks.
constexpr MethodInfo kMethods[] = {
    {1, "Move", kMoveParams, VT_BOOL, "moves"},
    {2, "LoadLayout", kNameParams, VT_BOOL, ""},
    {3, "Rename", kRefParams, VT_EMPTY, ""},
    {4, "AxisChangeColor", kColorParams, VT_EMPTY, ""},
    {5, "Throws", {}, VT_EMPTY, ""},
    {DISPID_ABOUTBOX, "AboutBox", {}, VT_EMPTY, ""},
};
constexpr InterfaceInfo kTable{MakeGuid("{3A0C5F1E-2B7D-4C19-8E6A-9F0B1D2C3E4F}"), "_DTest", "", kMethods};

// Records what the body saw.
struct Recorder {
  const MethodInfo* method = nullptr;
  std::vector<Variant> args;
  int calls = 0;
  DispatchBody Body(const Variant& value = Variant::Bool(true)) {
    return [this, value](const MethodInfo& m, std::span<Variant> a, Variant& result) {
      ++calls;
      method = &m;
      args.assign(a.begin(), a.end());
      if (m.id == 5) throw std::runtime_error("boom");
      if (m.id == 3 && a[0].StrRefPtr()) *a[0].StrRefPtr() = u"renamed";
      if (m.result != VT_EMPTY) result = value;
      return S_OK;
    };
  }
};

}  // namespace

TEST(Typelib, FindAndSignatures) {
  EXPECT_EQ(kTable.Find(4)->name, "AxisChangeColor");
  EXPECT_EQ(kTable.Find(99), nullptr);
  // Lookup by name ignores case but needs the whole name, so "AboutBo" finds nothing.
  EXPECT_EQ(kTable.FindByName("axischangecolor")->id, 4);
  EXPECT_EQ(kTable.FindByName("ABOUTBOX")->id, DISPID_ABOUTBOX);
  EXPECT_EQ(kTable.FindByName("AboutBo"), nullptr);
  EXPECT_EQ(FormatSignature(kMethods[0]), "1 Move(short x, short y, double speed) -> bool");
  EXPECT_EQ(FormatSignature(kMethods[1]), "2 LoadLayout(string FileName) -> bool");
  EXPECT_EQ(FormatSignature(kMethods[2]), "3 Rename(string* Text) -> void");
  EXPECT_EQ(FormatSignature(kMethods[3]), "4 AxisChangeColor(short Axis, long Color) -> void");
  EXPECT_EQ(FormatSignature(kMethods[5]), "-552 AboutBox() -> void");
  EXPECT_EQ(TypeName(VT_I4), "long");
  EXPECT_EQ(TypeName(0x1234), "unknown");
}

// Ids looked up where a table numbered in order would have them, and found
// wherever they are when the table is not: gaps, swaps, ids far off.
TEST(Typelib, FindInTablesOutOfOrder) {
  static constexpr MethodInfo kScattered[] = {
      {10, "Ten", {}, VT_EMPTY, ""},
      {12, "Twelve", {}, VT_EMPTY, ""},
      {11, "Eleven", {}, VT_EMPTY, ""},
      {30, "Thirty", {}, VT_EMPTY, ""},
  };
  constexpr InterfaceInfo kTableOf{{}, "_DScattered", "", kScattered};
  const struct {
    DISPID id;
    const char* name;  // null: not found
  } cases[] = {{10, "Ten"},  {11, "Eleven"},  {12, "Twelve"},       {30, "Thirty"},      {13, nullptr},
               {9, nullptr}, {-552, nullptr}, {INT32_MIN, nullptr}, {INT32_MAX, nullptr}};
  for (const auto& c : cases) {
    const MethodInfo* m = kTableOf.Find(c.id);
    if (!c.name) {
      EXPECT_EQ(m, nullptr) << c.id;
      continue;
    }
    ASSERT_NE(m, nullptr) << c.id;
    EXPECT_EQ(m->name, c.name) << c.id;
  }
  EXPECT_EQ(InterfaceInfo{}.Find(1), nullptr) << "an empty table";
}

namespace {

struct Counter {
  int last = 0;
  void One() { last = 1; }
  void Two() { last = 2; }
  int32_t Three() { return last = 3; }
};

}  // namespace

// A row is called by its id, whatever its place in the table.
TEST(DispatchRows, CallRowFindsTheRowOfTheId) {
  static constexpr std::array kRows{
      Row<&Counter::Two>(2, "Two"),
      Row<&Counter::One>(1, "One"),
      Row<&Counter::Three>(3, "Three"),
  };
  static constexpr auto kListed = DispatchMethods(kRows);
  constexpr InterfaceInfo kIface{{}, "_DCounter", "", kListed};
  for (const DISPID id : {1, 2, 3}) {
    Counter c;
    DispParams none;
    Variant result;
    ASSERT_EQ(
        InvokeWith(kIface, id, none, &result, nullptr,
                   [&](const MethodInfo& m, std::span<Variant> a, Variant& r) { return CallRow(kRows, c, m, a, r); }),
        S_OK)
        << id;
    EXPECT_EQ(c.last, id);
    EXPECT_TRUE(id != 3 || result == Variant::I4(3));
  }
  Counter c;
  const MethodInfo stranger{7, "Seven", {}, VT_EMPTY, ""};
  Variant r;
  EXPECT_EQ(CallRow(kRows, c, stranger, {}, r), DISP_E_MEMBERNOTFOUND);
  EXPECT_EQ(c.last, 0);
}

TEST(DispatchHelpers, NamesToIds) {
  const std::string names[] = {"move", "Nothing", "ABOUTBOX"};
  // The slots start at 7, a value no lookup here yields, so the checks prove that each one is
  // written. An unknown name does not stop the search: the name after it still gets its id.
  DISPID ids[3] = {7, 7, 7};
  EXPECT_EQ(GetIDsOfNamesFrom(kTable, names, ids), DISP_E_UNKNOWNNAME);
  EXPECT_EQ(ids[0], 1);
  EXPECT_EQ(ids[1], DISPID_UNKNOWN);
  EXPECT_EQ(ids[2], DISPID_ABOUTBOX);
  EXPECT_EQ(GetIDsOfNamesFrom(kTable, std::span(names, 1), std::span(ids, 1)), S_OK);
  EXPECT_EQ(GetIDsOfNamesFrom(kTable, names, std::span(ids, 2)), E_INVALIDARG) << "too few id slots";
}

TEST(DispatchHelpers, CoercesEachArgumentToItsDeclaredType) {
  Recorder rec;
  // Text "12" becomes the short 12 and the long 3 becomes 3.0. The -2.5 becomes -3, so the
  // fraction is neither cut off nor rounded to the even -2.
  DispParams p{{Variant::Str("12"), Variant::R8(-2.5), Variant::I4(3)}};
  Variant result;
  ASSERT_EQ(InvokeFrom(kTable, 1, p, &result, nullptr, rec.Body()), S_OK);
  ASSERT_EQ(rec.args.size(), 3u);
  EXPECT_TRUE(rec.args[0] == Variant::I2(12));
  EXPECT_TRUE(rec.args[1] == Variant::I2(-3));
  EXPECT_TRUE(rec.args[2] == Variant::R8(3.0));
  EXPECT_TRUE(result == Variant::Bool(true));
  EXPECT_TRUE(p.args[0] == Variant::Str("12")) << "the caller's arguments are not changed";
}

TEST(DispatchHelpers, RefusalsNeverReachTheBody) {
  struct Row {
    const char* label;
    DISPID id;
    std::vector<Variant> args;
    HRESULT hr;
    uint32_t argErr;  // checked for type errors
  } rows[] = {
      {"unknown id", 42, {}, DISP_E_MEMBERNOTFOUND, 0},
      {"too few", 1, {Variant::I2(1), Variant::I2(2)}, DISP_E_BADPARAMCOUNT, 0},
      {"none for three", 1, {}, DISP_E_BADPARAMCOUNT, 0},
      {"too many", DISPID_ABOUTBOX, {Variant::I2(1)}, DISP_E_BADPARAMCOUNT, 0},
      {"text for a short", 4, {Variant::I2(0), Variant::Str("red")}, DISP_E_TYPEMISMATCH, 1},
      {"short out of range", 4, {Variant::I4(70000), Variant::I4(0)}, DISP_E_OVERFLOW, 0},
      {"double out of long", 4, {Variant::I2(1), Variant::R8(1e12)}, DISP_E_OVERFLOW, 1},
      {"value for a by-ref", 3, {Variant::Str("x")}, DISP_E_TYPEMISMATCH, 0},
      {"null by-ref", 3, {Variant::StrRef(nullptr)}, DISP_E_TYPEMISMATCH, 0},
      {"null by-ref for a string", 2, {Variant::StrRef(nullptr)}, DISP_E_TYPEMISMATCH, 0},
  };
  for (Row& r : rows) {
    Recorder rec;
    DispParams p{r.args};
    uint32_t argErr = 99;
    Variant result = Variant::I4(5);
    EXPECT_EQ(InvokeFrom(kTable, r.id, p, &result, &argErr, rec.Body()), r.hr) << r.label;
    EXPECT_EQ(rec.calls, 0) << r.label;
    EXPECT_TRUE(result == Variant::I4(5)) << r.label << ": result untouched";
    if (r.hr == DISP_E_TYPEMISMATCH || r.hr == DISP_E_OVERFLOW) {
      EXPECT_EQ(argErr, r.argErr) << r.label;
    }
    // The same refusal without an argErr slot.
    EXPECT_EQ(InvokeFrom(kTable, r.id, p, nullptr, nullptr, rec.Body()), r.hr) << r.label;
  }
}

TEST(DispatchHelpers, ByReferenceStringsReachTheCallersStorage) {
  Recorder rec;
  BSTR text = u"old";
  DispParams declaredRef{{Variant::StrRef(&text)}};
  ASSERT_EQ(InvokeFrom(kTable, 3, declaredRef, nullptr, nullptr, rec.Body()), S_OK);
  EXPECT_EQ(text, u"renamed");

  // A plain string parameter takes a by-reference string as given.
  BSTR name = u"default.lay";
  DispParams plain{{Variant::StrRef(&name)}};
  ASSERT_EQ(InvokeFrom(kTable, 2, plain, nullptr, nullptr, rec.Body()), S_OK);
  // The argument arrives still by reference, with the caller's own pointer, and AsStr reads the
  // text through it.
  EXPECT_EQ(rec.args[0].Type(), VT_BYREF | VT_BSTR);
  EXPECT_EQ(rec.args[0].StrRefPtr(), &name);
  EXPECT_EQ(rec.args[0].AsStr(), u"default.lay");
}

TEST(DispatchHelpers, ResultOnlyWhenAskedAndNothingEscapes) {
  Recorder rec;
  DispParams none;
  EXPECT_EQ(InvokeFrom(kTable, DISPID_ABOUTBOX, none, nullptr, nullptr, rec.Body()), S_OK);
  EXPECT_EQ(rec.calls, 1);

  Variant result = Variant::I4(1);
  EXPECT_EQ(InvokeFrom(kTable, 5, none, &result, nullptr, rec.Body()), DISP_E_EXCEPTION);
  EXPECT_TRUE(result == Variant::I4(1));

  // This body fills the result before it fails, so the check below shows that InvokeFrom passes a
  // result on just when the call succeeds.
  auto failing = [](const MethodInfo&, std::span<Variant>, Variant& r) {
    r = Variant::Bool(true);
    return E_FAIL;
  };
  DispParams move{{Variant::I2(0), Variant::I2(0), Variant::R8(0)}};
  EXPECT_EQ(InvokeFrom(kTable, 1, move, &result, nullptr, failing), E_FAIL);
  EXPECT_TRUE(result == Variant::I4(1)) << "a failed call hands out no result";
  // The arguments fit the method, so E_UNEXPECTED comes from the empty body alone.
  EXPECT_EQ(InvokeFrom(kTable, 1, move, &result, nullptr, DispatchBody()), E_UNEXPECTED);
}
