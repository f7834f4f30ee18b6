#pragma once
// What pages 2 to 6 of the configuration sheet share: each reloads all its
// values from the store whenever its window is shown or hidden, so a choice
// made on another page and applied is seen the next time, and values left
// unapplied on a tab change are dropped; and each asks the sheet for its
// wizard buttons when it becomes active.
#include "platform/ui/property_sheet.h"

namespace quarn::settings {

class Settings;

class ConfigPage : public ui::PropertyPage {
  Q_OBJECT
 public:
  // `settings` must outlive the page; `wizardButtons` are PSWIZB_ flags.
  ConfigPage(int templateId, const char* caption, int wizardButtons, Settings& settings);

  bool OnSetActive() override;
  void OnShowWindow(bool show) override;

 protected:
  // Reads the page's values from the store and shows them.
  virtual void Load() = 0;

  Settings& settings_;

 private:
  int wizardButtons_;
};

}  // namespace quarn::settings
