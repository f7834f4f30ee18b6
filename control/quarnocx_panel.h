#pragma once
// IQuarnocxPanel: the control's second dispatch interface, which places jog
// pads (nothing in _DQuarnocx does). Reached by QueryInterface on the
// control with kIidQuarnocxPanel and listed in the type library:
//   1 AddJogPad(short x, short y, short width, short height) -> bool
//   2 LoadLayoutWithJogPads(string FileName) -> bool
//  11 HomeAxis(short Axis) -> bool
//  12 HomeAll() -> bool
//  13 AxisHomed(short Axis) -> bool
//  14 UseOffsetSet(short Set) -> bool
//  15 TouchOff(short Axis, double Value) -> bool
//  16 SetupHoming() -> void
//  17 TestMachineIO() -> void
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
  dispidHomeAxis = 11,
  dispidHomeAll = 12,
  dispidAxisHomed = 13,
  dispidUseOffsetSet = 14,
  dispidTouchOff = 15,
  dispidSetupHoming = 16,
  dispidTestMachineIO = 17,
};

extern const automation::InterfaceInfo kIQuarnocxPanel;

// The interface for `control` in *out (one reference); S_OK or E_POINTER.
automation::HRESULT QueryQuarnocxPanel(CQuarnocxCtrl& control, void** out);

}  // namespace quarn::control
