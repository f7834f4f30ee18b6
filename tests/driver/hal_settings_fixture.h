#pragma once
// Settings fixtures for quarn-hal's tests: the INI files in tests/driver/hal/
// (the store's own format), read into memory settings.
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "settings/memory_settings.h"

namespace quarn::driver::test {

inline std::string HalFixture(const std::string& name) {
  return std::string(QUARN_SOURCE_DIR) + "/tests/driver/hal/" + name;
}

// Key=Value lines; section headers and # comments are skipped. Values are
// kept as text, as the store keeps them.
inline void LoadConf(const std::string& path, settings::SettingsWriter* s) {
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '[' || line[0] == '#') continue;
    const size_t eq = line.find('=');
    if (eq != std::string::npos) s->WriteString(line.substr(0, eq), line.substr(eq + 1));
  }
}

inline settings::MemorySettings Conf(const std::string& name,
                                     const std::vector<std::pair<std::string, std::string>>& overrides = {}) {
  settings::MemorySettings s;
  if (!name.empty()) LoadConf(HalFixture(name), &s);
  for (const auto& [key, value] : overrides) {
    if (value.empty())
      s.Remove(key);
    else
      s.WriteString(key, value);
  }
  return s;
}

}  // namespace quarn::driver::test
