#pragma once
// Keys by the names scripts give them: "Up", "Return", "F5", "A", "7".
// Plain data, shared by quarnsh and the host script of the other hosts.
#include <optional>
#include <string_view>

#include <QString>
#include <Qt>

namespace quarn::hosts {

// The key of a name, in any case: the arrows Up, Down, Left, Right; Tab,
// Return, Enter, Escape, Space, Backspace, Delete, Insert, Home, End,
// PageUp, PageDown, Plus, Minus, Menu, Meta; F1 to F12; the letters A to Z and the
// digits 0 to 9.
std::optional<Qt::Key> KeyFromName(std::string_view name);

// The text the key types when pressed without modifiers, as the platform
// reports it with the key ("\r" for Return, "a" for A); empty for the keys
// that type nothing (arrows, F-keys, Home, ...).
QString KeyText(Qt::Key key);

}  // namespace quarn::hosts
