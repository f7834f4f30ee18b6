/*
 * Hosts one control through up to four interface pointers taken from the same object, plus a site
 * object through which the control calls back. Creation first drops any earlier control, then
 * attaches the site and activates in place; release undoes this and cuts the site's link to the
 * container.
 */
#include "platform/automation/control_container.h"

#include <QPainter>

#include "platform/automation/class_registry.h"
#include "platform/automation/com_object.h"

namespace quarn::automation {

// The container's side of the embedding. The control may keep its
// reference after the container has gone; a detached site answers without
// touching it.
class ControlContainer::Site final : public ComObject<IOleClientSite, IOleInPlaceSite> {
 public:
  explicit Site(ControlContainer* container) : container_(container) {}
  void Detach() { container_ = nullptr; }

  HRESULT ShowObject() override { return S_OK; }
  HRESULT GetWindow(QWidget** out) override {
    if (!out) return E_POINTER;
    *out = container_ ? container_->HostWindow() : nullptr;
    return *out ? S_OK : E_FAIL;
  }
  HRESULT CanInPlaceActivate() override { return container_ ? S_OK : S_FALSE; }
  HRESULT OnInPlaceActivate() override { return container_ ? S_OK : E_UNEXPECTED; }
  HRESULT OnInPlaceDeactivate() override { return S_OK; }
  // Once detached there is no design flag to read, so the site reports user mode.
  bool UserMode() override { return !container_ || !container_->design_; }

 private:
  ControlContainer* container_;
};

ControlContainer::ControlContainer(QWidget* hostWindow, QWidget* parent)
    : QWidget(parent), host_(hostWindow), hostGiven_(hostWindow != nullptr) {}

ControlContainer::~ControlContainer() { ReleaseControl(); }

QWidget* ControlContainer::HostWindow() const {
  // A given host that has been destroyed yields null here, instead of falling back to the
  // container's own window.
  if (hostGiven_) return host_.data();
  return const_cast<ControlContainer*>(this)->window();
}

QRect ControlContainer::BoundsOnHost() const {
  QWidget* host = HostWindow();
  // mapTo needs an ancestor, hence the check. A 100x50 container at (10, 20) in its host gives
  // (10, 20, 100, 50); without such a host the rectangle starts at (0, 0).
  if (host && host != this && host->isAncestorOf(this)) return QRect(mapTo(host, QPoint(0, 0)), size());
  return rect();
}

HRESULT ControlContainer::CreateControl(std::string_view text) {
  CLSID clsid;
  // A leading brace selects CLSID parsing with no fallback to ProgID lookup; empty text goes to
  // the lookup.
  if (!text.empty() && text.front() == '{') {
    auto parsed = GuidFromString(text);
    if (!parsed) return CO_E_CLASSSTRING;
    clsid = *parsed;
  } else if (HRESULT hr = CLSIDFromProgID(text, &clsid); Failed(hr)) {
    return hr;
  }
  return CreateControl(clsid);
}

HRESULT ControlContainer::CreateControl(const CLSID& clsid) {
  // Released before the new object is created, so a failed creation leaves the container empty,
  // not holding the previous control.
  ReleaseControl();
  ComPtr<IUnknown> unknown;
  if (HRESULT hr = CoCreateInstance(clsid, nullptr, IUnknown::kIID, unknown.Out()); Failed(hr)) return hr;
  control_ = unknown;
  dispatch_ = unknown.As<IDispatch>();
  ole_ = unknown.As<IOleObject>();
  view_ = unknown.As<IViewObject>();
  if (ole_) {
    // The new site starts with a count of one, which belongs to site_ and is given up in
    // ReleaseControl.
    site_ = new Site(this);
    HRESULT hr = ole_->SetClientSite(site_);
    if (Succeeded(hr)) {
      const QRect bounds = BoundsOnHost();
      hr = ole_->DoVerb(OLEIVERB_INPLACEACTIVATE, site_, HostWindow(), &bounds);
    }
    if (Failed(hr)) {
      ReleaseControl();
      return hr;
    }
  }
  update();
  return S_OK;
}

void ControlContainer::ReleaseControl() {
  // Close comes first, while the control still has its site to call back; only then is the site
  // taken away.
  if (ole_) {
    ole_->Close();
    ole_->SetClientSite(nullptr);
  }
  view_.Reset();
  dispatch_.Reset();
  ole_.Reset();
  control_.Reset();
  if (site_) {
    site_->Detach();
    site_->Release();
    site_ = nullptr;
  }
  update();
}

void ControlContainer::SetDesignMode(bool design) {
  if (design == design_) return;
  design_ = design;
  update();
}

void ControlContainer::paintEvent(QPaintEvent*) {
  if (!design_ || !view_) return;
  QPainter painter(this);
  view_->Draw(&painter, rect());
}

}  // namespace quarn::automation
