/*
 * Maps a key's name to its Qt code by trying a table of exact names, then single letters and
 * digits, then function keys. Anything else gives nullopt.
 */
#include "hosts/quarnsh/key_names.h"

#include <array>
#include <charconv>
#include <utility>

namespace quarn::quarnsh {

std::optional<Qt::Key> KeyFromName(std::string_view name) {
  static constexpr std::array<std::pair<std::string_view, Qt::Key>, 9> kNamed{{
      {"Up", Qt::Key_Up},
      {"Down", Qt::Key_Down},
      {"Left", Qt::Key_Left},
      {"Right", Qt::Key_Right},
      {"Tab", Qt::Key_Tab},
      {"Return", Qt::Key_Return},
      {"Enter", Qt::Key_Enter},
      {"Escape", Qt::Key_Escape},
      {"Space", Qt::Key_Space},
  }};
  for (const auto& [n, key] : kNamed)
    if (n == name) return key;
  if (name.size() == 1) {
    const char c = name[0];
    // Qt numbers the letters in a row, so "C" is Key_A + 2. A lone "F" is the letter and never
    // reaches the function keys.
    if (c >= 'A' && c <= 'Z') return Qt::Key(Qt::Key_A + (c - 'A'));
    if (c >= 'a' && c <= 'z') return Qt::Key(Qt::Key_A + (c - 'a'));
    if (c >= '0' && c <= '9') return Qt::Key(Qt::Key_0 + (c - '0'));
    return std::nullopt;
  }
  if (name.size() >= 2 && name.size() <= 3 && name[0] == 'F') {
    int n = 0;
    const auto [end, ec] = std::from_chars(name.data() + 1, name.data() + name.size(), n);
    // The whole rest must be a number without a leading zero: "F12" gives Key_F1 + 11, while
    // "F01", "F1x" and "F13" are refused.
    if (ec == std::errc() && end == name.data() + name.size() && name[1] != '0' && n >= 1 && n <= 12)
      return Qt::Key(Qt::Key_F1 + (n - 1));
  }
  return std::nullopt;
}

}  // namespace quarn::quarnsh
