#pragma once
// Settings whose writes are held back until Commit: reads through it see
// them, the store underneath does not. For a save the operator may still
// call off after every page has written: the configuration sheet checks
// the pin plan its pages would leave, and only an accepted plan reaches
// the store. Commit stores the held writes in their order, as one batch.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "settings/memory_settings.h"
#include "settings/settings_reader.h"

namespace quarn::settings {

class HeldSettings final : public Settings {
 public:
  // `store` must outlive this.
  explicit HeldSettings(Settings& store) : store_(store) {}

  int32_t GetInt(std::string_view key, int32_t fallback) const override;
  std::string GetString(std::string_view key, std::string_view fallback) const override;
  void WriteInt(std::string_view key, int32_t value) override;
  void WriteString(std::string_view key, std::string_view value) override;
  // Everything held is stored at Commit in one batch; the writers' own
  // batches have nothing left to group.

  bool Holding() const { return !writes_.empty(); }
  void Commit();
  void Discard();

 private:
  struct Write {
    std::string key;
    std::string text;
    bool integer;  // written as WriteInt, so the store formats it itself
    int32_t value;
  };

  Settings& store_;
  MemorySettings held_;  // parses integers as the store does
  std::vector<Write> writes_;
};

}  // namespace quarn::settings
