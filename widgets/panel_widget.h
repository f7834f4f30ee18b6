#pragma once
// What every operator widget (DRO, emergency button, jog pad) offers the
// control. The control keeps the widgets in its WidgetList and walks them
// every 100 ms; layout files read and write the flags directly.
//
// Who calls what (all on the user-interface thread):
//   SetEngineBlock - the creator (AddDRO, AddEmergency), once, before the
//                    widget is parented to the host's window and shown.
//   Refresh        - the control's widget sweep, every 100 ms, and the
//                    control after dialogs that change scales. It must not
//                    allocate when nothing has changed.
//   CloseSizer     - the control, on the last widget of the list before it
//                    adds another; removes a shown sizer, else does nothing.
//   flags          - the widget sets delete-requested itself (options
//                    dialog); the sweep reads it and destroys the widget.
//                    Locked is set by the options dialog or a layout file.
//   GetStillCheck  - the control, when it builds its sweep table: what the
//                    sweep may compare instead of calling Refresh.
//   SetSweepFlags  - the control, once, when it lists the widget: two flags
//                    of the control the widget raises when its still check
//                    changes or it asks to be deleted.
//   SetOwner       - the control, when it lists the widget: told if the
//                    widget is destroyed by anyone else (its window's parent
//                    going); cleared before the control destroys it itself.
//
// Header-only and without Q_OBJECT, so nothing here needs moc; the concrete
// widgets add Q_OBJECT themselves when they need it.
#include <cstdint>

#include <QWidget>

#include "platform/ui/control_id.h"

namespace quarn::widgets {

class PanelWidget : public QWidget, public ui::ControlIdHolder {
 public:
  enum class Kind { Dro, Emergency, Jog };

  explicit PanelWidget(QWidget* parent = nullptr, Qt::WindowFlags flags = {}) : QWidget(parent, flags) {}
  PanelWidget(const PanelWidget&) = delete;
  PanelWidget& operator=(const PanelWidget&) = delete;
  ~PanelWidget() override {
    if (owner_) owner_->WidgetDestroyed(this, ownedKind_);
  }

  virtual Kind kind() const = 0;

  // The start of the control's EngineBlock; not owned. The widget must not
  // outlive the control (the control destroys its widgets when it goes).
  virtual void SetEngineBlock(uint8_t* block) { block_ = block; }
  uint8_t* EngineBlock() const { return block_; }

  virtual void Refresh() = 0;
  virtual void CloseSizer() {}

  // While the 32-bit block fields at `value` and `color` still hold
  // `lastValue` and `lastColor`, Refresh would do nothing, so the sweep need
  // not call it. False: Refresh has work every sweep (or nothing to compare).
  struct StillCheck {
    uint16_t value = 0;
    uint16_t color = 0;
    int32_t lastValue = 0;
    uint32_t lastColor = 0;
  };
  virtual bool GetStillCheck(StillCheck* /*check*/) const { return false; }

  // `checkChanged` is raised when GetStillCheck would answer otherwise than
  // before for a reason other than a Refresh; `deletePending` when the
  // widget asks to be deleted. Either may be null.
  void SetSweepFlags(bool* checkChanged, bool* deletePending) {
    checkChanged_ = checkChanged;
    deletePending_ = deletePending;
  }

  // Only the pointer value is used: the widget is half destroyed by then,
  // so its kind comes as it was when the owner was set.
  class Owner {
   public:
    virtual void WidgetDestroyed(const PanelWidget* widget, Kind kind) = 0;

   protected:
    ~Owner() = default;
  };
  void SetOwner(Owner* owner) {
    owner_ = owner;
    if (owner) ownedKind_ = kind();
  }

  uint8_t DeleteRequested() const { return deleteRequested_; }
  void SetDeleteRequested(uint8_t flag) {
    deleteRequested_ = flag;
    if (flag && deletePending_) *deletePending_ = true;
  }
  uint8_t Locked() const { return locked_; }
  void SetLocked(uint8_t flag) { locked_ = flag; }

 protected:
  void StillCheckChanged() {
    if (checkChanged_) *checkChanged_ = true;
  }

  uint8_t* block_ = nullptr;
  uint8_t deleteRequested_ = 0;  // byte flags, as the layout files carry them
  uint8_t locked_ = 0;

 private:
  bool* checkChanged_ = nullptr;  // the control's, which outlives its widgets
  bool* deletePending_ = nullptr;
  Owner* owner_ = nullptr;
  Kind ownedKind_ = Kind::Dro;
};

}  // namespace quarn::widgets
