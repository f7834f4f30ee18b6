/*
 * Offers the control's operator methods through a second dispatch interface, driven by one table.
 * Each row of kPanelRows ties a dispatch id and name to a CQuarnocxCtrl method and its parameters;
 * the method list made from it feeds kIQuarnocxPanel, which name lookup and Invoke both use.
 * QueryQuarnocxPanel hands out a small object that holds a reference on the control and passes
 * calls on to it. The control methods at the end place jog pads, load layouts that contain them
 * and refresh their speeds.
 */
#include "control/quarnocx_panel.h"

#include <array>

#include "control/module_settings.h"
#include "control/quarnocx_ctrl.h"
#include "platform/automation/dispatch_helpers.h"
#include "platform/automation/dispatch_rows.h"
#include "widgets/vari_jog_display.h"

namespace quarn::control {

using namespace automation;

namespace {

// Each list follows the order and types of the C++ arguments: VT_I2 for int16_t, VT_R8 for double,
// VT_BSTR for a string. Methods with the same arguments share a list, as AxisPosition and JogStop
// share kAxis.
constexpr ParamInfo kRect[] = {{"x", VT_I2}, {"y", VT_I2}, {"width", VT_I2}, {"height", VT_I2}};
constexpr ParamInfo kFileName[] = {{"FileName", VT_BSTR}};
constexpr ParamInfo kAxis[] = {{"Axis", VT_I2}};
constexpr ParamInfo kJog[] = {{"Axis", VT_I2}, {"Direction", VT_I2}, {"Speed", VT_R8}};
constexpr ParamInfo kStep[] = {{"Axis", VT_I2}, {"Direction", VT_I2}, {"Distance", VT_R8}, {"Speed", VT_R8}};
constexpr ParamInfo kIndex[] = {{"Index", VT_I2}};
constexpr ParamInfo kSignal[] = {{"Signal", VT_I2}};
constexpr ParamInfo kSet[] = {{"Set", VT_I2}};
constexpr ParamInfo kAxisValue[] = {{"Axis", VT_I2}, {"Value", VT_R8}};

using C = CQuarnocxCtrl;

// IQuarnocxPanel, one row per method.
constexpr std::array kPanelRows{
    Row<&C::AddJogPad, kRect>(dispidAddJogPad, "AddJogPad"),
    Row<&C::LoadLayoutWithJogPads, kFileName>(dispidLoadLayoutWithJogPads, "LoadLayoutWithJogPads"),
    Row<&C::EngineState>(dispidEngineState, "EngineState"),
    Row<&C::AxisPosition, kAxis>(dispidAxisPosition, "AxisPosition"),
    Row<&C::JogStart, kJog>(dispidJogStart, "JogStart"),
    Row<&C::JogStop, kAxis>(dispidJogStop, "JogStop"),
    Row<&C::JogStep, kStep>(dispidJogStep, "JogStep"),
    Row<&C::EmergencyClick>(dispidEmergencyClick, "EmergencyClick"),
    Row<&C::WidgetInfo, kIndex>(dispidWidgetInfo, "WidgetInfo"),
    Row<&C::InputLevel, kSignal>(dispidInputLevel, "InputLevel"),
    Row<&C::HomeAxis, kAxis>(dispidHomeAxis, "HomeAxis"),
    Row<&C::HomeAll>(dispidHomeAll, "HomeAll"),
    Row<&C::AxisHomed, kAxis>(dispidAxisHomed, "AxisHomed"),
    Row<&C::UseOffsetSet, kSet>(dispidUseOffsetSet, "UseOffsetSet"),
    Row<&C::TouchOff, kAxisValue>(dispidTouchOff, "TouchOff"),
    Row<&C::SetupHoming>(dispidSetupHoming, "SetupHoming"),
    Row<&C::TestMachineIO>(dispidTestMachineIO, "TestMachineIO"),
    Row<&C::SaveLayoutTo, kFileName>(dispidSaveLayoutTo, "SaveLayoutTo"),
    Row<&C::AxisEnabled, kAxis>(dispidAxisEnabled, "AxisEnabled"),
    Row<&C::DisplayUnits>(dispidDisplayUnits, "DisplayUnits"),
    Row<&C::ActiveOffsetSet>(dispidActiveOffsetSet, "ActiveOffsetSet"),
};
// Built from the rows, so the methods described to callers and the ones Invoke can reach stay the
// same set.
constexpr auto kPanelMethods = DispatchMethods(kPanelRows);

// Keeps its own count, apart from the control's. However many references it has, it holds exactly
// one on the control, taken in the constructor and given back by the last Release.
class QuarnocxPanel final : public IDispatch {
 public:
  explicit QuarnocxPanel(CQuarnocxCtrl& control) : control_(control) { control_.AddRef(); }

