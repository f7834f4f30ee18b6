/*
 * Keeps settings as text in a map and logs each write twice, once in a flat list and once grouped
 * by save. Integer writes go through WriteString, so they reach the same logs.
 */
#include "settings/memory_settings.h"

#include "platform/profile/profile.h"

namespace quarn::settings {

int32_t MemorySettings::GetInt(std::string_view key, int32_t fallback) const {
  const auto it = values_.find(key);
  if (it == values_.end()) return fallback;
  return profile::ParseInt(it->second).value_or(fallback);
}

std::string MemorySettings::GetString(std::string_view key, std::string_view fallback) const {
  const auto it = values_.find(key);
  return it == values_.end() ? std::string(fallback) : it->second;
}

void MemorySettings::WriteInt(std::string_view key, int32_t value) { WriteString(key, std::to_string(value)); }

void MemorySettings::WriteString(std::string_view key, std::string_view value) {
  values_.insert_or_assign(std::string(key), std::string(value));
  writes_.emplace_back(key);
  // A new group starts for a write outside a batch or the first one inside. Writing A and B in a
  // batch, then C alone, gives {A, B}, {C}.
  if (batchDepth_ == 0 || !batchWrote_) saves_.emplace_back();
  saves_.back().emplace_back(key);
  batchWrote_ = batchDepth_ > 0;
}

void MemorySettings::BeginBatch() {
  // Only the outermost batch resets the flag, so nested batches join its group.
  if (batchDepth_++ == 0) batchWrote_ = false;
}

void MemorySettings::EndBatch() {
  if (batchDepth_ > 0 && --batchDepth_ == 0) batchWrote_ = false;
}

std::optional<std::string> MemorySettings::Raw(std::string_view key) const {
  const auto it = values_.find(key);
  if (it == values_.end()) return std::nullopt;
  return it->second;
}

void MemorySettings::Remove(std::string_view key) {
  if (const auto it = values_.find(key); it != values_.end()) values_.erase(it);
}

}  // namespace quarn::settings
