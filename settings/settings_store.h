#pragma once
// The machine settings in the user's profile: section "Preferences" of the
// per-user file of company "Quarn" and the control module's own name, so
// renaming the module moves the store. Every read looks at the file (the
// profile parses it again only when it changed); every write is flushed at
// once, except inside a SettingsBatch, whose writes are stored together
// when it ends.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "platform/profile/profile.h"
#include "settings/settings_reader.h"

namespace quarn::settings {

inline constexpr char kCompany[] = "Quarn";
inline constexpr char kSection[] = "Preferences";

class SettingsStore final : public Settings {
 public:
  // `application` is the control module's file name without its extension.
  SettingsStore(std::string company, std::string application);

  const std::string& company() const { return profile_.company(); }
  const std::string& application() const { return profile_.application(); }
  // Where the values live, for tools and tests.
  std::string FilePath() const { return profile_.FilePath(); }

  int32_t GetInt(std::string_view key, int32_t fallback) const override;
  std::string GetString(std::string_view key, std::string_view fallback) const override;
  void WriteInt(std::string_view key, int32_t value) override;
  void WriteString(std::string_view key, std::string_view value) override;
  void BeginBatch() override;
  void EndBatch() override;

 private:
  profile::Profile profile_;
  int batchDepth_ = 0;
  std::map<std::string, std::string, std::less<>> pending_;  // the open batch's writes
};

}  // namespace quarn::settings
