#pragma once
// A reader that asks another reader each question once: the first answer to
// a key (with a given default) is kept and given again. For one operation
// that reads the same few keys many times, such as loading a layout of
// hundreds of read-outs, so the file is not consulted per read-out. Writes
// made by others while the snapshot lives are not seen; keep it short-lived.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "settings/settings_reader.h"

namespace quarn::settings {

class SettingsSnapshot final : public SettingsReader {
 public:
  // `source` must outlive the snapshot.
  explicit SettingsSnapshot(const SettingsReader& source) : source_(source) {}

  int32_t GetInt(std::string_view key, int32_t fallback) const override;
  std::string GetString(std::string_view key, std::string_view fallback) const override;
  // Parsed once too: every read-out of a layout asks its axis's steps.
  double GetReal(std::string_view key, std::string_view fallbackText) const override;

 private:
  struct IntAnswer {
    std::string key;
    int32_t fallback;
    int32_t value;
  };
  struct TextAnswer {
    std::string key, fallback, value;
  };
  struct RealAnswer {
    std::string key, fallback;
    double value;
  };

  const SettingsReader& source_;
  // A layout's read-outs ask a handful of keys; a list is quickest.
  mutable std::vector<IntAnswer> ints_;
  mutable std::vector<TextAnswer> texts_;
  mutable std::vector<RealAnswer> reals_;
};

}  // namespace quarn::settings
