#pragma once
// IQuarnocxPanel: the control's second dispatch interface, what an operator
// program needs and _DQuarnocx lacks (jog pads, the engine's state, keyboard
// jogs). Reached by QueryInterface on the control with kIidQuarnocxPanel and
// listed in the type library:
//   1 AddJogPad(short x, short y, short width, short height) -> bool
//   2 LoadLayoutWithJogPads(string FileName) -> bool
//   3 EngineState() -> long             4 AxisPosition(short Axis) -> double
//   5 JogStart(short Axis, short Direction, double Speed) -> bool
//   6 JogStop(short Axis)
//   7 JogStep(short Axis, short Direction, double Distance, double Speed) -> bool
//   8 EmergencyClick() -> bool          9 WidgetInfo(short Index) -> string
//  10 InputLevel(short Signal) -> short
//  11 HomeAxis(short Axis) -> bool
//  12 HomeAll() -> bool
//  13 AxisHomed(short Axis) -> bool
//  14 UseOffsetSet(short Set) -> bool
//  15 TouchOff(short Axis, double Value) -> bool
//  16 SetupHoming() -> void
//  17 TestMachineIO() -> void
//  18 SaveLayoutTo(string FileName) -> bool
//  19 AxisEnabled(short Axis) -> bool  20 DisplayUnits() -> short
//  21 ActiveOffsetSet() -> short
// Each QueryInterface hands out a small object of its own that keeps the
// control alive and answers every other interface with the control's.
#include "control/quarnocx_ids.h"
#include "platform/automation/interfaces.h"
#include "platform/automation/typelib.h"

namespace quarn::control {

class CQuarnocxCtrl;

enum PanelDispId : automation::DISPID {
  dispidAddJogPad = 1,
  dispidLoadLayoutWithJogPads = 2,
  dispidEngineState = 3,
  dispidAxisPosition = 4,
  dispidJogStart = 5,
  dispidJogStop = 6,
  dispidJogStep = 7,
  dispidEmergencyClick = 8,
  dispidWidgetInfo = 9,
  dispidInputLevel = 10,
  dispidHomeAxis = 11,
  dispidHomeAll = 12,
  dispidAxisHomed = 13,
  dispidUseOffsetSet = 14,
  dispidTouchOff = 15,
  dispidSetupHoming = 16,
  dispidTestMachineIO = 17,
  dispidSaveLayoutTo = 18,
  dispidAxisEnabled = 19,
  dispidDisplayUnits = 20,
  dispidActiveOffsetSet = 21,
};

extern const automation::InterfaceInfo kIQuarnocxPanel;

// The interface for `control` in *out (one reference); S_OK or E_POINTER.
automation::HRESULT QueryQuarnocxPanel(CQuarnocxCtrl& control, void** out);

}  // namespace quarn::control
