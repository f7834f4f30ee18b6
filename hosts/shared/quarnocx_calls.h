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

// The class and its second interface, IQuarnocxPanel.
using control::kClsidQuarnocx;
using control::kIidQuarnocxPanel;

enum QuarnocxDispid : automation::DISPID {
  kDispidInitEngine = 1,
  kDispidConfigEngine = 2,
  kDispidStartEngine = 3,
  kDispidStopEngine = 4,
  kDispidSetupMotor = 6,
  kDispidSaveLayout = 7,
  kDispidDeleteLayout = 8,
  kDispidAddEmergency = 9,
  kDispidSetupUnits = 10,
  kDispidAddDRO = 11,
  kDispidLoadLayout = 12,
  kDispidCalibrateEncoders = 13,
  kDispidEncoderSetABSCount = 15,
  kDispidAboutBox = -552,
};

// On IQuarnocxPanel: jog pads and what an operator program reads and does.
enum QuarnocxPanelDispid : automation::DISPID {
  kDispidAddJogPad = 1,
  kDispidLoadLayoutWithJogPads = 2,
  kDispidEngineState = 3,
  kDispidAxisPosition = 4,
  kDispidJogStart = 5,
  kDispidJogStop = 6,
  kDispidJogStep = 7,
  kDispidEmergencyClick = 8,
  kDispidWidgetInfo = 9,
  kDispidInputLevel = 10,
  kDispidHomeAxis = 11,
  kDispidHomeAll = 12,
  kDispidAxisHomed = 13,
  kDispidUseOffsetSet = 14,
  kDispidTouchOff = 15,
  kDispidSetupHoming = 16,
  kDispidTestMachineIO = 17,
  kDispidSaveLayoutTo = 18,
  kDispidAxisEnabled = 19,
  kDispidDisplayUnits = 20,
  kDispidActiveOffsetSet = 21,
};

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
void SetupMotor(automation::IDispatch* control);
void SetupUnits(automation::IDispatch* control);
void CalibrateEncoders(automation::IDispatch* control);
void AboutBox(automation::IDispatch* control);
// On the control's IQuarnocxPanel. Where a call fails: EngineState 0,
// AxisPosition 0, InputLevel, DisplayUnits and ActiveOffsetSet -1,
// WidgetInfo empty.
bool AddJogPad(automation::IDispatch* panel, int16_t x, int16_t y, int16_t width, int16_t height);
bool LoadLayoutWithJogPads(automation::IDispatch* panel, const automation::BSTR& fileName);
int32_t EngineState(automation::IDispatch* panel);
double AxisPosition(automation::IDispatch* panel, int16_t axis);
bool JogStart(automation::IDispatch* panel, int16_t axis, int16_t direction, double speed);
void JogStop(automation::IDispatch* panel, int16_t axis);
bool JogStep(automation::IDispatch* panel, int16_t axis, int16_t direction, double distance, double speed);
bool EmergencyClick(automation::IDispatch* panel);
automation::BSTR WidgetInfo(automation::IDispatch* panel, int16_t index);
int16_t InputLevel(automation::IDispatch* panel, int16_t signal);
bool SaveLayoutTo(automation::IDispatch* panel, const automation::BSTR& fileName);
bool AxisEnabled(automation::IDispatch* panel, int16_t axis);
int16_t DisplayUnits(automation::IDispatch* panel);
bool HomeAxis(automation::IDispatch* panel, int16_t axis);
bool HomeAll(automation::IDispatch* panel);
bool AxisHomed(automation::IDispatch* panel, int16_t axis);
bool UseOffsetSet(automation::IDispatch* panel, int16_t set);
bool TouchOff(automation::IDispatch* panel, int16_t axis, double value);
int16_t ActiveOffsetSet(automation::IDispatch* panel);
// The control's "Homing and travel" dialog, modal.
void SetupHoming(automation::IDispatch* panel);
// The control's Machine I/O dialog, modal.
void TestMachineIO(automation::IDispatch* panel);

}  // namespace calls
}  // namespace quarn::hosts
