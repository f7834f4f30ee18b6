#pragma once
// Key names as scripts write them: Up, Down, Left, Right, Tab, Return,
// Enter, Escape, Space, F1 to F12, the letters A to Z and the digits 0 to
// 9 (letters in either case; names otherwise exact).
#include <optional>
#include <string_view>

#include <Qt>

namespace quarn::quarnsh {

std::optional<Qt::Key> KeyFromName(std::string_view name);

}  // namespace quarn::quarnsh
