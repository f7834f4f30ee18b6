#pragma once
// The control object a host creates when it places Quarnocx on a window. It
// owns the memory the engine link needs (request record, EngineBlock,
// TimeFillBuffer, engine event), the values the encoder and motor functions
// read (CPU clock, units, encoder calibrations) and the WidgetList of the
// operator widgets it placed on the host's window, which a 100 ms sweep
// refreshes.
//
// Everything runs on the host's user-interface thread. The engine driver
// reads and writes the EngineBlock and the TimeFillBuffer at the same time
// from its own process; every access from here goes through
// engine::EngineBlock (one atomic access per field).
//
// The automation methods are members that Invoke calls by dispatch id; their
// bodies live in the files named after their area (quarnocx_ctrl_*.cpp).
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <QPointer>
#include <QWidget>
#include "control/control_window.h"
#include "control/host_access.h"

#include "control/sweep_table.h"
#include "control/widget_list.h"
#include "engine/engine_block.h"
#include "engine/jog_owners.h"
#include "platform/automation/com_ptr.h"
#include "platform/automation/interfaces.h"
#include "platform/automation/typelib.h"
#include "platform/device/device.h"
#include "platform/device/shared_region.h"
#include "platform/sysinfo/processor_clock.h"
#include "platform/ui/prompt.h"
#include "widgets/heartbeat_watch.h"
#include "widgets/panel_widget.h"

class QWidget;

namespace quarn::widgets {
class PanelWidget;
class LedDisplay;
class EmergButton;
class VariJogDisplay;
}  // namespace quarn::widgets

