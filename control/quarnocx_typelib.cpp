#include "control/quarnocx_typelib.h"

#include <array>

#include "control/quarnocx_ids.h"
#include "control/quarnocx_panel.h"

namespace quarn::control {

using namespace automation;

namespace {

constexpr ParamInfo kRect[] = {{"x", VT_I2}, {"y", VT_I2}, {"width", VT_I2}, {"height", VT_I2}};
constexpr ParamInfo kFileName[] = {{"FileName", VT_BSTR}};
constexpr ParamInfo kAxisColor[] = {{"Axis", VT_I2}, {"Color", VT_I4}};
constexpr ParamInfo kEncoder[] = {{"Encoder", VT_I2}};
constexpr ParamInfo kEncoderCount[] = {{"Encoder", VT_I2}, {"newCount", VT_I4}};
constexpr ParamInfo kEncoderColor[] = {{"Encoder", VT_I2}, {"Color", VT_I4}};
constexpr ParamInfo kEncoderMemoryValue[] = {{"Encoder", VT_I2}, {"Memory", VT_I2}, {"Value", VT_I4}};
constexpr ParamInfo kEncoderMemory[] = {{"Encoder", VT_I2}, {"Memory", VT_I2}};

// The 29 methods as the type library declares them.
constexpr std::array<MethodInfo, 29> kTypeLibMethods{{
    {dispidInitEngine, "InitEngine", {}, VT_BOOL, {}},
    {dispidConfigEngine, "ConfigEngine", {}, VT_EMPTY, {}},
    {dispidStartEngine, "StartEngine", {}, VT_BOOL, {}},
    {dispidStopEngine, "StopEngine", {}, VT_BOOL, {}},
    {dispidStartTimeFill, "StartTimeFill", {}, VT_EMPTY, {}},
    {dispidSetupMotor, "SetupMotor", {}, VT_EMPTY, {}},
    {dispidSaveLayout, "SaveLayout", {}, VT_BOOL, {}},
    {dispidDeleteLayout, "DeleteLayout", {}, VT_BOOL, {}},
    {dispidAddEmergency, "AddEmergency", kRect, VT_BOOL, {}},
    {dispidSetupUnits, "SetupUnits", {}, VT_EMPTY, {}},
    {dispidAddDRO, "AddDRO", kRect, VT_EMPTY, {}},
    {dispidLoadLayout, "LoadLayout", kFileName, VT_BOOL, {}},
    {dispidCalibrateEncoders, "CalibrateEncoders", {}, VT_EMPTY, {}},
    {dispidAxisChangeColor, "AxisChangeColor", kAxisColor, VT_EMPTY, {}},
    {dispidEncoderSetABSCount, "EncoderSetABSCount", kEncoderCount, VT_EMPTY, {}},
    {dispidEncoderSetINCCount, "EncoderSetINCCount", kEncoderCount, VT_EMPTY, {}},
    {dispidEncoderSetColor, "EncoderSetColor", kEncoderColor, VT_EMPTY, {}},
    {dispidEncoderZeroABS, "EncoderZeroABS", kEncoder, VT_EMPTY, {}},
    {dispidEncoderZeroINC, "EncoderZeroINC", kEncoder, VT_EMPTY, {}},
    {dispidEncoderSetMemory, "EncoderSetMemory", kEncoderMemoryValue, VT_EMPTY, {}},
    {dispidEncoderUseMemory, "EncoderUseMemory", kEncoderMemory, VT_EMPTY, {}},
    {dispidEncoderGetABS, "EncoderGetABS", kEncoder, VT_I4, {}},
    {dispidEncoderGetINC, "EncoderGetINC", kEncoder, VT_I4, {}},
    {dispidEncoderGetActiveMemory, "EncoderGetActiveMemory", kEncoder, VT_I2, {}},
    {dispidEncoderGetABSmms, "EncoderGetABSmms", kEncoder, VT_R8, {}},
    {dispidEncoderGetINCmms, "EncoderGetINCmms", kEncoder, VT_R8, {}},
    {dispidEncoderGetABSinches, "EncoderGetABSinches", kEncoder, VT_R8, {}},
    {dispidEncoderGetINCinches, "EncoderGetINCinches", kEncoder, VT_R8, {}},
    {dispidAboutBox, "AboutBox", {}, VT_EMPTY, {}},
}};

// The dispatch table is the same but for AddDRO, which returns its bool.
constexpr std::array<MethodInfo, 29> MakeDispatchMethods() {
  std::array<MethodInfo, 29> methods = kTypeLibMethods;
  for (MethodInfo& m : methods)
    if (m.id == dispidAddDRO) m.result = VT_BOOL;
  return methods;
}
constexpr std::array<MethodInfo, 29> kDispatchMethods = MakeDispatchMethods();

constexpr std::string_view kDispatchDoc = "Dispatch interface for Quarnocx Control";
constexpr std::string_view kEventsDoc = "Event interface for Quarnocx Control";

}  // namespace

const InterfaceInfo kDQuarnocxTypeLib{kIidDQuarnocx, "_DQuarnocx", kDispatchDoc, kTypeLibMethods};
const InterfaceInfo kDQuarnocxDispatch{kIidDQuarnocx, "_DQuarnocx", kDispatchDoc, kDispatchMethods};
const InterfaceInfo kDQuarnocxEvents{kIidDQuarnocxEvents, "_DQuarnocxEvents", kEventsDoc, {}};

const CoClassInfo kQuarnocxCoClass{kClsidQuarnocx, "Quarnocx", "Quarnocx Control", &kDQuarnocxTypeLib,
                                   &kDQuarnocxEvents};

namespace {
const InterfaceInfo* const kLibInterfaces[] = {&kDQuarnocxTypeLib, &kDQuarnocxEvents, &kIQuarnocxPanel};
const CoClassInfo* const kLibCoClasses[] = {&kQuarnocxCoClass};
}  // namespace

const TypeLibInfo kQuarnocxLib{kLibId,
                               "QUARNOCXLib",
                               kLibVersionMajor,
                               kLibVersionMinor,
                               kLibLcid,
                               "Quarnocx ActiveX Control module",
                               "Quarnocx.hlp",
                               kLibInterfaces,
                               kLibCoClasses};

}  // namespace quarn::control
