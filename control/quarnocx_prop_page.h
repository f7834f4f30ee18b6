#pragma once
// The control's property page (dialog 200). The control has no properties,
// so the page holds only a note; it exists so that containers that ask for
// the control's pages get one.
#include <cstdint>
#include <string_view>

#include <QString>

#include "platform/automation/interfaces.h"

class QWidget;

namespace quarn::control {

class CQuarnocxPropPage final : public automation::IPersist {
 public:
  using HRESULT = automation::HRESULT;
  static constexpr int kDialogId = 200;

  // Reference count 1: the creator owns the first reference.
  CQuarnocxPropPage();
  CQuarnocxPropPage(const CQuarnocxPropPage&) = delete;
  CQuarnocxPropPage& operator=(const CQuarnocxPropPage&) = delete;

  HRESULT QueryInterface(const automation::IID& iid, void** out) override;
  uint32_t AddRef() override;
  uint32_t Release() override;
  HRESULT GetClassID(automation::CLSID* out) override;

  // The caption of the page's tab: string 200.
  static QString Caption();
  // The page's window, a child of `parent`.
  static QWidget* CreatePage(QWidget* parent);
  // Nothing to exchange: the control has no properties.
  void DoDataExchange(bool /*save*/) {}

 private:
  ~CQuarnocxPropPage();
  uint32_t refs_ = 1;
};

// The Properties verb: the control's pages in a modal frame with no parent,
// titled after the object. Returns how the frame was closed.
int ShowPropertyFrame(std::string_view objectName);

}  // namespace quarn::control
