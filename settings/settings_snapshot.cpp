/*
 * Answers reads from kept lists, one per value type, and asks the source only on a miss.
 */
#include "settings/settings_snapshot.h"

namespace quarn::settings {

int32_t SettingsSnapshot::GetInt(std::string_view key, int32_t fallback) const {
  return ints_.Recall(key, fallback, [&] { return source_.GetInt(key, fallback); });
}

std::string SettingsSnapshot::GetString(std::string_view key, std::string_view fallback) const {
  return texts_.Recall(key, fallback, [&] { return source_.GetString(key, fallback); });
}

// The base GetReal calls back into this class's GetString, so the first read of a real also keeps
// its text.
double SettingsSnapshot::GetReal(std::string_view key, std::string_view fallbackText) const {
  // Through GetString: one question to the store per key.
  return reals_.Recall(key, fallbackText, [&] { return SettingsReader::GetReal(key, fallbackText); });
}

}  // namespace quarn::settings
