/*
 * Builds the configuration sheet and runs it modally. ShowConfigSheet creates the sheet, has
 * AddConfigPages fill it with the ports page and five placeholders, and selects the first page
 * before DoModal. Only the ports page is given the settings; the placeholders just set the wizard
 * buttons when they become active.
 */
#include "settings/my_conf_sheet.h"

#include <memory>

#include "platform/ui/prompt.h"
#include "settings/prop_ports.h"

namespace quarn::settings {

namespace {

// Stands in for a page whose own class is not here yet: it carries the
// page's dialog id and caption, so the tabs are complete, and saves nothing.
class PendingPage : public ui::PropertyPage {
 public:
  PendingPage(int templateId, const char* caption, int wizardButtons)
      : ui::PropertyPage(templateId, QString::fromLatin1(caption)), wizardButtons_(wizardButtons) {}

  bool OnSetActive() override {
    // Without a sheet the page still activates and the buttons are left alone.
    if (ui::PropertySheet* sheet = Sheet()) sheet->PostWizardButtons(wizardButtons_);
    return true;
  }

 private:
  int wizardButtons_;
};

}  // namespace

MyConfSheet::MyConfSheet(const QString& caption, QWidget* parent, int selectPage)
    : ui::PropertySheet(caption, parent, selectPage) {}

bool MyConfSheet::OnInitDialog() {
  const bool result = ui::PropertySheet::OnInitDialog();
  // Posted after the base class has set up the dialog, whose result is passed on unchanged.
  PostWizardButtons(ui::PSWIZB_BACK | ui::PSWIZB_NEXT);
  return result;
}

void AddConfigPages(MyConfSheet& sheet, Settings& settings) {
  using ui::PSWIZB_BACK, ui::PSWIZB_NEXT, ui::PSWIZB_FINISH;
  sheet.AddPage(new PropPorts(settings));
  sheet.AddPage(new PendingPage(107, "Input Signals Selection Page", PSWIZB_BACK | PSWIZB_NEXT));    // PropInputs
  sheet.AddPage(new PendingPage(108, "Output Signals Selection Page", PSWIZB_BACK | PSWIZB_NEXT));   // PropOutputs
  sheet.AddPage(new PendingPage(109, "Printer Port Input Pins", PSWIZB_BACK | PSWIZB_NEXT));         // PrinterIns
  sheet.AddPage(new PendingPage(110, "Printer Port Output Pins", PSWIZB_BACK | PSWIZB_NEXT));        // PrinterPinOuts
  // The last page offers Finish in place of Next, so a page added after it means changing the
  // buttons here.
  sheet.AddPage(new PendingPage(111, "Encoder Pin inputs", PSWIZB_BACK | PSWIZB_FINISH));            // PropEncoders
}

int ShowConfigSheet(Settings& settings) {
  // The sheet lives until DoModal has returned its result.
  auto sheet = std::make_unique<MyConfSheet>(QString::fromLatin1(MyConfSheet::kCaption), nullptr, 0);
  AddConfigPages(*sheet, settings);
  sheet->SetActivePage(0);
  return sheet->DoModal();
}

}  // namespace quarn::settings
