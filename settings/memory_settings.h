#pragma once
// Settings held in memory, for tests of the loader, the pages and the
// dialogs. Values are kept as text and integers parsed exactly as the file
// store parses them, so a test sees what the real store would give.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "settings/settings_reader.h"

namespace quarn::settings {

class MemorySettings final : public Settings {
 public:
  MemorySettings() = default;

  int32_t GetInt(std::string_view key, int32_t fallback) const override;
  std::string GetString(std::string_view key, std::string_view fallback) const override;
  void WriteInt(std::string_view key, int32_t value) override;
  void WriteString(std::string_view key, std::string_view value) override;

  // The stored text of `key`, if any.
  std::optional<std::string> Raw(std::string_view key) const;
  bool Contains(std::string_view key) const { return Raw(key).has_value(); }
  void Remove(std::string_view key);
  size_t size() const { return values_.size(); }
  // Every key written, in write order (a rewrite appears again), for tests
  // of the order in which a page saves.
  const std::vector<std::string>& WriteLog() const { return writes_; }
  // The same keys cut into what the file store would store at once: the
  // writes of one outermost batch, or a single write outside any.
  const std::vector<std::vector<std::string>>& Saves() const { return saves_; }
  void ClearWriteLog() {
    writes_.clear();
    saves_.clear();
  }

  void BeginBatch() override;
  void EndBatch() override;

 private:
  std::map<std::string, std::string, std::less<>> values_;
  std::vector<std::string> writes_;
  std::vector<std::vector<std::string>> saves_;
  int batchDepth_ = 0;
  bool batchWrote_ = false;
};

}  // namespace quarn::settings
