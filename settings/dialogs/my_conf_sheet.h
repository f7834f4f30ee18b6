#pragma once
// The engine configuration sheet: six pages that edit the port, axis,
// signal, pin and encoder settings. Every page writes its own keys on Apply
// and OK; the sheet itself writes nothing.
#include "platform/ui/property_sheet.h"

namespace quarn::settings {

class Settings;

class MyConfSheet : public ui::PropertySheet {
  Q_OBJECT
 public:
  static constexpr char kCaption[] = " Engine Configuration... Ports & Pins";

  explicit MyConfSheet(const QString& caption = QString::fromLatin1(kCaption), QWidget* parent = nullptr,
                       int selectPage = 0);

 protected:
  bool OnInitDialog() override;
};

// Adds the six pages in tab order: PropPorts, PropInputs, PropOutputs,
// PrinterIns, PrinterPinOuts, PropEncoders. `settings` must outlive them.
void AddConfigPages(MyConfSheet& sheet, Settings& settings);

// Shows the sheet as the configuration client does: a fresh sheet without
// parent, the six pages, the ports page active, modal; then everything is
// destroyed, so each showing starts from the stored values. Returns how it
// was closed (IDOK or IDCANCEL), which the client does not need to look at;
// writing Configured and reloading the engine are the client's part.
int ShowConfigSheet(Settings& settings);

}  // namespace quarn::settings
