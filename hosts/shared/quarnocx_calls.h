#pragma once
// The control's methods as the test hosts call them: by dispatch id, with
// the parameter and result types the hosts were built against. The ids are the
// control's published dispatch ids; nothing is looked up at run time.
//
// Every call takes the control's IDispatch (null when there is no control)
// and answers false, or does nothing, when there is none or the call fails.
#include <cstdint>

#include "control/quarnocx_ids.h"
#include "platform/automation/interfaces.h"

namespace quarn::hosts {

// The class and its second interface, IQuarnocxPanel (it places jog pads).
using control::kClsidQuarnocx;
using control::kIidQuarnocxPanel;

enum QuarnocxDispid : automation::DISPID {
  kDispidInitEngine = 1,
  kDispidConfigEngine = 2,
  kDispidStartEngine = 3,
  kDispidStopEngine = 4,
  kDispidSaveLayout = 7,
  kDispidDeleteLayout = 8,
  kDispidAddEmergency = 9,
  kDispidAddDRO = 11,
  kDispidLoadLayout = 12,
  kDispidEncoderSetABSCount = 15,
};

// On IQuarnocxPanel.
inline constexpr automation::DISPID kDispidAddJogPad = 1;

namespace calls {

bool InitEngine(automation::IDispatch* control);
void ConfigEngine(automation::IDispatch* control);
bool StartEngine(automation::IDispatch* control);
bool StopEngine(automation::IDispatch* control);
bool SaveLayout(automation::IDispatch* control);
bool DeleteLayout(automation::IDispatch* control);
bool AddEmergency(automation::IDispatch* control, int16_t x, int16_t y, int16_t width, int16_t height);
void AddDRO(automation::IDispatch* control, int16_t x, int16_t y, int16_t width, int16_t height);
// The name goes by reference; the control may replace it.
bool LoadLayout(automation::IDispatch* control, automation::BSTR* fileName);
void EncoderSetABSCount(automation::IDispatch* control, int16_t encoder, int32_t count);
// On the control's IQuarnocxPanel.
bool AddJogPad(automation::IDispatch* panel, int16_t x, int16_t y, int16_t width, int16_t height);

}  // namespace calls
}  // namespace quarn::hosts
