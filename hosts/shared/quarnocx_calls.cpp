/*
 * Turns typed C++ calls into late-bound IDispatch calls: a wrapper packs its arguments into
 * variants, invokes a fixed dispatch id and coerces the answer to the type its caller expects. The
 * wrappers go through Invoke, directly or by way of InvokeBool and InvokeAs, so a null interface,
 * a failed call and a failed coercion are handled in one place. Nothing is kept between calls. The
 * ids of the control's main interface and of its panel overlap, so the pointer handed in decides
 * which method is addressed.
 */
#include "hosts/shared/quarnocx_calls.h"

#include <utility>
#include <vector>

namespace quarn::hosts::calls {

using namespace automation;

namespace {

// One method call; the result only when the call succeeded.
bool Invoke(IDispatch* control, DISPID id, std::vector<Variant> args, Variant* result) {
  // The null test for all wrappers: they pass their pointer on unchecked and answer their failure
  // value when it is null.
  if (!control) return false;
  DispParams params{std::move(args)};
  return Succeeded(control->Invoke(id, DISPATCH_METHOD, params, result, nullptr));
}

// False stands for three cases a caller cannot tell apart: the call failed, the result does not
// coerce to VT_BOOL, or the method itself answered false.
bool InvokeBool(IDispatch* control, DISPID id, std::vector<Variant> args = {}) {
  Variant result;
  if (!Invoke(control, id, std::move(args), &result)) return false;
  // Late binding: the result is taken as the declared type.
  Variant value;
  // The value is read only after the coercion succeeded; the order of the two tests matters.
  return Succeeded(result.ChangeType(VT_BOOL, value)) && value.AsBool();
}

// A result of `type`, or `fallback` when the call or the coercion fails.
template <class Get, class T>
T InvokeAs(IDispatch* control, DISPID id, std::vector<Variant> args, uint16_t type, Get get, T fallback) {
  // The return type is deduced from `fallback`, which is why callers spell out int16_t(-1) or
  // int32_t(0): a bare -1 would make it int.
  Variant result;
  if (!Invoke(control, id, std::move(args), &result)) return fallback;
  Variant value;
  if (Failed(result.ChangeType(type, value))) return fallback;
  return get(value);
}

// The order is x, y, width, height, unlike the left, right, top, bottom of a layout record. Each
// goes as a 16-bit value, so 32767 is the largest coordinate or size that fits.
std::vector<Variant> Rect(int16_t x, int16_t y, int16_t width, int16_t height) {
  return {Variant::I2(x), Variant::I2(y), Variant::I2(width), Variant::I2(height)};
}

}  // namespace

bool InitEngine(IDispatch* control) { return InvokeBool(control, kDispidInitEngine); }

void ConfigEngine(IDispatch* control) { Invoke(control, kDispidConfigEngine, {}, nullptr); }

bool StartEngine(IDispatch* control) { return InvokeBool(control, kDispidStartEngine); }

bool StopEngine(IDispatch* control) { return InvokeBool(control, kDispidStopEngine); }

bool SaveLayout(IDispatch* control) { return InvokeBool(control, kDispidSaveLayout); }

bool DeleteLayout(IDispatch* control) { return InvokeBool(control, kDispidDeleteLayout); }

bool AddEmergency(IDispatch* control, int16_t x, int16_t y, int16_t width, int16_t height) {
  return InvokeBool(control, kDispidAddEmergency, Rect(x, y, width, height));
}

void AddDRO(IDispatch* control, int16_t x, int16_t y, int16_t width, int16_t height) {
  // Declared without a result: whatever the control answers is not asked for.
  Invoke(control, kDispidAddDRO, Rect(x, y, width, height), nullptr);
}

bool LoadLayout(IDispatch* control, BSTR* fileName) {
  // Refused before the call, since the by-reference argument would have nothing to refer to.
  if (!fileName) return false;
  // The argument refers to the caller's own string, so a name the control puts there is seen by
  // the caller after the return.
  return InvokeBool(control, kDispidLoadLayout, {Variant::StrRef(fileName)});
}

void EncoderSetABSCount(IDispatch* control, int16_t encoder, int32_t count) {
  Invoke(control, kDispidEncoderSetABSCount, {Variant::I2(encoder), Variant::I4(count)}, nullptr);
}

// These four pass no result pointer and drop the status, so a failure goes unnoticed by the
// caller.
void SetupMotor(IDispatch* control) { Invoke(control, kDispidSetupMotor, {}, nullptr); }
void SetupUnits(IDispatch* control) { Invoke(control, kDispidSetupUnits, {}, nullptr); }
void CalibrateEncoders(IDispatch* control) { Invoke(control, kDispidCalibrateEncoders, {}, nullptr); }
void AboutBox(IDispatch* control) { Invoke(control, kDispidAboutBox, {}, nullptr); }

// From here on the ids belong to IQuarnocxPanel. kDispidAddJogPad is 1, the same number as
// kDispidInitEngine, so handing in the main interface would address InitEngine instead.
bool AddJogPad(IDispatch* panel, int16_t x, int16_t y, int16_t width, int16_t height) {
  return InvokeBool(panel, kDispidAddJogPad, Rect(x, y, width, height));
}

// The name goes by value here, unlike in LoadLayout, so the caller's string is not changed.
bool LoadLayoutWithJogPads(IDispatch* panel, const BSTR& fileName) {
  return InvokeBool(panel, kDispidLoadLayoutWithJogPads, {Variant::Str(fileName)});
}

int32_t EngineState(IDispatch* panel) {
  return InvokeAs(
      panel, kDispidEngineState, {}, VT_I4, [](const Variant& v) { return v.AsI4(); }, int32_t(0));
}

// A failed call reads 0.0, the same as an axis standing at zero; the result alone does not prove
// that the position was read.
double AxisPosition(IDispatch* panel, int16_t axis) {
  return InvokeAs(
      panel, kDispidAxisPosition, {Variant::I2(axis)}, VT_R8, [](const Variant& v) { return v.AsR8(); }, 0.0);
}

bool JogStart(IDispatch* panel, int16_t axis, int16_t direction, double speed) {
  return InvokeBool(panel, kDispidJogStart, {Variant::I2(axis), Variant::I2(direction), Variant::R8(speed)});
}

void JogStop(IDispatch* panel, int16_t axis) { Invoke(panel, kDispidJogStop, {Variant::I2(axis)}, nullptr); }

void TestMachineIO(IDispatch* panel) { Invoke(panel, kDispidTestMachineIO, {}, nullptr); }

bool JogStep(IDispatch* panel, int16_t axis, int16_t direction, double distance, double speed) {
  return InvokeBool(panel, kDispidJogStep,
                    {Variant::I2(axis), Variant::I2(direction), Variant::R8(distance), Variant::R8(speed)});
}

bool EmergencyClick(IDispatch* panel) { return InvokeBool(panel, kDispidEmergencyClick); }

BSTR WidgetInfo(IDispatch* panel, int16_t index) {
  return InvokeAs(
      panel, kDispidWidgetInfo, {Variant::I2(index)}, VT_BSTR, [](const Variant& v) { return v.AsStr(); }, BSTR());
}

// The fallback is -1 and not 0, so a level of 0 stays distinct from a call that failed.
int16_t InputLevel(IDispatch* panel, int16_t signal) {
  return InvokeAs(
      panel, kDispidInputLevel, {Variant::I2(signal)}, VT_I2, [](const Variant& v) { return v.AsI2(); }, int16_t(-1));
}

bool SaveLayoutTo(IDispatch* panel, const BSTR& fileName) {
  return InvokeBool(panel, kDispidSaveLayoutTo, {Variant::Str(fileName)});
}

// False also covers a failed call, so it does not prove that the axis is disabled.
bool AxisEnabled(IDispatch* panel, int16_t axis) { return InvokeBool(panel, kDispidAxisEnabled, {Variant::I2(axis)}); }

int16_t DisplayUnits(IDispatch* panel) {
  return InvokeAs(
      panel, kDispidDisplayUnits, {}, VT_I2, [](const Variant& v) { return v.AsI2(); }, int16_t(-1));
}

bool HomeAxis(IDispatch* panel, int16_t axis) { return InvokeBool(panel, kDispidHomeAxis, {Variant::I2(axis)}); }

bool HomeAll(IDispatch* panel) { return InvokeBool(panel, kDispidHomeAll); }

bool AxisHomed(IDispatch* panel, int16_t axis) { return InvokeBool(panel, kDispidAxisHomed, {Variant::I2(axis)}); }

bool UseOffsetSet(IDispatch* panel, int16_t set) { return InvokeBool(panel, kDispidUseOffsetSet, {Variant::I2(set)}); }

bool TouchOff(IDispatch* panel, int16_t axis, double value) {
  return InvokeBool(panel, kDispidTouchOff, {Variant::I2(axis), Variant::R8(value)});
}

int16_t ActiveOffsetSet(IDispatch* panel) {
  return InvokeAs(
      panel, kDispidActiveOffsetSet, {}, VT_I2, [](const Variant& v) { return v.AsI2(); }, int16_t(-1));
}

void SetupHoming(IDispatch* panel) { Invoke(panel, kDispidSetupHoming, {}, nullptr); }

}  // namespace quarn::hosts::calls
