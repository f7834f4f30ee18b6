#pragma once
// The operator's latching emergency stop. It shows "E-Stop" while the engine
// block's emergency flag is clear and a flashing "Reset" while it is set. A
// click toggles the flag: latching switches every output off, releasing
// switches the six drive enables back on. Every sweep it watches the
// driver's heartbeat and latches the flag itself after more than ten silent
// sweeps; it never switches outputs from the watchdog.
//
// The state lives in the block, not here: several buttons show the same
// state and follow any other writer at their next Refresh.
//
// Life: construct, SetEngineBlock, SetHeartbeatWatch (the control's), Create
// on the host's window; the layout loader then sets locked and the three
// reserved values directly.
#include <cstdint>
#include <optional>

#include <QImage>
#include <QRect>

#include "widgets/emerg_pictures.h"
#include "widgets/panel_widget.h"
#include "widgets/widget_sizer.h"

namespace quarn::engine {
class EngineBlock;
}

namespace quarn::widgets {

class HeartbeatWatch;

// What a click on a released button does to the block: the emergency flag
// set and every output switched off.
void LatchEmergency(const engine::EngineBlock& block);

// Where a click toggles, in client coordinates; both ends belong to it.
struct EmergArea {
  int32_t left = 0;
  int32_t right = 0;
  int32_t top = 0;
  int32_t bottom = 0;
  friend bool operator==(const EmergArea&, const EmergArea&) = default;
};

constexpr EmergArea EmergActiveArea(int32_t cx, int32_t cy) { return {3, cx - 3, 3, cy - 3}; }
constexpr bool InEmergArea(const EmergArea& a, int32_t x, int32_t y) {
  return a.left <= x && x <= a.right && a.top <= y && y <= a.bottom;
}
// Where the picture is stretched to, in client coordinates: 3 pixels in.
inline QRect EmergPictureRect(int cx, int cy) { return QRect(3, 3, cx - 6, cy - 6); }

class EmergButton : public PanelWidget {
  Q_OBJECT

 public:
  EmergButton();
  ~EmergButton() override;

  Kind kind() const override { return Kind::Emergency; }

  // The window: a visible child of `parent` at `rect` (parent's client
  // coordinates) with control id `controlId`; creation loads the pictures
  // and starts the blink over. False when there is no parent.
  bool Create(QWidget* parent, const QRect& rect, int controlId);

  // The control's one heartbeat reading per sweep; not owned, and it must
  // outlive the button. Without one the button reads and clears the word
  // itself.
  void SetHeartbeatWatch(HeartbeatWatch* watch) { watch_ = watch; }

  // Watchdog and blinking, once per sweep.
  void Refresh() override;

  // Latches the emergency when it is clear, releases it when it is set,
  // switching the outputs, and shows the new picture at once.
  void Toggle();

  // Carried in layout files only; they do nothing here.
  uint8_t Reserved1() const { return reserved1_; }
  void SetReserved1(uint8_t v) { reserved1_ = v; }
  int32_t Reserved2() const { return reserved2_; }
  void SetReserved2(int32_t v) { reserved2_ = v; }
  int32_t Reserved3() const { return reserved3_; }
  void SetReserved3(int32_t v) { reserved3_ = v; }

  WidgetSizer* Sizer() const { return sizer_.Get(); }
  std::optional<uint8_t> LastShownState() const { return lastShown_; }
  EmergArea ActiveArea() const { return activeArea_; }
  int32_t BlinkStep() const { return blinkStep_; }
  int32_t BlinkPhase() const { return blinkPhase_; }
  // Resource number of the Reset picture the emergency state shows now.
  int BlinkPicture() const { return blinkPicture_; }
  int32_t MissedBeats() const { return missedBeats_; }
  // The client area inside the border, in widget coordinates.
  QRect ClientRect() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  const QImage& Picture(int resource) const;
  void RunOptions();

  SizerSlot sizer_;
  uint8_t reserved1_ = 0;
  int32_t reserved2_ = 0;
  int32_t reserved3_ = 0;
  std::optional<uint8_t> lastShown_;  // empty: the first Refresh repaints
  QImage resetLightToDark_;           // 146
  QImage eStop_;                      // 145
  QImage resetDarkToLight_;           // 147
  EmergArea activeArea_;
  int32_t blinkStep_ = 1;
  int32_t blinkPhase_ = 0;
  int blinkPicture_ = kPictureResetLightToDark;
  int32_t missedBeats_ = 0;

  HeartbeatWatch* watch_ = nullptr;
  // Set only while a toggle repaints the picture at once; 0 otherwise.
  int toggledPicture_ = 0;
};

}  // namespace quarn::widgets
