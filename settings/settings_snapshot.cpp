#include "settings/settings_snapshot.h"

namespace quarn::settings {

int32_t SettingsSnapshot::GetInt(std::string_view key, int32_t fallback) const {
  for (const IntAnswer& a : ints_)
    if (a.fallback == fallback && a.key == key) return a.value;
  const int32_t value = source_.GetInt(key, fallback);
  ints_.push_back({std::string(key), fallback, value});
  return value;
}

std::string SettingsSnapshot::GetString(std::string_view key, std::string_view fallback) const {
  for (const TextAnswer& a : texts_)
    if (a.key == key && a.fallback == fallback) return a.value;
  std::string value = source_.GetString(key, fallback);
  texts_.push_back({std::string(key), std::string(fallback), value});
  return value;
}

double SettingsSnapshot::GetReal(std::string_view key, std::string_view fallbackText) const {
  for (const RealAnswer& a : reals_)
    if (a.key == key && a.fallback == fallbackText) return a.value;
  const double value = SettingsReader::GetReal(key, fallbackText);  // through GetString: one question per key
  reals_.push_back({std::string(key), std::string(fallbackText), value});
  return value;
}

}  // namespace quarn::settings
