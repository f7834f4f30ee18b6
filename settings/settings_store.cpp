#include "settings/settings_store.h"

#include <utility>

namespace quarn::settings {

SettingsStore::SettingsStore(std::string company, std::string application)
    : profile_(std::move(company), std::move(application)) {}

int32_t SettingsStore::GetInt(std::string_view key, int32_t fallback) const {
  return profile_.GetInt(kSection, std::string(key), fallback);
}

std::string SettingsStore::GetString(std::string_view key, std::string_view fallback) const {
  return profile_.GetString(kSection, std::string(key), std::string(fallback));
}

void SettingsStore::WriteInt(std::string_view key, int32_t value) {
  profile_.WriteInt(kSection, std::string(key), value);
}

void SettingsStore::WriteString(std::string_view key, std::string_view value) {
  profile_.WriteString(kSection, std::string(key), std::string(value));
}

}  // namespace quarn::settings
