#pragma once
// The type library QUARNOCXLib and the control's dispatch table, as static
// descriptors made from one table of rows, and the call of each row. They
// differ in one row: AddDRO returns a bool through the dispatch table, while
// the type library declares it without a result, so callers that bind
// through the type library discard the value.
#include <span>

#include "platform/automation/typelib.h"

namespace quarn::control {

class CQuarnocxCtrl;

// Dispatch identifiers of _DQuarnocx.
enum DispId : automation::DISPID {
  dispidInitEngine = 1,
  dispidConfigEngine = 2,
  dispidStartEngine = 3,
  dispidStopEngine = 4,
  dispidStartTimeFill = 5,
  dispidSetupMotor = 6,
  dispidSaveLayout = 7,
  dispidDeleteLayout = 8,
  dispidAddEmergency = 9,
  dispidSetupUnits = 10,
  dispidAddDRO = 11,
  dispidLoadLayout = 12,
  dispidCalibrateEncoders = 13,
  dispidAxisChangeColor = 14,
  dispidEncoderSetABSCount = 15,
  dispidEncoderSetINCCount = 16,
  dispidEncoderSetColor = 17,
  dispidEncoderZeroABS = 18,
  dispidEncoderZeroINC = 19,
  dispidEncoderSetMemory = 20,
  dispidEncoderUseMemory = 21,
  dispidEncoderGetABS = 22,
  dispidEncoderGetINC = 23,
  dispidEncoderGetActiveMemory = 24,
  dispidEncoderGetABSmms = 25,
  dispidEncoderGetINCmms = 26,
  dispidEncoderGetABSinches = 27,
  dispidEncoderGetINCinches = 28,
  dispidAboutBox = automation::DISPID_ABOUTBOX,
};

// _DQuarnocx as the type library describes it (what GetTypeInfo hands out).
extern const automation::InterfaceInfo kDQuarnocxTypeLib;
// _DQuarnocx as Invoke dispatches it.
extern const automation::InterfaceInfo kDQuarnocxDispatch;
extern const automation::InterfaceInfo kDQuarnocxEvents;
extern const automation::CoClassInfo kQuarnocxCoClass;
extern const automation::TypeLibInfo kQuarnocxLib;

// Calls the method of `ctrl` that `method` (a row of kDQuarnocxDispatch)
// names, with arguments already coerced to its declared types.
automation::HRESULT DispatchQuarnocx(CQuarnocxCtrl& ctrl, const automation::MethodInfo& method,
                                     std::span<automation::Variant> args, automation::Variant& result);

}  // namespace quarn::control
