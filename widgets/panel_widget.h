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
//
// Header-only and without Q_OBJECT, so nothing here needs moc; the concrete
// widgets add Q_OBJECT themselves when they need it.
#include <cstdint>

#include <QWidget>

namespace quarn::widgets {

class PanelWidget : public QWidget {
 public:
  enum class Kind { Dro, Emergency, Jog };

  explicit PanelWidget(QWidget* parent = nullptr, Qt::WindowFlags flags = {}) : QWidget(parent, flags) {}
  PanelWidget(const PanelWidget&) = delete;
  PanelWidget& operator=(const PanelWidget&) = delete;
  ~PanelWidget() override = default;

  virtual Kind kind() const = 0;

  // The start of the control's EngineBlock; not owned. The widget must not
  // outlive the control (the control destroys its widgets when it goes).
  virtual void SetEngineBlock(uint8_t* block) { block_ = block; }
  uint8_t* EngineBlock() const { return block_; }

  virtual void Refresh() = 0;
  virtual void CloseSizer() {}

  uint8_t DeleteRequested() const { return deleteRequested_; }
  void SetDeleteRequested(uint8_t flag) { deleteRequested_ = flag; }
  uint8_t Locked() const { return locked_; }
  void SetLocked(uint8_t flag) { locked_ = flag; }

 protected:
  uint8_t* block_ = nullptr;
  uint8_t deleteRequested_ = 0;  // byte flags, as the layout files carry them
  uint8_t locked_ = 0;
};

}  // namespace quarn::widgets
