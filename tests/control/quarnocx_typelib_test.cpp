// The automation interface as hosts see it: the 29 rows, the type library
// around them, and Invoke's answers to good and bad calls.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "control/quarnocx_ids.h"
#include "control/quarnocx_typelib.h"
#include "test_support.h"

namespace quarn::control {
namespace {

using namespace automation;
using testing::NewControl;
using testing::ScriptedPrompt;

// One expected method of the interface. kRows holds these in table order, and the same rows drive
// the comparison of both descriptor tables, the arguments GoodArgs builds, the Invoke of each id
// and the name lookups. A row added, moved or retyped therefore changes what all of those tests
// demand.
struct Row {
  DISPID id;
  const char* name;
  std::vector<ParamInfo> params;
  uint16_t result;  // through the dispatch table
};

const std::vector<ParamInfo> kNone;
const std::vector<ParamInfo> kRect{{"x", VT_I2}, {"y", VT_I2}, {"width", VT_I2}, {"height", VT_I2}};
const std::vector<ParamInfo> kEnc{{"Encoder", VT_I2}};

// The published interface, row by row. Written out by hand on purpose: the
// descriptors must agree with this, not with themselves.
const std::vector<Row> kRows = {
    {1, "InitEngine", kNone, VT_BOOL},
    {2, "ConfigEngine", kNone, VT_EMPTY},
    {3, "StartEngine", kNone, VT_BOOL},
    {4, "StopEngine", kNone, VT_BOOL},
    {5, "StartTimeFill", kNone, VT_EMPTY},
    {6, "SetupMotor", kNone, VT_EMPTY},
    {7, "SaveLayout", kNone, VT_BOOL},
    {8, "DeleteLayout", kNone, VT_BOOL},
    {9, "AddEmergency", kRect, VT_BOOL},
    {10, "SetupUnits", kNone, VT_EMPTY},
    {11, "AddDRO", kRect, VT_BOOL},
    {12, "LoadLayout", {{"FileName", VT_BSTR}}, VT_BOOL},
    {13, "CalibrateEncoders", kNone, VT_EMPTY},
    {14, "AxisChangeColor", {{"Axis", VT_I2}, {"Color", VT_I4}}, VT_EMPTY},
    {15, "EncoderSetABSCount", {{"Encoder", VT_I2}, {"newCount", VT_I4}}, VT_EMPTY},
    {16, "EncoderSetINCCount", {{"Encoder", VT_I2}, {"newCount", VT_I4}}, VT_EMPTY},
    {17, "EncoderSetColor", {{"Encoder", VT_I2}, {"Color", VT_I4}}, VT_EMPTY},
    {18, "EncoderZeroABS", kEnc, VT_EMPTY},
    {19, "EncoderZeroINC", kEnc, VT_EMPTY},
    {20, "EncoderSetMemory", {{"Encoder", VT_I2}, {"Memory", VT_I2}, {"Value", VT_I4}}, VT_EMPTY},
    {21, "EncoderUseMemory", {{"Encoder", VT_I2}, {"Memory", VT_I2}}, VT_EMPTY},
    {22, "EncoderGetABS", kEnc, VT_I4},
    {23, "EncoderGetINC", kEnc, VT_I4},
    {24, "EncoderGetActiveMemory", kEnc, VT_I2},
    {25, "EncoderGetABSmms", kEnc, VT_R8},
    {26, "EncoderGetINCmms", kEnc, VT_R8},
    {27, "EncoderGetABSinches", kEnc, VT_R8},
    {28, "EncoderGetINCinches", kEnc, VT_R8},
    {-552, "AboutBox", kNone, VT_EMPTY},
};

// Rows and methods are paired by position, so a table with the right methods in another order
// fails. Id 11 must sit at index 10, and -552 comes last, at index 28. The size check comes first
// because the loop indexes table.methods by the row count; a failed ASSERT leaves this helper
// only, not the calling test.
void ExpectTableMatches(const InterfaceInfo& table, bool typeLibrary) {
  ASSERT_EQ(table.methods.size(), kRows.size());
  for (size_t i = 0; i < kRows.size(); ++i) {
    const Row& row = kRows[i];
    const MethodInfo& m = table.methods[i];
    SCOPED_TRACE(row.name);
    EXPECT_EQ(m.id, row.id);
    EXPECT_EQ(m.name, row.name);
    // Must hold before the inner loop, which indexes m.params by the row's parameter count.
    ASSERT_EQ(m.params.size(), row.params.size());
    for (size_t p = 0; p < row.params.size(); ++p) {
      EXPECT_EQ(m.params[p].name, row.params[p].name);
      EXPECT_EQ(m.params[p].type, row.params[p].type);
    }
    // The type library declares AddDRO without a result; that is the only difference.
    const uint16_t expected = typeLibrary && row.id == 11 ? uint16_t(VT_EMPTY) : row.result;
    // With typeLibrary set, row 11 expects VT_EMPTY although the row itself says VT_BOOL; each
    // other row expects its own result for both tables.
    EXPECT_EQ(m.result, expected);
  }
}

TEST(DispatchTable, MatchesThePublishedInterface) { ExpectTableMatches(kDQuarnocxDispatch, /*typeLibrary=*/false); }

// Besides the shared comparison, the printed signatures are pinned: VT_I2 reads as short, VT_EMPTY
// as void and VT_BOOL as bool.
TEST(DispatchTable, TypeLibraryMatchesButDeclaresNoResultForAddDRO) {
  ExpectTableMatches(kDQuarnocxTypeLib, /*typeLibrary=*/true);
  EXPECT_EQ(FormatSignature(*kDQuarnocxTypeLib.Find(11)),
            "11 AddDRO(short x, short y, short width, short height) -> void");
  EXPECT_EQ(FormatSignature(*kDQuarnocxDispatch.Find(11)),
            "11 AddDRO(short x, short y, short width, short height) -> bool");
}

TEST(DispatchTable, TypeLibraryIdentity) {
  EXPECT_EQ(kQuarnocxLib.libid, MakeGuid("{F1724EF7-BD2D-4F9B-AF21-A0E3B4243363}"));
  EXPECT_EQ(kQuarnocxLib.name, "QUARNOCXLib");
  EXPECT_EQ(kQuarnocxLib.major, 1);
  EXPECT_EQ(kQuarnocxLib.minor, 0);
  EXPECT_EQ(kQuarnocxLib.lcid, 1033u);
  EXPECT_EQ(kQuarnocxLib.helpString, "Quarnocx ActiveX Control module");
  EXPECT_EQ(kQuarnocxLib.helpFile, "Quarnocx.hlp");

  // The third is the jog pads' IQuarnocxPanel (its methods are tested with
  // the jog pads, in quarnocx_ctrl_layout_test.cpp).
  ASSERT_EQ(kQuarnocxLib.interfaces.size(), 3u);
  const InterfaceInfo& dispatch = *kQuarnocxLib.interfaces[0];
  const InterfaceInfo& events = *kQuarnocxLib.interfaces[1];
  EXPECT_EQ(dispatch.iid, MakeGuid("{FABCAFFB-3F0F-4DAF-80DF-2E8B140AF53F}"));
  EXPECT_EQ(dispatch.name, "_DQuarnocx");
  EXPECT_EQ(dispatch.doc, "Dispatch interface for Quarnocx Control");
  EXPECT_EQ(events.iid, MakeGuid("{51B47F37-5986-4052-96DA-67EC263EB1F8}"));
  EXPECT_EQ(events.name, "_DQuarnocxEvents");
  EXPECT_EQ(events.doc, "Event interface for Quarnocx Control");
  EXPECT_TRUE(events.methods.empty());

  ASSERT_EQ(kQuarnocxLib.coclasses.size(), 1u);
  const CoClassInfo& coclass = *kQuarnocxLib.coclasses[0];
  EXPECT_EQ(coclass.clsid, MakeGuid("{F7348F3D-007D-40F1-9DB4-56627C0C991C}"));
  EXPECT_EQ(coclass.name, "Quarnocx");
  EXPECT_EQ(coclass.doc, "Quarnocx Control");
  EXPECT_EQ(coclass.defaultInterface, &dispatch);
  EXPECT_EQ(coclass.eventInterface, &events);
  ASSERT_EQ(coclass.otherInterfaces.size(), 1u);
  EXPECT_EQ(coclass.otherInterfaces[0], kQuarnocxLib.interfaces[2]);
  EXPECT_EQ(coclass.otherInterfaces[0]->name, "IQuarnocxPanel");
}

TEST(DispatchTable, EveryInterfaceOfTheLibraryBelongsToTheClassThatAnswersIt) {
  // An interface the library lists but no class entry names is one a host
  // reading the class would never find.
  const CoClassInfo& coclass = *kQuarnocxLib.coclasses[0];
  std::vector<const InterfaceInfo*> named{coclass.defaultInterface, coclass.eventInterface};
  named.insert(named.end(), coclass.otherInterfaces.begin(), coclass.otherInterfaces.end());
  for (const InterfaceInfo* lib : kQuarnocxLib.interfaces)
    EXPECT_NE(std::find(named.begin(), named.end(), lib), named.end()) << lib->name;

  // And the control answers each interface the class says it implements.
  auto ctrl = testing::NewControl();
  std::vector<const InterfaceInfo*> incoming{coclass.defaultInterface};
  incoming.insert(incoming.end(), coclass.otherInterfaces.begin(), coclass.otherInterfaces.end());
  for (const InterfaceInfo* i : incoming) {
    void* out = nullptr;
    EXPECT_EQ(ctrl->QueryInterface(i->iid, &out), S_OK) << i->name;
    if (out) static_cast<IUnknown*>(out)->Release();
  }
}

// Arguments of the declared types for a row.
std::vector<Variant> GoodArgs(const Row& row) {
  std::vector<Variant> args;
  for (const ParamInfo& p : row.params) {
    switch (p.type) {
      case VT_I2: args.push_back(Variant::I2(0)); break;
      case VT_I4: args.push_back(Variant::I4(0)); break;
      case VT_BSTR: args.push_back(Variant::Str("no-such-layout.lay")); break;
      default: ADD_FAILURE() << "unexpected parameter type";
    }
  }
  return args;
}

// Members are destroyed in reverse order: disp lets go of its reference first, then ctrl, and
// prompt last. The prompt thus outlives both references to the control.
class DispatchCall : public ::testing::Test {
 protected:
  ScriptedPrompt prompt;  // answers whatever a method asks
  ComPtr<CQuarnocxCtrl> ctrl = NewControl();
  ComPtr<IDispatch> disp = ctrl.As<IDispatch>();
};

TEST_F(DispatchCall, TypeInfoIsTheTypeLibrarysInterface) {
  ASSERT_TRUE(disp);
  // A pointer comparison: hosts get the type library's table, not the dispatch table. They
  // therefore read AddDRO as returning nothing, while Invoke on id 11 still yields a VT_BOOL.
  EXPECT_EQ(disp->GetTypeInfo(), &kDQuarnocxTypeLib);
  EXPECT_TRUE(ctrl.As<IDispatch>());
  ComPtr<IUnknown> byDispIid;
  EXPECT_EQ(ctrl->QueryInterface(kIidDQuarnocx, byDispIid.Out()), S_OK);
}

// All rows run in turn on one control, so later calls meet whatever state earlier ones left, such
// as StopEngine after StartEngine. Only the type of each result is checked, not its value. Methods
// declared VT_EMPTY must leave the result empty.
TEST_F(DispatchCall, EveryMethodAnswersByIdWithItsDeclaredResultType) {
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.name);
    DispParams params{GoodArgs(row)};
    Variant result;
    ASSERT_EQ(disp->Invoke(row.id, DISPATCH_METHOD, params, &result, nullptr), S_OK);
    EXPECT_EQ(result.Type(), row.result);
  }
}

