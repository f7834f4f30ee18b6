/*
 * Holds the control inside a Qt widget and forwards the hosts' calls to it. Create places the
 * container and makes the control; the other methods hand Target() to the function of the same
 * name in calls. Target() is evaluated on each call, so a change made through SetCaller applies
 * from the next one.
 */
#include "hosts/shared/quarnocx.h"

#include "hosts/shared/quarnocx_calls.h"
#include "platform/ui/control_id.h"

namespace quarn::hosts {

using namespace automation;

CQuarnocx::CQuarnocx(QWidget* host) : ControlContainer(host, host) {}

HRESULT CQuarnocx::Create(const QRect& rect, int id) {
  setGeometry(rect);
  ui::SetControlId(this, id);
  const HRESULT hr = CreateControl(kClsidQuarnocx);
  if (Failed(hr)) return hr;
  uint32_t misc = 0;
  // Hiding is best effort: without an IOleObject, or when the status query fails, the container
  // stays as it was and Create still returns CreateControl's result.
  if (IOleObject* ole = OleObject(); ole && Succeeded(ole->GetMiscStatus(&misc)) && (misc & OLEMISC_INVISIBLEATRUNTIME))
    hide();
  return hr;
}

bool CQuarnocx::InitEngine() { return calls::InitEngine(Target()); }
void CQuarnocx::ConfigEngine() { calls::ConfigEngine(Target()); }
bool CQuarnocx::StartEngine() { return calls::StartEngine(Target()); }
bool CQuarnocx::StopEngine() { return calls::StopEngine(Target()); }
bool CQuarnocx::SaveLayout() { return calls::SaveLayout(Target()); }
bool CQuarnocx::DeleteLayout() { return calls::DeleteLayout(Target()); }

bool CQuarnocx::AddEmergency(int16_t x, int16_t y, int16_t width, int16_t height) {
  return calls::AddEmergency(Target(), x, y, width, height);
}

void CQuarnocx::AddDRO(int16_t x, int16_t y, int16_t width, int16_t height) {
  calls::AddDRO(Target(), x, y, width, height);
}

bool CQuarnocx::LoadLayout(BSTR* fileName) { return calls::LoadLayout(Target(), fileName); }

void CQuarnocx::EncoderSetABSCount(int16_t encoder, int32_t count) {
  calls::EncoderSetABSCount(Target(), encoder, count);
}

}  // namespace quarn::hosts
