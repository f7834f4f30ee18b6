#include "control/quarnocx_ctrl.h"

#include <QPainter>
#include <QRect>
#include <QWidget>

#include "control/about_dlg.h"
#include "control/control_hooks.h"
#include "control/module_settings.h"
#include "control/quarnocx_ids.h"
#include "control/quarnocx_module.h"
#include "control/quarnocx_panel.h"
#include "control/quarnocx_prop_page.h"
#include "control/quarnocx_typelib.h"
#include "engine/engine_lifecycle.h"
#include "platform/automation/dispatch_helpers.h"
#include "platform/ui/prompt.h"
#include "settings/settings_keys.h"
#include "widgets/emerg_button.h"
#include "widgets/panel_widget.h"

namespace quarn::control {

using namespace automation;

namespace {
constexpr HRESULT OLEOBJ_E_INVALIDVERB = hr(0x80040181);
}

CQuarnocxCtrl::CQuarnocxCtrl()
    : window_(std::make_unique<ControlWindow>(*this)),
      engineBlock_(engine::kEngineBlockSize, "quarn-engine-block"),
      timeFill_(engine::kTimeFillSize, "quarn-time-fill"),
      jogs_(engineBlock_.data(), [this] { window_->StartLeaseTimer(); }) {
  // Nothing has a meaning before the first InitEngine. Both regions are new
  // memfd pages and read zero already: clearing them would fault in all 40
  // pages at the control's creation for nothing.
  // The conversions need the calibrations and the units they count in
  // before any InitEngine, which reloads both once the driver is found.
  const settings::SettingsStore& store = ModuleSettings();
  units_ = store.GetInt(settings::kUnits.name, settings::kUnits.fallback);
  engine::LoadEncoderCalibrations(store, encoderCal_);
  ui::AddModalWatcher(&modalStop_);
  // The motor dialog counts its pulse timing in it, engine or not.
  cpuClock_ = sysinfo::ProcessorClockHz(clockSources_);
  QuarnocxModule::Instance().ObjectCreated();
}

CQuarnocxCtrl::~CQuarnocxCtrl() {
  ui::RemoveModalWatcher(&modalStop_);
  // The lease stays as it is: if anything still ran, the engine would end
  // it once the lease stops changing.
  EndAllJogs();
  // Widgets point into the EngineBlock, which goes with us.
  DestroyWidgets();
  InPlaceDeactivate();
  window_.reset();
  QuarnocxModule::Instance().ObjectDestroyed();
}

bool CQuarnocxCtrl::Valid() const {
  return engineBlock_.data() && engineBlock_.size() >= engine::kEngineBlockSize && timeFill_.data() &&
         timeFill_.size() >= engine::kTimeFillSize;
}

// --- IUnknown ---------------------------------------------------------------

HRESULT CQuarnocxCtrl::QueryInterface(const IID& iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (iid == IUnknown::kIID || iid == IDispatch::kIID || iid == kIidDQuarnocx)
    *out = static_cast<IDispatch*>(this);
  else if (iid == IOleObject::kIID)
    *out = static_cast<IOleObject*>(this);
  else if (iid == IViewObject::kIID)
    *out = static_cast<IViewObject*>(this);
  else if (iid == ISpecifyPropertyPages::kIID)
    *out = static_cast<ISpecifyPropertyPages*>(this);
  else if (iid == IPersist::kIID)
    *out = static_cast<IPersist*>(this);
  else if (iid == IQuarnocxHostAccess::kIID)
    *out = static_cast<IQuarnocxHostAccess*>(this);
  else if (iid == kIidQuarnocxPanel)
    return QueryQuarnocxPanel(*this, out);
  else
    return E_NOINTERFACE;
  AddRef();
  return S_OK;
}

uint32_t CQuarnocxCtrl::AddRef() { return ++refs_; }

uint32_t CQuarnocxCtrl::Release() {
  const uint32_t left = --refs_;
  if (left == 0) delete this;
  return left;
}

// --- IDispatch --------------------------------------------------------------

const InterfaceInfo* CQuarnocxCtrl::GetTypeInfo() { return &kDQuarnocxTypeLib; }

HRESULT CQuarnocxCtrl::GetIDsOfNames(std::span<const std::string> names, std::span<DISPID> ids) {
  return GetIDsOfNamesFrom(kDQuarnocxTypeLib, names, ids);
}

HRESULT CQuarnocxCtrl::Invoke(DISPID id, uint16_t flags, DispParams& params, Variant* result, uint32_t* argErr) {
  // Every member is a method; there are no properties to get or put.
  if (!(flags & DISPATCH_METHOD)) return DISP_E_MEMBERNOTFOUND;
  return InvokeWith(
      kDQuarnocxDispatch, id, params, result, argErr,
      [this](const MethodInfo& m, std::span<Variant> args, Variant& r) { return DispatchQuarnocx(*this, m, args, r); });
}

// --- IOleObject -------------------------------------------------------------

HRESULT CQuarnocxCtrl::SetClientSite(IOleClientSite* site) {
  if (site == clientSite_.Get()) return S_OK;
  InPlaceDeactivate();
  clientSite_ = ComPtr<IOleClientSite>(site);
  return S_OK;
}

HRESULT CQuarnocxCtrl::GetClientSite(IOleClientSite** out) {
  if (!out) return E_POINTER;
  *out = clientSite_.Get();
  if (*out) (*out)->AddRef();
  return S_OK;
}

HRESULT CQuarnocxCtrl::DoVerb(int32_t verb, IOleClientSite* site, QWidget* /*parent*/, const QRect* /*bounds*/) {
  // Invisible at run time: activation only decides where the host window
  // comes from; the control shows no window of its own.
  switch (verb) {
    case OLEIVERB_PRIMARY:
    case OLEIVERB_SHOW:
    case OLEIVERB_OPEN:
    case OLEIVERB_UIACTIVATE:
    case OLEIVERB_INPLACEACTIVATE: return InPlaceActivate(site ? site : clientSite_.Get());
    case OLEIVERB_HIDE: InPlaceDeactivate(); return S_OK;
    case OLEIVERB_PROPERTIES: ShowPropertyFrame(UserTypeName()); return S_OK;
    default: return verb < 0 ? E_NOTIMPL : OLEOBJ_E_INVALIDVERB;
  }
}

HRESULT CQuarnocxCtrl::InPlaceActivate(IOleClientSite* site) {
  if (!site) return E_UNEXPECTED;
  if (inPlaceActive_) return S_OK;
  ComPtr<IOleInPlaceSite> ip;
  site->QueryInterface(IOleInPlaceSite::kIID, ip.Out());
  // A site that cannot host in place still gives its window through IOleWindow.
  if (!ip || ip->CanInPlaceActivate() != S_OK) return S_OK;
  if (Failed(ip->OnInPlaceActivate())) return S_OK;
  inPlaceSite_ = ip;
  inPlaceActive_ = true;
  return S_OK;
}

void CQuarnocxCtrl::InPlaceDeactivate() {
  if (!inPlaceActive_) return;
  inPlaceActive_ = false;
  ComPtr<IOleInPlaceSite> ip = std::move(inPlaceSite_);
  if (ip) ip->OnInPlaceDeactivate();
}

HRESULT CQuarnocxCtrl::EnumVerbs(std::vector<OleVerb>* out) {
  if (!out) return E_POINTER;
  *out = Verbs();
  return S_OK;
}

HRESULT CQuarnocxCtrl::GetUserType(std::string* out) {
  if (!out) return E_POINTER;
  *out = std::string(UserTypeName());
  return S_OK;
}

HRESULT CQuarnocxCtrl::GetMiscStatus(uint32_t* out) {
  if (!out) return E_POINTER;
  *out = kMiscStatus;
  return S_OK;
}

HRESULT CQuarnocxCtrl::Close() {
  DestroyWidgets();
  InPlaceDeactivate();
  clientSite_.Reset();
  return S_OK;
}

// --- IViewObject ------------------------------------------------------------

HRESULT CQuarnocxCtrl::Draw(QPainter* painter, const QRect& bounds) {
  if (!painter) return E_POINTER;
  painter->fillRect(bounds, Qt::white);
  // The bounds' right and bottom edges are outside, as for a filled rectangle.
  painter->drawEllipse(bounds.adjusted(0, 0, -1, -1));
  return S_OK;
}

// --- ISpecifyPropertyPages, IPersist ----------------------------------------

HRESULT CQuarnocxCtrl::GetPages(std::vector<CLSID>* out) {
  if (!out) return E_POINTER;
  *out = PropertyPages();
  return S_OK;
}

HRESULT CQuarnocxCtrl::GetClassID(CLSID* out) {
  if (!out) return E_POINTER;
  *out = kClsidQuarnocx;
  return S_OK;
}

uint32_t CQuarnocxCtrl::ControlFlags() { return control::ControlFlags(); }

// --- IQuarnocxHostAccess ----------------------------------------------------

uint8_t* CQuarnocxCtrl::EngineBlockData() { return engineBlock_.data(); }

uint8_t* CQuarnocxCtrl::TimeFillData() { return timeFill_.data(); }

void CQuarnocxCtrl::DeliverTimer(int timerId) { OnTimer(timerId); }

std::string CQuarnocxCtrl::ProfileCompany() { return QuarnocxModule::Instance().Company(); }

std::string CQuarnocxCtrl::ProfileApplication() { return QuarnocxModule::Instance().Application(); }

double CQuarnocxCtrl::EncoderCalibration(int encoder) const {
  return encoder >= 0 && encoder < 3 ? encoderCal_[encoder] : 0.0;
}

// --- Host window and widgets ------------------------------------------------

QWidget* CQuarnocxCtrl::HostWindow() {
  QWidget* window = nullptr;
  if (inPlaceActive_ && inPlaceSite_ && Succeeded(inPlaceSite_->GetWindow(&window)) && window) return window;
  if (!clientSite_) return nullptr;
  ComPtr<IOleWindow> siteWindow;
  clientSite_->QueryInterface(IOleWindow::kIID, siteWindow.Out());
  window = nullptr;
  if (siteWindow && Succeeded(siteWindow->GetWindow(&window))) return window;
  return nullptr;
}

void CQuarnocxCtrl::AppendWidget(widgets::PanelWidget* widget) {
  if (!widget) return;
  widgets_.AddTail(widget);
  if (widget->kind() == widgets::PanelWidget::Kind::Emergency) ++emergencyButtons_;
  sweepTable_.Reserve(widgets_.Count());
  sweepTableStale_ = true;
  widget->SetSweepFlags(&sweepTableStale_, &deletePending_);
  if (widget->DeleteRequested()) deletePending_ = true;
  // A hook, not a connection: no allocation per widget made or destroyed.
  widget->SetOwner(&listedOwner_);
}

void CQuarnocxCtrl::ListedOwner::WidgetDestroyed(const widgets::PanelWidget* widget, widgets::PanelWidget::Kind kind) {
  // Destroyed by someone else (its window's parent going): the control
  // clears the hook of the widgets it destroys itself.
  if (ctrl_.widgets_.Remove(widget)) ctrl_.Unlisted(kind);
  ctrl_.sweepTableStale_ = true;
}

void CQuarnocxCtrl::Unlisted(widgets::PanelWidget::Kind kind) {
  if (kind != widgets::PanelWidget::Kind::Emergency || emergencyButtons_ == 0) return;
  if (--emergencyButtons_ == 0 && !latchHeld_) LatchWithoutEmergencyButton();
}

void CQuarnocxCtrl::LatchWithoutEmergencyButton() {
  if (emergencyButtons_ != 0 || !engineBlock_.data()) return;
  const engine::EngineBlock block = Block();
  if (!block.Emergency()) widgets::LatchEmergency(block);
}

void CQuarnocxCtrl::DestroyListed(widgets::PanelWidget* widget) {
  widget->SetOwner(nullptr);  // already off the list
  delete widget;              // its window, and with it its sizer, go too
  sweepTableStale_ = true;
}

bool CQuarnocxCtrl::DestroyWidgets() {
  if (widgets_.IsEmpty()) return false;
  // One repaint of the host at the end: each widget going would otherwise
  // add its rectangle to the host's dirty region, which grows with every one.
  const HostUpdatesPaused paused(HostWindow());
  while (!widgets_.IsEmpty()) {
    widgets::PanelWidget* widget = widgets_.RemoveAt(widgets_.HeadPosition());
    Unlisted(widget->kind());
    DestroyListed(widget);
  }
  return true;
}

CQuarnocxCtrl::HostUpdatesPaused::HostUpdatesPaused(QWidget* host) {
  if (host && host->updatesEnabled()) {
    host_ = host;
    host->setUpdatesEnabled(false);
  }
}

CQuarnocxCtrl::HostUpdatesPaused::~HostUpdatesPaused() {
  if (host_) host_->setUpdatesEnabled(true);  // and repaints it whole
}

void CQuarnocxCtrl::StartSweepTimer() { window_->StartSweepTimer(); }

bool CQuarnocxCtrl::SweepTimerActive() const { return window_->SweepTimerActive(); }

void CQuarnocxCtrl::OnTimer(int /*timerId*/) { Sweep(); }

void CQuarnocxCtrl::OnLeaseTimer() {
  const bool moving = jogs_.Tick();
  // After the tick: a homing that has just ended leaves its homed flag.
  const bool homingLeft = OnHomingTick();
  if (!moving && !homingLeft) window_->StopLeaseTimer();
}

bool CQuarnocxCtrl::LeaseTimerActive() const { return window_->LeaseTimerActive(); }

void CQuarnocxCtrl::Sweep() {
  heartbeat_.BeginSweep();
  // The first reading of this sweep; the buttons share it.
  missedBeats_ = widgets::CountMissedBeats(missedBeats_, heartbeat_.Beat(Block()));
  if (widgets_.IsEmpty()) return;
  if (sweepTableStale_) {
    sweepTable_.Rebuild(widgets_);
    sweepTableStale_ = false;
  }
  // Only when a widget has asked to go is every widget's flag looked at.
  const bool lookForDeletes = deletePending_;
  deletePending_ = false;
  const uint8_t* block = engineBlock_.data();
  // A memory of a read-out's source changed: every widget looks once.
  const bool refreshAll = sweepTable_.MemoriesMoved(block);
  // The list's order. The list holds DROs, emergency buttons and jog pads
  // only; each refreshes itself and may have asked to go. A read-out whose
  // fields are still would do nothing in its Refresh, so it is not called.
  const size_t count = sweepTable_.Size();
  // The next entry to visit from `i` on: each one while every widget looks
  // (a memory moved) or deletes are looked for (every widget's flag is),
  // else the next that moved, the still ones before it passed over in one walk.
  const bool eachOne = refreshAll || lookForDeletes;
  const auto next = [&](size_t i) { return eachOne ? i : sweepTable_.FirstMoved(i, block); };
  for (size_t i = next(0); i < count; i = next(i + 1)) {
    widgets::PanelWidget* widget = sweepTable_.Widget(i);
    if (refreshAll || !lookForDeletes || !sweepTable_.Still(i, block)) {
      widget->Refresh();
      sweepTable_.Resync(i);
    }
    if (widget->DeleteRequested()) {
      widgets_.RemoveAt(sweepTable_.Position(i));
      Unlisted(widget->kind());
      DestroyListed(widget);
    }
  }
}

// --- AboutBox ---------------------------------------------------------------

void CQuarnocxCtrl::AboutBox() {
  AboutDlg dlg;
  ui::RunModal(dlg);
}

}  // namespace quarn::control
