#pragma once
// Page 4 of the configuration sheet: port, pin and polarity of each of the
// 26 input signals. A signal not selected on the input signals page is
// greyed, yet its values stay editable and are saved like the others; the
// emergency stop is never greyed. Ports must be 1 or 2.
#include <array>
#include <cstdint>
#include <span>

#include "settings/config_page.h"

class QCheckBox;

namespace quarn::settings {

class PrinterIns : public ConfigPage {
  Q_OBJECT
 public:
  static constexpr int kDialogId = 109;
  static constexpr char kCaption[] = "Printer Port Input Pins";
  static constexpr int kRows = 26;
  static constexpr int kMinPort = 1;
  static constexpr int kMaxPort = 2;

  // One row of the page: its controls and its input table row.
  struct Row {
    int checkId;
    const char* caption;
    int portId;
    int pinId;
    int signal;  // of kInputSignals
  };
  // Top to bottom, the left column then the right.
  static std::span<const Row> Rows();

  explicit PrinterIns(Settings& settings);

  bool DoDataExchange(bool save) override;
  void OnOK() override;

 protected:
  void CreateControls() override;
  void Load() override;

 private:
  std::array<QCheckBox*, kRows> boxes_{};
  std::array<int32_t, kRows> polarity_{};
  std::array<int32_t, kRows> pin_{};
  std::array<int32_t, kRows> port_{};
};

}  // namespace quarn::settings
