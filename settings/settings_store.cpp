/*
 * Maps the settings interface onto one profile section. Writes inside a batch wait in pending_,
 * where reads look first, and go to the profile together when the outermost batch ends.
 */
#include "settings/settings_store.h"

#include <utility>
#include <vector>

namespace quarn::settings {

SettingsStore::SettingsStore(std::string company, std::string application)
    : profile_(std::move(company), std::move(application)) {}

int32_t SettingsStore::GetInt(std::string_view key, int32_t fallback) const {
  // A pending text that is no integer gives the fallback, not the value still in the file.
  if (const auto it = pending_.find(key); it != pending_.end()) return profile::ParseInt(it->second).value_or(fallback);
  return profile_.GetInt(kSection, std::string(key), fallback);
}

std::string SettingsStore::GetString(std::string_view key, std::string_view fallback) const {
  if (const auto it = pending_.find(key); it != pending_.end()) return it->second;
  return profile_.GetString(kSection, std::string(key), std::string(fallback));
}

void SettingsStore::WriteInt(std::string_view key, int32_t value) { WriteString(key, std::to_string(value)); }

void SettingsStore::WriteString(std::string_view key, std::string_view value) {
  if (batchDepth_ > 0) {
    pending_.insert_or_assign(std::string(key), std::string(value));
    return;
  }
  profile_.WriteString(kSection, std::string(key), std::string(value));
}

void SettingsStore::BeginBatch() { ++batchDepth_; }

void SettingsStore::EndBatch() {
  // An end without a begin is ignored. At depth 2 the inner end only lowers the count to 1.
  if (batchDepth_ == 0 || --batchDepth_ > 0) return;
  std::vector<profile::Profile::Change> changes;
  changes.reserve(pending_.size());
  for (auto& [key, value] : pending_) changes.push_back({key, std::move(value)});
  // The texts were moved out above, so entries left here would answer later reads wrongly.
  pending_.clear();
  profile_.Write(kSection, changes);
}

}  // namespace quarn::settings
