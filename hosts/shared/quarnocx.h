#pragma once
// CQuarnocx: the embedded control as the test hosts hold it. A container
// that creates the control by its class id on the host's window, and one
// method per control method a host uses, each a call by dispatch id.
#include <utility>

#include <QRect>

#include "platform/automation/control_container.h"

namespace quarn::hosts {

class CQuarnocx : public automation::ControlContainer {
 public:
  // `host`: the window the control puts its widgets on, also the parent.
  explicit CQuarnocx(QWidget* host);

  // Creates the control as a child at `rect` (pixels) with control id `id`.
  // A control that is invisible at run time keeps the container hidden.
  automation::HRESULT Create(const QRect& rect, int id);

  bool InitEngine();
  void ConfigEngine();
  bool StartEngine();
  bool StopEngine();
  bool SaveLayout();
  bool DeleteLayout();
  bool AddEmergency(int16_t x, int16_t y, int16_t width, int16_t height);
  void AddDRO(int16_t x, int16_t y, int16_t width, int16_t height);
  bool LoadLayout(automation::BSTR* fileName);
  void EncoderSetABSCount(int16_t encoder, int32_t count);

  // Every method above calls `caller` instead of the control when one is
  // given: a test's recorder that passes the call on. Null goes back to the
  // control itself.
  void SetCaller(automation::ComPtr<automation::IDispatch> caller) { caller_ = std::move(caller); }

 private:
  automation::IDispatch* Target() const { return caller_ ? caller_.Get() : Dispatch(); }

  automation::ComPtr<automation::IDispatch> caller_;
};

}  // namespace quarn::hosts
