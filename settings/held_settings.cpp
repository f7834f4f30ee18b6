/*
 * Layers pending writes over a store: each write goes into `held_`, which answers reads with the
 * newest value, and into `writes_`, which Commit replays in order before Discard empties both.
 */
#include "settings/held_settings.h"

namespace quarn::settings {

// A key held as text that is no integer gives `fallback`, not the older value still in the store.
int32_t HeldSettings::GetInt(std::string_view key, int32_t fallback) const {
  return held_.Contains(key) ? held_.GetInt(key, fallback) : store_.GetInt(key, fallback);
}

std::string HeldSettings::GetString(std::string_view key, std::string_view fallback) const {
  return held_.Contains(key) ? held_.GetString(key, fallback) : store_.GetString(key, fallback);
}

void HeldSettings::WriteInt(std::string_view key, int32_t value) {
  held_.WriteInt(key, value);
  writes_.push_back({std::string(key), {}, true, value});
}

void HeldSettings::WriteString(std::string_view key, std::string_view value) {
  held_.WriteString(key, value);
  writes_.push_back({std::string(key), std::string(value), false, 0});
}

void HeldSettings::Commit() {
  {
    const SettingsBatch batch(store_);
    for (const Write& w : writes_) {
      if (w.integer)
        store_.WriteInt(w.key, w.value);
      else
        store_.WriteString(w.key, w.text);
    }
  }
  Discard();
}

void HeldSettings::Discard() {
  writes_.clear();
  held_ = MemorySettings();
}

}  // namespace quarn::settings
