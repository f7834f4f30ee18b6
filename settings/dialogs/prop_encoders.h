#pragma once
// Page 6, the last page of the configuration sheet: port and pin of both
// quadrature channels of the three encoders. Whether an encoder is used is
// chosen on the input signals page; nothing here is greyed or checked.
#include <array>
#include <cstdint>

#include "settings/dialogs/config_page.h"

namespace quarn::settings {

class PropEncoders : public ConfigPage {
  Q_OBJECT
 public:
  static constexpr int kDialogId = 111;
  static constexpr char kCaption[] = "Encoder Pin inputs";
  static constexpr int kChannels = 6;  // channels 1 and 2 of encoders 1 to 3

  // Port and pin field of each channel, encoder 1 channel 1 first.
  static constexpr std::array<int, kChannels> kPortIds = {1163, 1164, 1167, 1168, 1171, 1172};
  static constexpr std::array<int, kChannels> kPinIds = {1165, 1166, 1169, 1170, 1173, 1174};

  explicit PropEncoders(Settings& settings);

  bool DoDataExchange(bool save) override;
  void OnOK() override;

 protected:
  void CreateControls() override;
  void Load() override;

 private:
  std::array<int32_t, kChannels> pin_{};
  std::array<int32_t, kChannels> port_{};
};

}  // namespace quarn::settings
