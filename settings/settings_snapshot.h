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
  // The answers to one kind of question. A layout's read-outs ask a handful
  // of keys; a list is quickest.
  template <class Fallback, class Value>
  struct Answers {
    struct Answer {
      std::string key;
      Fallback fallback;
      Value value;
    };
    std::vector<Answer> list;

    // The kept answer to (key, fallback), or what `ask` answers, kept.
    template <class Ask>
    Value Recall(std::string_view key, const auto& fallback, Ask ask) {
      for (const Answer& a : list)
        if (a.key == key && a.fallback == fallback) return a.value;
      Value value = ask();
      list.push_back({std::string(key), Fallback(fallback), value});
      return value;
    }
  };

  const SettingsReader& source_;
  mutable Answers<int32_t, int32_t> ints_;
  mutable Answers<std::string, std::string> texts_;
  mutable Answers<std::string, double> reals_;
};

}  // namespace quarn::settings