TEST_F(DispatchCall, NamesResolveToTheirIdsCaseInsensitively) {
  for (const Row& row : kRows) {
    std::string lower = row.name;
    // The cast matters because std::tolower is undefined for negative values other than EOF, which
    // a plain char can hold.
    for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
    // Each method is looked up twice, for example as "InitEngine" and as "initengine"; both must
    // give 1.
    for (const std::string& name : {std::string(row.name), lower}) {
      const std::string names[] = {name};
      DISPID id = 0;
      EXPECT_EQ(disp->GetIDsOfNames(names, std::span(&id, 1)), S_OK) << name;
      EXPECT_EQ(id, row.id) << name;
    }
  }
  const std::string unknown[] = {"EncoderGetAbsolute"};
  // Starts at 0, so the check for DISPID_UNKNOWN proves that a failed lookup still writes the id.
  DISPID id = 0;
  EXPECT_EQ(disp->GetIDsOfNames(unknown, std::span(&id, 1)), DISP_E_UNKNOWNNAME);
  EXPECT_EQ(id, DISPID_UNKNOWN);
}

// Follows a late-bound call from end to end: the lower-case name resolves to -552, and that id is
// then invoked. The recorded dialog title proves the method ran, since an S_OK alone would not.
TEST_F(DispatchCall, InvokeByNameRunsTheMethod) {
  const std::string names[] = {"aboutbox"};
  DISPID id = 0;
  ASSERT_EQ(disp->GetIDsOfNames(names, std::span(&id, 1)), S_OK);
  DispParams none;
  ASSERT_EQ(disp->Invoke(id, DISPATCH_METHOD, none, nullptr, nullptr), S_OK);
  ASSERT_EQ(prompt.modalTitles.size(), 1u);
  EXPECT_EQ(prompt.modalTitles[0], "About Quarnocx Control");
}

