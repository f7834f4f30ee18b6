#pragma once
// CQuarnocx: the embedded control as panelbench holds it. A container that
// creates the control by its class id on the dialog, and one method per
// control method the program uses, each a call by dispatch id.
#include <QRect>

#include "platform/automation/control_container.h"

namespace quarn::panelbench {

class CQuarnocx : public automation::ControlContainer {
 public:
  // `host`: the window the control puts its widgets on, also the parent.
  explicit CQuarnocx(QWidget* host);

  // Creates the control as a child at `rect` (pixels) with control id `id`.
  // A control that is invisible at run time keeps the container hidden.
  automation::HRESULT Create(const QRect& rect, int id);

  bool InitEngine();
  bool StartEngine();
  bool StopEngine();
  bool SaveLayout();
  bool DeleteLayout();
  bool AddEmergency(int16_t x, int16_t y, int16_t width, int16_t height);
  void AddDRO(int16_t x, int16_t y, int16_t width, int16_t height);
  bool LoadLayout(automation::BSTR* fileName);
  void EncoderSetABSCount(int16_t encoder, int32_t count);
};

}  // namespace quarn::panelbench
