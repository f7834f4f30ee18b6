/*
 * Runs a configuration sheet whose pages share one write buffer. AddConfigPages gets that buffer
 * from the sheet and hands it to each page it adds. OnPagesApplied then checks the pin plan their
 * combined writes make, and commits or discards them as a whole.
 */
#include "settings/dialogs/my_conf_sheet.h"

#include <memory>
#include <string>
#include <vector>

#include "engine/pin_plan.h"
#include "platform/ui/prompt.h"
#include "settings/dialogs/printer_ins.h"
#include "settings/dialogs/printer_pin_outs.h"
#include "settings/dialogs/prop_encoders.h"
#include "settings/dialogs/prop_inputs.h"
#include "settings/dialogs/prop_outputs.h"
#include "settings/dialogs/prop_ports.h"
#include "settings/held_settings.h"

namespace quarn::settings {

MyConfSheet::MyConfSheet(const QString& caption, QWidget* parent, int selectPage)
    : ui::PropertySheet(caption, parent, selectPage) {}

// Defaulted here, where HeldSettings is complete; the header only declares it, and unique_ptr
// needs the full type to delete it.
MyConfSheet::~MyConfSheet() = default;

Settings& MyConfSheet::PageSettings(Settings& store) {
  // Only the first call binds a store; later calls return the same buffer, whatever store they
  // pass.
  if (!held_) held_ = std::make_unique<HeldSettings>(store);
  return *held_;
}

bool MyConfSheet::OnInitDialog() {
  const bool result = ui::PropertySheet::OnInitDialog();
  PostWizardButtons(ui::PSWIZB_BACK | ui::PSWIZB_NEXT);
  return result;
}

bool MyConfSheet::OnPagesApplied() {
  // Null until PageSettings is called, so there is nothing to check or commit.
  if (!held_) return true;
  // The plan the loader would build once these writes are stored.
  const std::vector<std::string> lines = engine::CheckPinPlan(engine::ReadPinPlan(*held_));
  if (!lines.empty()) {
    QString text;
    for (const std::string& line : lines) text += (text.isEmpty() ? "" : "\n") + QString::fromStdString(line);
    if (ui::MessageBox(text, {}, ui::MB_OKCANCEL) != ui::IDOK) {
      // Dropped here so that a later Commit cannot store the refused writes.
      held_->Discard();
      return false;
    }
  }
  held_->Commit();
  return true;
}

void AddConfigPages(MyConfSheet& sheet, Settings& store) {
  Settings& settings = sheet.PageSettings(store);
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
