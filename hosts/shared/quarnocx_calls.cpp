/*
 * Turns typed C++ calls into IDispatch::Invoke calls. Each function boxes its arguments as
 * Variants of the declared types and passes them with a fixed dispatch id through Invoke, directly
 * when no result is wanted or through InvokeBool when a boolean is. No state is kept between
 * calls.
 */
#include "hosts/shared/quarnocx_calls.h"

#include <utility>
#include <vector>

namespace quarn::hosts::calls {

using namespace automation;

namespace {

// One method call; the result only when the call succeeded.
bool Invoke(IDispatch* control, DISPID id, std::vector<Variant> args, Variant* result) {
  if (!control) return false;
  DispParams params{std::move(args)};
  return Succeeded(control->Invoke(id, DISPATCH_METHOD, params, result, nullptr));
}

// False covers three outcomes a host cannot tell apart: the call failed, its result did not
// convert to a boolean, or the control answered false.
bool InvokeBool(IDispatch* control, DISPID id, std::vector<Variant> args = {}) {
  Variant result;
  if (!Invoke(control, id, std::move(args), &result)) return false;
  // Late binding: the result is taken as the declared type.
  Variant value;
  return Succeeded(result.ChangeType(VT_BOOL, value)) && value.AsBool();
}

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
  // Checked here because the argument wraps this very pointer, and the control may write a new
  // name through it.
  if (!fileName) return false;
  return InvokeBool(control, kDispidLoadLayout, {Variant::StrRef(fileName)});
}

void EncoderSetABSCount(IDispatch* control, int16_t encoder, int32_t count) {
  Invoke(control, kDispidEncoderSetABSCount, {Variant::I2(encoder), Variant::I4(count)}, nullptr);
}

// The panel numbers its methods separately: id 1 is AddJogPad here but InitEngine on the control's
// main interface, so `panel` must be the IQuarnocxPanel pointer.
bool AddJogPad(IDispatch* panel, int16_t x, int16_t y, int16_t width, int16_t height) {
  return InvokeBool(panel, kDispidAddJogPad, Rect(x, y, width, height));
}

}  // namespace quarn::hosts::calls
