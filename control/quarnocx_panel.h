#pragma once
// IQuarnocxPanel: the control's second dispatch interface, which places jog
// pads (nothing in _DQuarnocx does). Reached by QueryInterface on the
// control with kIidQuarnocxPanel and listed in the type library:
//   1 AddJogPad(short x, short y, short width, short height) -> bool
//   2 LoadLayoutWithJogPads(string FileName) -> bool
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
  dispidTestMachineIO = 17,
};

extern const automation::InterfaceInfo kIQuarnocxPanel;

// The interface for `control` in *out (one reference); S_OK or E_POINTER.
automation::HRESULT QueryQuarnocxPanel(CQuarnocxCtrl& control, void** out);

}  // namespace quarn::control