namespace quarn::control {

class CQuarnocxCtrl final : public automation::IDispatch,
                            public automation::IOleObject,
                            public automation::IViewObject,
                            public automation::ISpecifyPropertyPages,
                            public automation::IPersist,
                            public IQuarnocxHostAccess {
 public:
  using HRESULT = automation::HRESULT;

  // Reference count 1: the creator owns the first reference.
  CQuarnocxCtrl();
  CQuarnocxCtrl(const CQuarnocxCtrl&) = delete;
  CQuarnocxCtrl& operator=(const CQuarnocxCtrl&) = delete;

  // False when the shared buffers could not be made; such an object is
  // never handed out.
  bool Valid() const;

  // IUnknown
  HRESULT QueryInterface(const automation::IID& iid, void** out) override;
  uint32_t AddRef() override;
  uint32_t Release() override;

  // IDispatch: GetTypeInfo and GetIDsOfNames answer from the type library,
  // Invoke dispatches through the dispatch table.
  const automation::InterfaceInfo* GetTypeInfo() override;
  HRESULT GetIDsOfNames(std::span<const std::string> names, std::span<automation::DISPID> ids) override;
  HRESULT Invoke(automation::DISPID id, uint16_t flags, automation::DispParams& params, automation::Variant* result,
                 uint32_t* argErr) override;

  // IOleObject
  HRESULT SetClientSite(automation::IOleClientSite* site) override;
  HRESULT GetClientSite(automation::IOleClientSite** out) override;
  HRESULT DoVerb(int32_t verb, automation::IOleClientSite* site, QWidget* parent, const QRect* bounds) override;
  HRESULT EnumVerbs(std::vector<automation::OleVerb>* out) override;
  HRESULT GetUserType(std::string* out) override;
  HRESULT GetMiscStatus(uint32_t* out) override;
  HRESULT Close() override;

  // IViewObject: the design-time placeholder, white with an inscribed
  // ellipse in the painter's current pen and brush.
  HRESULT Draw(QPainter* painter, const QRect& bounds) override;

  // ISpecifyPropertyPages
  HRESULT GetPages(std::vector<automation::CLSID>* out) override;

  // IPersist
  HRESULT GetClassID(automation::CLSID* out) override;

  // IQuarnocxHostAccess
  uint8_t* EngineBlockData() override;
  uint8_t* TimeFillData() override;
  void DeliverTimer(int timerId) override;
  std::string ProfileCompany() override;
  std::string ProfileApplication() override;
  int WidgetCount() override;
  bool DescribeWidget(int index, std::string* kind, QWidget** window, std::string* state) override;

  // Automation methods, dispatch ids 1 to 28, then AboutBox (-552).
  bool InitEngine();
  void ConfigEngine();
  bool StartEngine();
  bool StopEngine();
  void StartTimeFill();
  void SetupMotor();
  bool SaveLayout();
  bool DeleteLayout();
  bool AddEmergency(int16_t x, int16_t y, int16_t width, int16_t height);
  void SetupUnits();
  bool AddDRO(int16_t x, int16_t y, int16_t width, int16_t height);
  bool LoadLayout(const automation::BSTR& fileName);
  void CalibrateEncoders();
  void AxisChangeColor(int16_t axis, int32_t color);
  void EncoderSetABSCount(int16_t encoder, int32_t newCount);
  void EncoderSetINCCount(int16_t encoder, int32_t newCount);
  void EncoderSetColor(int16_t encoder, int32_t color);
  void EncoderZeroABS(int16_t encoder);
  void EncoderZeroINC(int16_t encoder);
  void EncoderSetMemory(int16_t encoder, int16_t memory, int32_t value);
  void EncoderUseMemory(int16_t encoder, int16_t memory);
  int32_t EncoderGetABS(int16_t encoder);
  int32_t EncoderGetINC(int16_t encoder);
  int16_t EncoderGetActiveMemory(int16_t encoder);
  double EncoderGetABSmms(int16_t encoder);
  double EncoderGetINCmms(int16_t encoder);
  double EncoderGetABSinches(int16_t encoder);
  double EncoderGetINCinches(int16_t encoder);
  void AboutBox();

  // IQuarnocxPanel (quarnocx_panel.cpp), dispatch ids 1 and 2: jog pads.
  bool AddJogPad(int16_t x, int16_t y, int16_t width, int16_t height);
  bool LoadLayoutWithJogPads(const automation::BSTR& fileName);
  // Every jog pad re-reads its speeds from the motor settings.
  void RefreshJogSpeeds();
  // IQuarnocxPanel (quarnocx_ctrl_operator.cpp), dispatch ids 3 to 10 and
  // 18 to 21: what an operator program reads and does. Out-of-range
  // arguments answer false, -1 or an empty string and write nothing.
  int32_t EngineState();
  double AxisPosition(int16_t axis);
  bool JogStart(int16_t axis, int16_t direction, double speed);
  void JogStop(int16_t axis);
  bool JogStep(int16_t axis, int16_t direction, double distance, double speed);
  bool EmergencyClick();
  automation::BSTR WidgetInfo(int16_t index);
  int16_t InputLevel(int16_t signal);
  bool SaveLayoutTo(const automation::BSTR& fileName);
  bool AxisEnabled(int16_t axis);
  int16_t DisplayUnits();
  int16_t ActiveOffsetSet();
  // IQuarnocxPanel dispatch id 17 (quarnocx_ctrl_machine_io.cpp): the
  // Machine I/O dialog, modal.
  void TestMachineIO();

  // IQuarnocxPanel dispatch ids 11 to 16 (quarnocx_ctrl_homing.cpp): homing,
  // the work offsets and the homing dialog.
  bool HomeAxis(int16_t axis);
  bool HomeAll();
  bool AxisHomed(int16_t axis);
  bool UseOffsetSet(int16_t set);
  bool TouchOff(int16_t axis, double value);
  void SetupHoming();
  // From the motion timer: writes the stored offsets of every axis whose
  // homed flag turned 1, and moves HomeAll on. True while HomeAll has axes
  // left, so the timer keeps running.
  bool OnHomingTick();
  // After every load: the homed flags are 0 again, HomeAll is over.
  void ForgetHoming();

  // The host's window, which the widgets are children of: the in-place
  // site's window while in-place active, else the client site's window;
  // null when neither gives one.
  QWidget* HostWindow();
  bool InPlaceActive() const { return inPlaceActive_; }

  // The most widgets one control places. Qt paints sibling windows
  // recursively, one stack frame each, and the host's window overflowed an
  // 8 MiB stack at about 29,000 of them; this stays far below, for smaller
  // stacks and other windows on the host. Placements past it fail with
  // their creation message.
  static constexpr size_t kMaxWidgets = 10000;
  bool WidgetsFull() const { return widgets_.Count() >= kMaxWidgets; }

  // Widgets. AppendWidget takes ownership: the widget stays in the list
  // until the sweep, DestroyWidgets or the control's end destroys it. A
  // widget that is destroyed by someone else (its parent window going
  // first) leaves the list at once, so the sweep never sees it again.
  void AppendWidget(widgets::PanelWidget* widget);
  // Removes and destroys every widget, in list order; false when there was none.
  bool DestroyWidgets();
  const WidgetList& Widgets() const { return widgets_; }
  // Every DRO re-reads its scale and divisor (SelectSource), in list order;
  // after the dialogs that change them.
  void ReselectDroSources();

  // Every jog the control's widgets and dialogs started, by owner; they
  // start and stop through it.
  engine::JogOwners& Jogs() { return jogs_; }
  // Ends every jog the control started (the stop requests written now);
  // nothing restarts them but a new press.
  void EndAllJogs() { jogs_.EndAll(); }
  // The lease timer: renews the lease while a jog runs, then stops itself.
  void OnLeaseTimer();
  bool LeaseTimerActive() const;

  // The 100 ms sweep timer of the control's window. Starting it again
  // restarts it; the control never stops it.
  void StartSweepTimer();
  bool SweepTimerActive() const;
  // The timer message handler: the sweep runs whatever the id.
  void OnTimer(int timerId);
  // Refreshes every widget and destroys those that asked to be deleted.
  // Allocates nothing.
  void Sweep();

  engine::EngineBlock Block() const { return engine::EngineBlock(engineBlock_.data()); }
  engine::EngineBlock TimeFill() const { return engine::EngineBlock(timeFill_.data()); }
  const device::Overlapped& RequestRecord() const { return request_; }
  const device::Event* EngineEvent() const { return engineEvent_.get(); }
  int64_t CpuClock() const { return cpuClock_; }
  int32_t Units() const { return units_; }
  // Counts per unit of encoder 0 to 2; 0 for another number.
  double EncoderCalibration(int encoder) const;

  // Where the control reads the processor clock (at its creation, here and
  // at each InitEngine); tests point it elsewhere.
  void SetClockSources(const sysinfo::ClockSources& sources) {
    clockSources_ = sources;
    cpuClock_ = sysinfo::ProcessorClockHz(sources);
  }

  // What the control reports through GetControlFlags.
  static uint32_t ControlFlags();

 private:
  ~CQuarnocxCtrl();

  HRESULT InPlaceActivate(automation::IOleClientSite* site);
  void InPlaceDeactivate();
  template <class Fn>
  auto WithEngine(Fn&& fn);
  // Places a widget on `host` (HostWindow(), asked once by the caller) and
  // appends it; null (after the failure message) when it cannot be made.
  template <class Widget>
  Widget* PlaceWidget(Widget* widget, QWidget* host, int16_t x, int16_t y, int16_t width, int16_t height, int controlId,
                      const char* failure, bool select = true);
  // `select` false: the caller selects the source (once) itself.
  widgets::LedDisplay* PlaceDro(int16_t x, int16_t y, int16_t width, int16_t height, bool select = true);
  widgets::EmergButton* PlaceEmergency(int16_t x, int16_t y, int16_t width, int16_t height);
  widgets::VariJogDisplay* PlaceJogPad(int16_t x, int16_t y, int16_t width, int16_t height);
  // LoadLayout, with JOG records made into jog pads when `jogPads`.
  bool LoadLayoutFile(const automation::BSTR& fileName, bool jogPads);
  // What SaveLayout writes, to `path`; false for no widget or a failed write.
  bool WriteLayoutTo(const QString& path);
  // The jog fields of a host's JogStart or JogStep on an axis it may move;
  // nullopt when it is refused.
  std::optional<engine::JogStart> HostJogFields(int16_t axis, int16_t direction, double speed);
  bool ReadLayoutIntoWidgets(QString path, bool ask, bool jogPads);

  // Object plumbing (the platform base's part of the control).
  uint32_t refs_ = 1;
  automation::ComPtr<automation::IOleClientSite> clientSite_;
  automation::ComPtr<automation::IOleInPlaceSite> inPlaceSite_;
  bool inPlaceActive_ = false;
  std::unique_ptr<ControlWindow> window_;
  sysinfo::ClockSources clockSources_;
  // One heartbeat reading per sweep, shared by every emergency button.
  widgets::HeartbeatWatch heartbeat_;

  // The control's own members, in their documented order.
  device::Overlapped request_{};      // handed with every driver request
  device::SharedRegion engineBlock_;  // engine::kEngineBlockSize bytes
  device::SharedRegion timeFill_;     // engine::kTimeFillSize bytes
  std::unique_ptr<device::Event> engineEvent_;
  // Processor clock in Hz. 64 bits: a 32-bit value overflows from 2148 MHz on.
  int64_t cpuClock_ = 0;
  int32_t units_ = 0;  // 0 millimetres, 1 inches
  double encoderCal_[3] = {};
  WidgetList widgets_;
  // After the block it writes into; outlives every widget (the destructor
  // destroys them first).
  engine::JogOwners jogs_;

  // Beside the list, for the sweep and for removal (not documented members).
  SweepTable sweepTable_;
  bool sweepTableStale_ = true;  // the list or a widget's still check changed
  bool deletePending_ = false;   // a widget asked to be deleted
  // Takes a listed widget off the list when someone else destroys it.
  class ListedOwner final : public widgets::PanelWidget::Owner {
   public:
    explicit ListedOwner(CQuarnocxCtrl& ctrl) : ctrl_(ctrl) {}
    void WidgetDestroyed(const widgets::PanelWidget* widget, widgets::PanelWidget::Kind kind) override;

   private:
    CQuarnocxCtrl& ctrl_;
  };
  ListedOwner listedOwner_{*this};
  // A modal loop takes the operator's hold: every jog ends before one opens.
  class ModalStop final : public ui::ModalWatcher {
   public:
    explicit ModalStop(CQuarnocxCtrl& ctrl) : ctrl_(ctrl) {}
    void BeforeModal() override { ctrl_.EndAllJogs(); }

   private:
    CQuarnocxCtrl& ctrl_;
  };
  ModalStop modalStop_{*this};
  // The owner of the jogs and step moves a host starts through
  // IQuarnocxPanel; it holds nothing of its own to drop.
  class HostJogs final : public engine::JogOwner {
   public:
    void JogsEnded() override {}
  };
  HostJogs hostJogs_;
  // HomeAll's axes in order, the one homing now at homeNext_ - 1.
  std::array<int8_t, 6> homeQueue_{};
  size_t homeNext_ = 0, homeCount_ = 0;
  // The homed flags as the motion timer saw them last.
  std::array<bool, 6> seenHomed_{};
  // For EngineState: StartEngine succeeded and no StopEngine since, and the
  // silent sweeps counted by the sweep (which runs once an e-stop button is
  // placed).
  bool engineStarted_ = false;
  int32_t missedBeats_ = 0;
  void DestroyListed(widgets::PanelWidget* widget);
  // Emergency buttons in the list. The last one leaving latches a released
  // emergency first: the machine never runs with no e-stop on the screen.
  size_t emergencyButtons_ = 0;
  bool latchHeld_ = false;  // a load that places its own buttons decides at its end
  void Unlisted(widgets::PanelWidget::Kind kind);
  void LatchWithoutEmergencyButton();
  // Holds the host's repaints back for a scope that removes many widgets,
  // then repaints it once.
  class HostUpdatesPaused {
   public:
    explicit HostUpdatesPaused(QWidget* host);
    ~HostUpdatesPaused();
    HostUpdatesPaused(const HostUpdatesPaused&) = delete;
    HostUpdatesPaused& operator=(const HostUpdatesPaused&) = delete;

   private:
    QPointer<QWidget> host_;
  };
};

}  // namespace quarn::control