  HRESULT QueryInterface(const IID& iid, void** out) override {
    if (!out) return E_POINTER;
    // Only this id is answered here. IUnknown goes to the control too, so a caller comparing
    // identities sees the panel and the control as one object.
    if (iid == kIidQuarnocxPanel) {
      *out = static_cast<IDispatch*>(this);
      AddRef();
      return S_OK;
    }
    // One object: every other interface is the control's own.
    return control_.QueryInterface(iid, out);
  }
  uint32_t AddRef() override { return ++refs_; }
  uint32_t Release() override {
    const uint32_t left = --refs_;
    if (left == 0) {
      // The reference is copied out first because control_ is gone after the delete. The control
      // is released last, since that may destroy it.
      CQuarnocxCtrl& control = control_;
      delete this;
      control.Release();
    }
    return left;
  }

  const InterfaceInfo* GetTypeInfo() override { return &kIQuarnocxPanel; }
  HRESULT GetIDsOfNames(std::span<const std::string> names, std::span<DISPID> ids) override {
    return GetIDsOfNamesFrom(kIQuarnocxPanel, names, ids);
  }
  HRESULT Invoke(DISPID id, uint16_t flags, DispParams& params, Variant* result, uint32_t* argErr) override {
    // A call flagged only as a property get or put is refused; one that combines a get with the
    // method flag passes.
    if (!(flags & DISPATCH_METHOD)) return DISP_E_MEMBERNOTFOUND;
    return InvokeWith(kIQuarnocxPanel, id, params, result, argErr,
                      [this](const MethodInfo& m, std::span<Variant> a, Variant& r) {
                        return CallRow(kPanelRows, control_, m, a, r);
                      });
  }

 private:
  // Private, so the object can only end through Release and cannot be put on the stack.
  ~QuarnocxPanel() = default;

  CQuarnocxCtrl& control_;
  uint32_t refs_ = 1;
};

}  // namespace

const InterfaceInfo kIQuarnocxPanel{kIidQuarnocxPanel, "IQuarnocxPanel",
                                    "Operator program interface for Quarnocx Control", kPanelMethods};

// Each call makes a new object. Its count starts at 1 and that reference belongs to the caller, so
// there is no AddRef here.
HRESULT QueryQuarnocxPanel(CQuarnocxCtrl& control, void** out) {
  if (!out) return E_POINTER;
  *out = static_cast<IDispatch*>(new QuarnocxPanel(control));
  return S_OK;
}

bool CQuarnocxCtrl::AddJogPad(int16_t x, int16_t y, int16_t width, int16_t height) {
  return PlaceJogPad(x, y, width, height) != nullptr;
}

// The true makes the reader keep the jog records that LoadLayout skips. The rest is shared,
// including the "dialog" name and the latch when no emergency button is left.
bool CQuarnocxCtrl::LoadLayoutWithJogPads(const BSTR& fileName) { return LoadLayoutFile(fileName, true); }

// Pads read their speed tables when placed, so SetupMotor calls this after its dialog; otherwise
// pads already on the window would keep the old speeds.
void CQuarnocxCtrl::RefreshJogSpeeds() {
  for (WidgetList::Position pos = widgets_.HeadPosition(); pos;) {
    widgets::PanelWidget* w = widgets_.GetNext(pos);
    // The cast gives null for a DRO or an emergency button, which are passed over.
    if (auto* pad = qobject_cast<widgets::VariJogDisplay*>(w)) pad->ReadSpeedTables();
  }
}

}  // namespace quarn::control
