#pragma once
// What a host puts on its window to carry a control: it creates the control
// through the class registry, gives it a client site whose window is the
// host's window, activates it in place, and at design time paints the
// control's placeholder. The control's own widgets are children of the host
// window, not of the container, so the container can be small or hidden.
//
// Destroy the container before the host window (a child of the host window
// created before the control places anything is destroyed first, as it
// should be): releasing the control closes it, which removes its widgets.
#include <QPointer>
#include <QWidget>
#include <string_view>

#include "platform/automation/com_ptr.h"
#include "platform/automation/interfaces.h"

namespace quarn::automation {

class ControlContainer : public QWidget {
 public:
  // hostWindow null: the container's own top-level window, looked up when
  // the control asks for it.
  explicit ControlContainer(QWidget* hostWindow, QWidget* parent = nullptr);
  ~ControlContainer() override;

  // Creates the control (replacing one held before), sets the client site,
  // then DoVerb(OLEIVERB_INPLACEACTIVATE). A failure of either step releases
  // the control again and is returned. Objects without IOleObject are held
  // without a site.
  HRESULT CreateControl(const CLSID& clsid);
  // A ProgID or a braced CLSID; CO_E_CLASSSTRING when it is neither.
  HRESULT CreateControl(std::string_view progIdOrBracedClsid);
  // IOleObject::Close, SetClientSite(nullptr), then every reference goes.
  void ReleaseControl();

  // Not AddRef'ed; valid while the control is held. Null without a control.
  IDispatch* Dispatch() const { return dispatch_.Get(); }
  IUnknown* Control() const { return control_.Get(); }
  IOleObject* OleObject() const { return ole_.Get(); }

  // Design mode draws the placeholder; the site's UserMode() is its negation.
  void SetDesignMode(bool design);

  // The window the site reports: the host window given, else the
  // container's top-level window; null once a given host window is gone.
  QWidget* HostWindow() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  class Site;

  QRect BoundsOnHost() const;

  QPointer<QWidget> host_;
  bool hostGiven_;
  bool design_ = false;
  ComPtr<IUnknown> control_;
  ComPtr<IDispatch> dispatch_;
  ComPtr<IOleObject> ole_;
  ComPtr<IViewObject> view_;
  Site* site_ = nullptr;  // one reference held
};

}  // namespace quarn::automation
