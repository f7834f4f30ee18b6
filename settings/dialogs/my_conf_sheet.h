#pragma once
// The engine configuration sheet: six pages that edit the port, axis,
// signal, pin and encoder settings. Every page writes its own keys on Apply
// and OK; the sheet itself writes nothing. A pin plan the ports cannot carry
// is shown to the operator before it reaches the store: OK keeps it, Cancel
// goes back to the sheet with nothing of that Apply or OK stored.
#include <memory>

#include "platform/ui/property_sheet.h"

namespace quarn::settings {

class HeldSettings;
class Settings;

class MyConfSheet : public ui::PropertySheet {
  Q_OBJECT
 public:
  static constexpr char kCaption[] = " Engine Configuration... Ports & Pins";

  explicit MyConfSheet(const QString& caption = QString::fromLatin1(kCaption), QWidget* parent = nullptr,
                       int selectPage = 0);
  ~MyConfSheet() override;

  // What the pages read and write: `store`, their writes held until the pin
  // plan they make is accepted. `store` must outlive the sheet.
  Settings& PageSettings(Settings& store);

 protected:
  bool OnInitDialog() override;
  bool OnPagesApplied() override;

 private:
  std::unique_ptr<HeldSettings> held_;
};

// Adds the six pages in tab order: PropPorts, PropInputs, PropOutputs,
// PrinterIns, PrinterPinOuts, PropEncoders, on the sheet's PageSettings.
// `settings` must outlive them.
void AddConfigPages(MyConfSheet& sheet, Settings& settings);

// Shows the sheet as the configuration client does: a fresh sheet without
// parent, the six pages, the ports page active, modal; then everything is
// destroyed, so each showing starts from the stored values. Returns how it
// was closed (IDOK or IDCANCEL), which the client does not need to look at;
// writing Configured and reloading the engine are the client's part.
int ShowConfigSheet(Settings& settings);

}  // namespace quarn::settings
