#include "settings/dialogs/my_conf_sheet.h"

#include <memory>

#include "settings/dialogs/printer_ins.h"
#include "settings/dialogs/printer_pin_outs.h"
#include "settings/dialogs/prop_encoders.h"
#include "settings/dialogs/prop_inputs.h"
#include "settings/dialogs/prop_outputs.h"
#include "settings/dialogs/prop_ports.h"

namespace quarn::settings {

MyConfSheet::MyConfSheet(const QString& caption, QWidget* parent, int selectPage)
    : ui::PropertySheet(caption, parent, selectPage) {}

bool MyConfSheet::OnInitDialog() {
  const bool result = ui::PropertySheet::OnInitDialog();
  PostWizardButtons(ui::PSWIZB_BACK | ui::PSWIZB_NEXT);
  return result;
}

void AddConfigPages(MyConfSheet& sheet, Settings& settings) {
  sheet.AddPage(new PropPorts(settings));
  sheet.AddPage(new PropInputs(settings));
  sheet.AddPage(new PropOutputs(settings));
  sheet.AddPage(new PrinterIns(settings));
  sheet.AddPage(new PrinterPinOuts(settings));
  sheet.AddPage(new PropEncoders(settings));
}

int ShowConfigSheet(Settings& settings) {
  auto sheet = std::make_unique<MyConfSheet>(QString::fromLatin1(MyConfSheet::kCaption), nullptr, 0);
  AddConfigPages(*sheet, settings);
  sheet->SetActivePage(0);
  return sheet->DoModal();
}

}  // namespace quarn::settings
