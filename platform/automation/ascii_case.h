#pragma once
// ProgIDs and member names compare without regard to ASCII case, whatever
// the locale.
#include <cstddef>
#include <string_view>

namespace quarn::automation {

constexpr bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
  for (size_t i = 0; i < a.size(); ++i)
    if (lower(a[i]) != lower(b[i])) return false;
  return true;
}

}  // namespace quarn::automation
