#pragma once
// The jog pad: a ball under a crosshair with which the operator moves two
// axes by hand. A left press in one of the four quadrants around the centre
// starts a jog on the horizontal and on the vertical axis; while the button
// is held the commanded speed of each follows the pointer's distance from
// the centre, the pointer confined to the quadrant it started in; the
// release stops both. Four hot keys jog one axis while held, once the
// configuration dialog (right click) has been closed once. A press on the
// 5-pixel border band shows or hides the sizer of an unlocked pad.
//
// The pad writes only the jog fields of the axis records, its starts and
// stops through the control's engine::JogGate, and reads nothing else of
// the block. Whatever takes the operator's hold away ends the pad's jogs at
// once: focus lost, the pad hidden, its window deactivated, its options
// dialog opening, its destruction; nothing but a new press starts one again
// (an auto-repeated key press starts nothing). Its speeds come from the motor settings
// (jog_speed_table.h); the creator calls ReadSpeedTables once the pad is
// made, and again whenever those settings may have changed.
//
// Life: construct, SetEngineBlock, SetJogGate, ReadSpeedTables, Create on the host's
// window; a layout loader then sets axes, lock, hot keys directly.
#include <array>
#include <cstdint>

#include <QRect>

#include "engine/jog_gate.h"
#include "widgets/jog_geometry.h"
#include "widgets/jog_speed_table.h"
#include "widgets/jog_start.h"
#include "widgets/panel_widget.h"
#include "widgets/widget_sizer.h"

namespace quarn::settings {
class SettingsReader;
}

namespace quarn::widgets {

class VariJogDisplay : public PanelWidget, public engine::JogOwner {
  Q_OBJECT

 public:
  // `settings` gives the motor settings; it must outlive the pad.
  explicit VariJogDisplay(const settings::SettingsReader& settings);
  ~VariJogDisplay() override;

  Kind kind() const override { return Kind::Jog; }

  // The window: a visible child of `parent` at `rect` (parent's client
  // coordinates) with control id `controlId`. False when there is no parent.
  bool Create(QWidget* parent, const QRect& rect, int controlId);

  // Where the pad's jogs start and stop; without one the pad jogs nothing.
  // Not owned; it must outlive the pad.
  void SetJogGate(engine::JogGate* gate) { gate_ = gate; }

  // The control ended the pad's jogs: a held drag is dropped.
  void JogsEnded() override;

  // Nothing changes with time on a pad.
  void Refresh() override {}
  void CloseSizer() override { sizer_.Close(); }

  // Hot-key speeds for every axis, and the mouse speeds of the two chosen
  // axes (0 for an axis that is not one of X to C), from the settings.
  void ReadSpeedTables();

  // What layout files carry.
  int32_t HorizontalAxis() const { return hAxis_; }
  int32_t VerticalAxis() const { return vAxis_; }
  // Sets both and re-reads the mouse speeds for them.
  void SetAxes(int32_t horizontal, int32_t vertical);
  bool HotKeysSet() const { return hotKeysSet_; }
  void SetHotKeysSet(bool on) { hotKeysSet_ = on; }
  // Horizontal plus, horizontal minus, vertical plus, vertical minus.
  const HotKeys& Keys() const { return keys_; }
  void SetKeys(const HotKeys& keys) { keys_ = keys; }

  // State, for tests and scripting hosts.
  bool HasFocusFlag() const { return hasFocus_; }
  bool Dragging() const { return dragging_; }
  int32_t Dx() const { return dx_; }
  double HorizontalFraction() const { return hFraction_; }
  JogBox QuadrantBox() const { return box_; }
  int32_t HorizontalMouseSpeed() const { return hSpeed_; }
  int32_t VerticalMouseSpeed() const { return vSpeed_; }
  int32_t HorizontalMouseAcceleration() const { return hAccel_; }
  const JogSpeedTable& HotKeySpeeds() const { return hotKeySpeeds_; }
  WidgetSizer* Sizer() const { return sizer_.Get(); }
  // The client area inside the border, in widget coordinates.
  QRect ClientRect() const;

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void Press(QPoint at);
  void Drag(QPoint at);
  void Release();
  void MouseStart();
  // A fault: the jogs this pad started get their stop requests, and a drag
  // is dropped so that no later move steers them.
  void EndJogs();
  void DropDrag();
  // The hot keys; true when the event was consumed.
  bool HotKey(QEvent* event);
  void RunOptions();
  void ReadMouseSpeeds();
  QPoint ToClient(QPointF widgetPoint) const;

  const settings::SettingsReader& settings_;
  engine::JogGate* gate_ = nullptr;
  SizerSlot sizer_;
  bool hasFocus_ = false;
  double hFraction_ = 0.0;
  double vFraction_ = 0.0;
  int32_t width_ = 100;
  int32_t height_ = 100;
  int32_t dx_ = 0;
  int32_t dy_ = 0;
  int32_t cx_ = 50;
  int32_t cy_ = 50;
  bool dragging_ = false;
  int32_t hAxis_ = 0;
  int32_t vAxis_ = 1;
  int32_t hSpeed_ = 0;
  int32_t vSpeed_ = 0;
  int32_t hAccel_ = 0;
  int32_t vAccel_ = 0;
  JogBox box_;
  HotKeys keys_{};
  bool hotKeysSet_ = false;
  JogSpeedTable hotKeySpeeds_{};
};

}  // namespace quarn::widgets
