/*
 * Describes the control's automation surface in static tables and routes late-bound calls to it.
 * kRows ties each dispatch id and name to a member function of CQuarnocxCtrl; two method lists are
 * derived from it and wrapped in interface descriptors, which the coclass and library descriptors
 * point at. DispatchQuarnocx goes back to the same rows to make a call. A new method therefore
 * needs an id in the header's enum and one row here.
 */
#include "control/quarnocx_typelib.h"

#include <array>

#include "control/quarnocx_ctrl.h"
#include "control/quarnocx_ids.h"
#include "control/quarnocx_panel.h"
#include "platform/automation/dispatch_rows.h"

namespace quarn::control {

using namespace automation;

namespace {

// Parameter names and types in positional order, shared by rows whose methods take the same
// arguments. Arrays used as template arguments need static storage, which namespace scope gives
// them.
constexpr ParamInfo kRect[] = {{"x", VT_I2}, {"y", VT_I2}, {"width", VT_I2}, {"height", VT_I2}};
constexpr ParamInfo kFileName[] = {{"FileName", VT_BSTR}};
constexpr ParamInfo kAxisColor[] = {{"Axis", VT_I2}, {"Color", VT_I4}};
constexpr ParamInfo kEncoder[] = {{"Encoder", VT_I2}};
// The encoder number travels as a 16-bit VT_I2 but the count as a 32-bit VT_I4: a count of 40000
// would not fit the former, whose largest value is 32767.
constexpr ParamInfo kEncoderCount[] = {{"Encoder", VT_I2}, {"newCount", VT_I4}};
constexpr ParamInfo kEncoderColor[] = {{"Encoder", VT_I2}, {"Color", VT_I4}};
constexpr ParamInfo kEncoderMemoryValue[] = {{"Encoder", VT_I2}, {"Memory", VT_I2}, {"Value", VT_I4}};
constexpr ParamInfo kEncoderMemory[] = {{"Encoder", VT_I2}, {"Memory", VT_I2}};

using C = CQuarnocxCtrl;

// _DQuarnocx, one row per method. AddDRO returns its bool through Invoke,
// while the type library declares it without a result, so callers that bind
// through the type library discard the value.
constexpr std::array kRows{
    Row<&C::InitEngine>(dispidInitEngine, "InitEngine"),
    Row<&C::ConfigEngine>(dispidConfigEngine, "ConfigEngine"),
    Row<&C::StartEngine>(dispidStartEngine, "StartEngine"),
    Row<&C::StopEngine>(dispidStopEngine, "StopEngine"),
    Row<&C::StartTimeFill>(dispidStartTimeFill, "StartTimeFill"),
    Row<&C::SetupMotor>(dispidSetupMotor, "SetupMotor"),
    Row<&C::SaveLayout>(dispidSaveLayout, "SaveLayout"),
    Row<&C::DeleteLayout>(dispidDeleteLayout, "DeleteLayout"),
    Row<&C::AddEmergency, kRect>(dispidAddEmergency, "AddEmergency"),
    Row<&C::SetupUnits>(dispidSetupUnits, "SetupUnits"),
    Row<&C::AddDRO, kRect>(dispidAddDRO, "AddDRO").DeclaredWithoutResult(),
    Row<&C::LoadLayout, kFileName>(dispidLoadLayout, "LoadLayout"),
    Row<&C::CalibrateEncoders>(dispidCalibrateEncoders, "CalibrateEncoders"),
    Row<&C::AxisChangeColor, kAxisColor>(dispidAxisChangeColor, "AxisChangeColor"),
    Row<&C::EncoderSetABSCount, kEncoderCount>(dispidEncoderSetABSCount, "EncoderSetABSCount"),
    Row<&C::EncoderSetINCCount, kEncoderCount>(dispidEncoderSetINCCount, "EncoderSetINCCount"),
    Row<&C::EncoderSetColor, kEncoderColor>(dispidEncoderSetColor, "EncoderSetColor"),
    Row<&C::EncoderZeroABS, kEncoder>(dispidEncoderZeroABS, "EncoderZeroABS"),
    Row<&C::EncoderZeroINC, kEncoder>(dispidEncoderZeroINC, "EncoderZeroINC"),
    Row<&C::EncoderSetMemory, kEncoderMemoryValue>(dispidEncoderSetMemory, "EncoderSetMemory"),
    Row<&C::EncoderUseMemory, kEncoderMemory>(dispidEncoderUseMemory, "EncoderUseMemory"),
    Row<&C::EncoderGetABS, kEncoder>(dispidEncoderGetABS, "EncoderGetABS"),
    Row<&C::EncoderGetINC, kEncoder>(dispidEncoderGetINC, "EncoderGetINC"),
    Row<&C::EncoderGetActiveMemory, kEncoder>(dispidEncoderGetActiveMemory, "EncoderGetActiveMemory"),
    Row<&C::EncoderGetABSmms, kEncoder>(dispidEncoderGetABSmms, "EncoderGetABSmms"),
    Row<&C::EncoderGetINCmms, kEncoder>(dispidEncoderGetINCmms, "EncoderGetINCmms"),
    Row<&C::EncoderGetABSinches, kEncoder>(dispidEncoderGetABSinches, "EncoderGetABSinches"),
    Row<&C::EncoderGetINCinches, kEncoder>(dispidEncoderGetINCinches, "EncoderGetINCinches"),
    Row<&C::AboutBox>(dispidAboutBox, "AboutBox"),
};

constexpr auto kTypeLibMethods = DeclaredMethods(kRows);
constexpr auto kDispatchMethods = DispatchMethods(kRows);

constexpr std::string_view kDispatchDoc = "Dispatch interface for Quarnocx Control";
constexpr std::string_view kEventsDoc = "Event interface for Quarnocx Control";

}  // namespace

// These two share one interface id and name and differ only in their method list, so the id cannot
// tell a reader which of them it holds.
const InterfaceInfo kDQuarnocxTypeLib{kIidDQuarnocx, "_DQuarnocx", kDispatchDoc, kTypeLibMethods};
const InterfaceInfo kDQuarnocxDispatch{kIidDQuarnocx, "_DQuarnocx", kDispatchDoc, kDispatchMethods};
// The empty list means the control declares no events, though the interface itself is still
// described.
const InterfaceInfo kDQuarnocxEvents{kIidDQuarnocxEvents, "_DQuarnocxEvents", kEventsDoc, {}};

namespace {
const InterfaceInfo* const kCoClassOthers[] = {&kIQuarnocxPanel};
}  // namespace

const CoClassInfo kQuarnocxCoClass{kClsidQuarnocx,     "Quarnocx",        "Quarnocx Control",
                                   &kDQuarnocxTypeLib, &kDQuarnocxEvents, kCoClassOthers};

namespace {
// _DQuarnocx appears once, in its type library form; adding kDQuarnocxDispatch as well would list
// the same interface id twice.
const InterfaceInfo* const kLibInterfaces[] = {&kDQuarnocxTypeLib, &kDQuarnocxEvents, &kIQuarnocxPanel};
const CoClassInfo* const kLibCoClasses[] = {&kQuarnocxCoClass};
}  // namespace

// Passes kRows rather than kDispatchMethods because the rows carry the member functions to call,
// while `method` only picks one. CallRow's HRESULT goes back to the caller unchanged, apart from
// the method's own value in `result`.
HRESULT DispatchQuarnocx(CQuarnocxCtrl& ctrl, const MethodInfo& method, std::span<Variant> args, Variant& result) {
  return CallRow(kRows, ctrl, method, args, result);
}

// The root of the descriptors: the coclass is reached through kLibCoClasses, and its dispatch and
// event interfaces through the coclass.
const TypeLibInfo kQuarnocxLib{kLibId,           "QUARNOCXLib",  kLibVersionMajor,
                               kLibVersionMinor, kLibLcid,       "Quarnocx ActiveX Control module",
                               "Quarnocx.hlp",   kLibInterfaces, kLibCoClasses};

}  // namespace quarn::control
