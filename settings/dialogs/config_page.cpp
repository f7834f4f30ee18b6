/*
 * Ties page activation to a posted wizard button request, and showing or hiding to the subclass's
 * Load.
 */
#include "settings/dialogs/config_page.h"

namespace quarn::settings {

ConfigPage::ConfigPage(int templateId, const char* caption, int wizardButtons, Settings& settings)
    : ui::PropertyPage(templateId, QString::fromLatin1(caption)), settings_(settings), wizardButtons_(wizardButtons) {}

bool ConfigPage::OnSetActive() {
  // Sheet() is null while the page belongs to no sheet.
  if (ui::PropertySheet* sheet = Sheet()) sheet->PostWizardButtons(wizardButtons_);
  return ui::PropertyPage::OnSetActive();
}

void ConfigPage::OnShowWindow(bool show) {
  ui::PropertyPage::OnShowWindow(show);
  Load();
}

}  // namespace quarn::settings