TEST_F(DispatchCall, ArgumentsAreCoercedToTheDeclaredTypes) {
  // Late-bound callers pass what they have; numbers in text and wider
  // integers convert as long as they fit.
  DispParams params{{Variant::Str("2"), Variant::R8(3.0)}};
  // Id 21 takes two shorts, so the text "2" has to become 2 and the double 3.0 has to become 3.
  EXPECT_EQ(disp->Invoke(21, DISPATCH_METHOD, params, nullptr, nullptr), S_OK);
  // The variant below holds the address of this variable, so it has to stay alive until Invoke has
  // returned.
  BSTR name = ToBstr("no-such-layout.lay");
  DispParams byRef{{Variant::StrRef(&name)}};
  Variant result;
  EXPECT_EQ(disp->Invoke(12, DISPATCH_METHOD, byRef, &result, nullptr), S_OK);
  EXPECT_EQ(result.Type(), VT_BOOL);
}

// A call that must fail: the arguments go in declared order, and argErr is the zero-based index of
// the one at fault.
struct BadCall {
  const char* what;
  DISPID id;
  uint16_t flags;
  std::vector<Variant> args;
  HRESULT expected;
  int argErr;  // -1: not reported
};

// Most cases are wrong in one respect only. 40000 is an integer, but above a short's 32767, so it
// overflows instead of mismatching. Id 29 is one past the last positive id. The property put
// passes two well-typed arguments to id 14, so only the flag can be the reason it fails.
TEST_F(DispatchCall, BadCallsFailWithTheirCodes) {
  const std::vector<BadCall> cases = {
      {"argument for a method without parameters", 1, DISPATCH_METHOD, {Variant::I2(1)}, DISP_E_BADPARAMCOUNT, -1},
      {"too few arguments",
       9,
       DISPATCH_METHOD,
       {Variant::I2(1), Variant::I2(2), Variant::I2(3)},
       DISP_E_BADPARAMCOUNT,
       -1},
      {"too many arguments", 22, DISPATCH_METHOD, {Variant::I2(0), Variant::I2(0)}, DISP_E_BADPARAMCOUNT, -1},
      {"no arguments for AddDRO", 11, DISPATCH_METHOD, {}, DISP_E_BADPARAMCOUNT, -1},
      {"text that is no number", 22, DISPATCH_METHOD, {Variant::Str("encoder one")}, DISP_E_TYPEMISMATCH, 0},
      {"second argument is no number",
       15,
       DISPATCH_METHOD,
       {Variant::I2(0), Variant::Str("x")},
       DISP_E_TYPEMISMATCH,
       1},
      {"short out of range", 18, DISPATCH_METHOD, {Variant::I4(40000)}, DISP_E_OVERFLOW, 0},
      {"unknown id", 29, DISPATCH_METHOD, {}, DISP_E_MEMBERNOTFOUND, -1},
      {"id zero", 0, DISPATCH_METHOD, {}, DISP_E_MEMBERNOTFOUND, -1},
      {"standard id that is not ours", -550, DISPATCH_METHOD, {}, DISP_E_MEMBERNOTFOUND, -1},
      {"property get of a method", 1, DISPATCH_PROPERTYGET, {}, DISP_E_MEMBERNOTFOUND, -1},
      {"property put of a method",
       14,
       DISPATCH_PROPERTYPUT,
       {Variant::I2(0), Variant::I4(0)},
       DISP_E_MEMBERNOTFOUND,
       -1},
  };
  for (const BadCall& c : cases) {
    SCOPED_TRACE(c.what);
    DispParams params{c.args};
    Variant result;
    // 99 is an index no case expects, so an Invoke that never writes argErr fails the comparison
    // below.
    uint32_t argErr = 99;
    EXPECT_EQ(disp->Invoke(c.id, c.flags, params, &result, &argErr), c.expected);
    // For -1 nothing is asserted about argErr; its value after such a failure is left open.
    if (c.argErr >= 0) {
      EXPECT_EQ(argErr, uint32_t(c.argErr));
    }
    EXPECT_TRUE(result.IsEmpty());
    // Without the optional out-parameters the same call must fail the same way.
    DispParams again{c.args};
    // Runs on a fresh copy of the arguments, so the outcome can't depend on what the first call
    // did to params.
    EXPECT_EQ(disp->Invoke(c.id, c.flags, again, nullptr, nullptr), c.expected);
  }
  // None of the rejected calls got as far as opening a dialog.
  EXPECT_TRUE(prompt.modalTitles.empty());
}

}  // namespace
}  // namespace quarn::control
