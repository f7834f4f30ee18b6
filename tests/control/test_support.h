#pragma once
// Shared pieces of the control tests: dummy widgets that record their
// refreshes and a site that hands the control a host window.
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QDialog>
#include <QWidget>

#include "control/quarnocx_ctrl.h"
#include "platform/automation/com_ptr.h"
#include "platform/ui/control_id.h"
#include "qt_support.h"
#include "widgets/panel_widget.h"

namespace quarn::control::testing {

// Clicks button `id` of a dialog the control opened, as its answer would.
inline void Click(QDialog& dialog, int id) {
  auto* button = ui::FindControl<QAbstractButton>(&dialog, id);
  ASSERT_NE(button, nullptr) << id;
  button->click();
}

// The control as a host holds it: one reference, released at the end.
inline automation::ComPtr<CQuarnocxCtrl> NewControl() {
  App();
  return automation::ComPtr<CQuarnocxCtrl>(new CQuarnocxCtrl, /*addRef=*/false);
}

// Records refreshes in a shared log; can ask for deletion during a refresh.
class DummyWidget : public widgets::PanelWidget {
 public:
  DummyWidget(Kind kind, std::string name, std::vector<std::string>* log)
      : kind_(kind), name_(std::move(name)), log_(log) {}
  ~DummyWidget() override {
    if (log_) log_->push_back("~" + name_);
  }
  Kind kind() const override { return kind_; }
  void Refresh() override {
    ++refreshes;
    if (log_) log_->push_back(name_);
    if (deleteOnRefresh && refreshes >= deleteOnRefresh) SetDeleteRequested(1);
  }
  int refreshes = 0;
  int deleteOnRefresh = 0;  // sets the delete flag at this refresh (0 never)

 private:
  Kind kind_;
  std::string name_;
  std::vector<std::string>* log_;
};

// A container site with a window; optionally an in-place site as well.
class FakeSite final : public automation::IOleClientSite, public automation::IOleInPlaceSite {
 public:
  FakeSite(QWidget* window, bool inPlace, bool canInPlace = true)
      : window_(window), inPlace_(inPlace), canInPlace_(canInPlace) {}
  automation::HRESULT QueryInterface(const automation::IID& iid, void** out) override {
    using namespace automation;
    *out = nullptr;
    if (iid == IUnknown::kIID || iid == IOleClientSite::kIID)
      *out = static_cast<IOleClientSite*>(this);
    else if (iid == IOleWindow::kIID)
      *out = static_cast<IOleWindow*>(this);
    else if (iid == IOleInPlaceSite::kIID && inPlace_)
      *out = static_cast<IOleInPlaceSite*>(this);
    else
      return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  uint32_t AddRef() override { return ++refs; }
  uint32_t Release() override { return --refs; }  // lives on the test's stack
  automation::HRESULT ShowObject() override { return automation::S_OK; }
  automation::HRESULT GetWindow(QWidget** out) override {
    *out = window_;
    return window_ ? automation::S_OK : automation::E_FAIL;
  }
  automation::HRESULT CanInPlaceActivate() override { return canInPlace_ ? automation::S_OK : automation::S_FALSE; }
  automation::HRESULT OnInPlaceActivate() override {
    ++activations;
    return automation::S_OK;
  }
  automation::HRESULT OnInPlaceDeactivate() override {
    ++deactivations;
    return automation::S_OK;
  }
  bool UserMode() override { return true; }

  uint32_t refs = 0;
  int activations = 0;
  int deactivations = 0;

 private:
  QWidget* window_;
  bool inPlace_;
  bool canInPlace_;
};

}  // namespace quarn::control::testing
