#pragma once
// The operator's keys of quarn-panel as plain data: what each key does,
// the step increments of keys 1 to 5 in either unit and the jog speed's
// steps. The key filter and Help > Keys read this one table. No widgets.
#include <array>
#include <optional>
#include <span>
#include <string>

#include <Qt>

namespace quarn::panel {

enum class KeyAction { None, EmergencyStop, StopAll, Jog, Increment, Faster, Slower, Home };

struct PanelKey {
  KeyAction action = KeyAction::None;
  int axis = 0;       // Jog: 0 X, 1 Y, 2 Z; Home: the same, -1 every axis
  int direction = 0;  // Jog: 1 "++", 0 "--"
  int increment = 0;  // Increment: 1 continuous, 2 to 5 the steps
};

// The action of a key with `modifiers` held; the keypad's Plus, Minus and
// digits are the same keys as the main keyboard's. The home keys want Ctrl
// and Shift together and nothing else, so no stray press starts a homing;
// the other keys act whatever is held.
PanelKey PanelKeyFor(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

// One line per key, for Help > Keys and the README.
struct KeyHelp {
  const char* keys;
  const char* does;
};
std::span<const KeyHelp> KeyHelpLines();

// The distance of increment 2 to 5 in the display unit (0 mm, 1 inches);
// nullopt for 1, continuous, and anything else.
std::optional<double> IncrementDistance(int increment, int units);

// The jog speed in percent of an axis's velocity limit: 30 at start,
// Plus and Minus move it by 10 between 10 and 100.
inline constexpr int kStartSpeedPercent = 30;
constexpr int FasterSpeed(int percent) { return percent >= 90 ? 100 : percent + 10; }
constexpr int SlowerSpeed(int percent) { return percent <= 20 ? 10 : percent - 10; }

// "Jog continuous 30 %", "Jog 0.1 mm 30 %", "Jog 0.0001 in 50 %".
std::string JogModeText(int increment, int units, int percent);

}  // namespace quarn::panel
