// The wrapper's calls against a recording dispatch object: each method goes
// by its dispatch id with exactly the declared argument types, so a late
// binder's coercion cannot hide a wrong type.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "hosts/shared/quarnocx_calls.h"
#include "platform/automation/com_object.h"

namespace quarn::hosts {
namespace {

using namespace automation;

// One Invoke as the object received it. The arguments are copied, so they can be compared after
// the wrapper has returned and its own list is gone.
struct Call {
  DISPID id = 0;
  uint16_t flags = 0;
  std::vector<Variant> args;
  bool wantsResult = false;
};

// Stands in for the control. A test sets the answer and the status, makes a call through the
// wrapper and then reads what was recorded. Nothing here converts arguments, so a wrong type stays
// visible.
class RecordingDispatch final : public ComObject<IDispatch> {
 public:
  std::vector<Call> calls;
  Variant answer = Variant::Bool(true);
  HRESULT status = S_OK;
  // Runs inside Invoke, with the arguments as passed.
  std::function<void(DispParams&)> onInvoke;

  const InterfaceInfo* GetTypeInfo() override { return nullptr; }
  // Looking up names fails, so a wrapper that asked for an id by name would not get one.
  HRESULT GetIDsOfNames(std::span<const std::string>, std::span<DISPID>) override { return E_NOTIMPL; }
  HRESULT Invoke(DISPID id, uint16_t flags, DispParams& params, Variant* result, uint32_t*) override {
    // Recorded before the hook and the status check, so failed calls are counted as well.
    calls.push_back({id, flags, params.args, result != nullptr});
    if (onInvoke) onInvoke(params);
    // A failed call leaves the caller's result untouched, even if an answer is set.
    if (Failed(status)) return status;
    if (result) *result = answer;
    return S_OK;
  }
};

// One wrapper method with the call it must produce. The lambda fixes the arguments, and args lists
// the same values with their exact variant types.
struct Row {
  const char* name;
  std::function<bool(IDispatch*)> call;  // what the wrapper returned (true for void methods)
  DISPID id;
  std::vector<Variant> args;
  bool wantsResult;
};

// Covers two interfaces, each with its own numbering, so an id may appear twice: 2 is both
// ConfigEngine and LoadLayoutWithJogPads. The wrapper is given the object as a plain IDispatch,
// and the caller must pass the one whose numbering fits.
std::vector<Row> Rows() {
  using namespace calls;
  return {
      {"InitEngine", [](IDispatch* d) { return InitEngine(d); }, 1, {}, true},
      {"ConfigEngine",
       [](IDispatch* d) {
         ConfigEngine(d);
         return true;
       },
       2,
       {},
       false},
      {"StartEngine", [](IDispatch* d) { return StartEngine(d); }, 3, {}, true},
      {"StopEngine", [](IDispatch* d) { return StopEngine(d); }, 4, {}, true},
      {"SaveLayout", [](IDispatch* d) { return SaveLayout(d); }, 7, {}, true},
      {"DeleteLayout", [](IDispatch* d) { return DeleteLayout(d); }, 8, {}, true},
      {"AddEmergency",
       [](IDispatch* d) { return AddEmergency(d, 10, -10, 50, 20); },
       9,
       {Variant::I2(10), Variant::I2(-10), Variant::I2(50), Variant::I2(20)},
       true},
      {"AddDRO",
       [](IDispatch* d) {
         AddDRO(d, 30, 30, 150, 25);
         return true;
       },
       11,
       {Variant::I2(30), Variant::I2(30), Variant::I2(150), Variant::I2(25)},
       false},
      {"EncoderSetABSCount",
       [](IDispatch* d) {
         // The count travels as a 32-bit value: 888888 is far above 32767, the most an I2 can
         // hold.
         EncoderSetABSCount(d, 1, 888888);
         return true;
       },
       15,
       {Variant::I2(1), Variant::I4(888888)},
       false},
      // IQuarnocxPanel's.
      {"LoadLayoutWithJogPads",
       [](IDispatch* d) { return LoadLayoutWithJogPads(d, u"a.lay"); },
       2,
       {Variant::Str(u"a.lay")},
       true},
      {"JogStart",
       [](IDispatch* d) { return JogStart(d, 1, 0, 0.3); },
       5,
       {Variant::I2(1), Variant::I2(0), Variant::R8(0.3)},
       true},
      {"JogStop",
       [](IDispatch* d) {
         JogStop(d, 2);
         return true;
       },
       6,
       {Variant::I2(2)},
       false},
      {"JogStep",
       [](IDispatch* d) { return JogStep(d, 0, 1, 0.1, 0.5); },
       7,
       {Variant::I2(0), Variant::I2(1), Variant::R8(0.1), Variant::R8(0.5)},
       true},
      {"EmergencyClick", [](IDispatch* d) { return EmergencyClick(d); }, 8, {}, true},
      {"SaveLayoutTo", [](IDispatch* d) { return SaveLayoutTo(d, u"b.lay"); }, 18, {Variant::Str(u"b.lay")}, true},
      {"AxisEnabled", [](IDispatch* d) { return AxisEnabled(d, 3); }, 19, {Variant::I2(3)}, true},
      {"HomeAxis", [](IDispatch* d) { return HomeAxis(d, 2); }, 11, {Variant::I2(2)}, true},
      {"HomeAll", [](IDispatch* d) { return HomeAll(d); }, 12, {}, true},
      {"AxisHomed", [](IDispatch* d) { return AxisHomed(d, 1); }, 13, {Variant::I2(1)}, true},
      {"UseOffsetSet", [](IDispatch* d) { return UseOffsetSet(d, 6); }, 14, {Variant::I2(6)}, true},
      {"TouchOff", [](IDispatch* d) { return TouchOff(d, 0, -12.5); }, 15, {Variant::I2(0), Variant::R8(-12.5)}, true},
      {"SetupHoming",
       [](IDispatch* d) {
         SetupHoming(d);
         return true;
       },
       16,
       {},
       false},
  };
}

TEST(QuarnocxCalls, EachMethodByItsIdWithItsTypes) {
  for (const Row& row : Rows()) {
    SCOPED_TRACE(row.name);
    // A new object for each row, so the count of one call below belongs to this method alone.
    ComPtr<RecordingDispatch> d = MakeComObject<RecordingDispatch>();
    EXPECT_TRUE(row.call(d.Get()));
    ASSERT_EQ(d->calls.size(), 1u);
    const Call& c = d->calls[0];
    EXPECT_EQ(c.id, row.id);
    EXPECT_EQ(c.flags, DISPATCH_METHOD);
    // Ends the test on a different count, since the loop indexes both lists together.
    ASSERT_EQ(c.args.size(), row.args.size());
    for (size_t i = 0; i < c.args.size(); ++i) {
      // The type is checked on its own, so a 1 sent as I4 where I2 is declared is reported as a
      // type mismatch.
      EXPECT_EQ(c.args[i].Type(), row.args[i].Type()) << "argument " << i;
      EXPECT_TRUE(c.args[i] == row.args[i]) << "argument " << i;
    }
    EXPECT_EQ(c.wantsResult, row.wantsResult);
  }
}

TEST(QuarnocxCalls, BoolResultsFalseOnFailureOrWithoutControl) {
  for (const Row& row : Rows()) {
    // The lambdas of void methods return true whatever happens, so they have no result to check.
    if (!row.wantsResult) continue;
    SCOPED_TRACE(row.name);
    // A null object is a normal case for the wrapper: it answers false and does not call.
    EXPECT_FALSE(row.call(nullptr));

    ComPtr<RecordingDispatch> d = MakeComObject<RecordingDispatch>();
    d->answer = Variant::Bool(false);
    EXPECT_FALSE(row.call(d.Get()));
    // The answer is set to true as well, so false can come only from the failed status.
    d->status = DISP_E_EXCEPTION;
    d->answer = Variant::Bool(true);
    EXPECT_FALSE(row.call(d.Get())) << "a failed call is not a success";
    // A late-bound result is taken as a bool.
    d->status = S_OK;
    // Any nonzero number will do for a control that does not return a real bool: I4 1 is true.
    d->answer = Variant::I4(1);
    EXPECT_TRUE(row.call(d.Get()));
    // A call that succeeds but returns an empty variant counts as false.
    d->answer = Variant();
    EXPECT_FALSE(row.call(d.Get()));
  }
}

// One object serves all six readings. Each answer is set before its call, and the recorded calls
// are compared afterwards, so the expected list must follow the order of the calls.
TEST(QuarnocxCalls, TheOperatorReadingsAndWhatAFailedCallGives) {
  ComPtr<RecordingDispatch> d = MakeComObject<RecordingDispatch>();
  d->answer = Variant::I4(0x242);
  EXPECT_EQ(calls::EngineState(d.Get()), 0x242);
  d->answer = Variant::R8(-1.25);
  EXPECT_EQ(calls::AxisPosition(d.Get(), 4), -1.25);
  d->answer = Variant::Str("DRO 1 2 3 4 0 0");
  EXPECT_EQ(calls::WidgetInfo(d.Get(), 0), u"DRO 1 2 3 4 0 0");
  d->answer = Variant::I2(1);
  EXPECT_EQ(calls::InputLevel(d.Get(), 25), 1);
  EXPECT_EQ(calls::DisplayUnits(d.Get()), 1);
  d->answer = Variant::I2(4);
  EXPECT_EQ(calls::ActiveOffsetSet(d.Get()), 4);
  // Pairs of id and arguments. AxisPosition(4), for example, must arrive as id 4 with a single I2
  // of 4, and InputLevel(25) as id 10 with an I2 of 25.
  const std::vector<std::pair<DISPID, std::vector<Variant>>> expected = {
      {3, {}}, {4, {Variant::I2(4)}}, {9, {Variant::I2(0)}}, {10, {Variant::I2(25)}}, {20, {}}, {21, {}}};
  ASSERT_EQ(d->calls.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(d->calls[i].id, expected[i].first);
    ASSERT_EQ(d->calls[i].args.size(), expected[i].second.size());
    for (size_t k = 0; k < expected[i].second.size(); ++k) EXPECT_TRUE(d->calls[i].args[k] == expected[i].second[k]);
  }
  // Nothing to ask, or the call failed: the documented fallbacks.
  d->status = DISP_E_EXCEPTION;
  // The null object and the failing one must give the same fallbacks: zero for state and position,
  // an empty text, and -1 for input level, units and offset set.
  for (IDispatch* target : {static_cast<IDispatch*>(nullptr), static_cast<IDispatch*>(d.Get())}) {
    EXPECT_EQ(calls::EngineState(target), 0);
    EXPECT_EQ(calls::AxisPosition(target, 0), 0.0);
    EXPECT_TRUE(calls::WidgetInfo(target, 0).empty());
    EXPECT_EQ(calls::InputLevel(target, 0), -1);
    EXPECT_EQ(calls::DisplayUnits(target), -1);
    EXPECT_EQ(calls::ActiveOffsetSet(target), -1);
  }
}

TEST(QuarnocxCalls, LoadLayoutPassesTheCallersStringByReference) {
  ComPtr<RecordingDispatch> d = MakeComObject<RecordingDispatch>();
  BSTR name = u"default.lay";
  BSTR* seen = nullptr;
  // The address is taken inside the call, while the arguments are as the wrapper passed them. A
  // failed ASSERT leaves only this lambda; seen then stays null and the comparison below fails
  // too.
  d->onInvoke = [&seen](DispParams& p) {
    ASSERT_EQ(p.args.size(), 1u);
    seen = p.args[0].StrRefPtr();
  };
  EXPECT_TRUE(calls::LoadLayout(d.Get(), &name));
  ASSERT_EQ(d->calls.size(), 1u);
  EXPECT_EQ(d->calls[0].id, 12);
  EXPECT_EQ(d->calls[0].args[0].Type(), VT_BYREF | VT_BSTR);
  // The same address, not just equal text: the control can write a new name into the caller's
  // string, which a copy would lose.
  EXPECT_EQ(seen, &name);
  EXPECT_TRUE(d->calls[0].wantsResult);

  // A null name is refused before the object is reached, so the count stays at the one call made
  // above.
  EXPECT_FALSE(calls::LoadLayout(d.Get(), nullptr));
  EXPECT_EQ(d->calls.size(), 1u) << "no call without a name";
}

}  // namespace
}  // namespace quarn::hosts
