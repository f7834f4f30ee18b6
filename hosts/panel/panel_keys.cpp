/*
 * Holds the key table of the panel and the lookups on it. PanelKeyFor turns a key and its
 * modifiers into an action, and IncrementDistance turns the increment chosen by such an action
 * into a distance, which JogModeText also uses for its wording.
 */
#include "hosts/panel/panel_keys.h"

#include <cstdio>

namespace quarn::panel {

namespace {

struct KeyRow {
  int key;
  PanelKey does;
  bool ctrlShift = false;  // only with Ctrl+Shift held
};

// The values after the action are axis, direction and increment, so {Jog, 1, 0} is Y "--" and
// {Increment, 0, 0, 3} picks increment 3.
constexpr KeyRow kKeys[] = {
    {Qt::Key_F1, {KeyAction::EmergencyStop}},     {Qt::Key_Escape, {KeyAction::StopAll}},
    {Qt::Key_Right, {KeyAction::Jog, 0, 1}},      {Qt::Key_Left, {KeyAction::Jog, 0, 0}},
    {Qt::Key_Up, {KeyAction::Jog, 1, 1}},         {Qt::Key_Down, {KeyAction::Jog, 1, 0}},
    {Qt::Key_PageUp, {KeyAction::Jog, 2, 1}},     {Qt::Key_PageDown, {KeyAction::Jog, 2, 0}},
    {Qt::Key_1, {KeyAction::Increment, 0, 0, 1}}, {Qt::Key_2, {KeyAction::Increment, 0, 0, 2}},
    {Qt::Key_3, {KeyAction::Increment, 0, 0, 3}}, {Qt::Key_4, {KeyAction::Increment, 0, 0, 4}},
    {Qt::Key_5, {KeyAction::Increment, 0, 0, 5}}, {Qt::Key_Plus, {KeyAction::Faster}},
    {Qt::Key_Minus, {KeyAction::Slower}},         {Qt::Key_X, {KeyAction::Home, 0}, true},
    {Qt::Key_Y, {KeyAction::Home, 1}, true},      {Qt::Key_Z, {KeyAction::Home, 2}, true},
    {Qt::Key_H, {KeyAction::Home, -1}, true},
};

// Text for people, kept apart from kKeys: a key changed there needs its line changed here as well.
constexpr KeyHelp kHelp[] = {
    {"F1", "latch the e-stop (from anywhere); release it (main window, no dialog up)"},
    {"Escape", "stop every motion"},
    {"Right / Left", "jog X ++ / X -- while held"},
    {"Up / Down", "jog Y ++ / Y -- while held"},
    {"Page Up / Page Down", "jog Z ++ / Z -- while held"},
    {"1", "continuous jogs"},
    {"2 to 5", "one step move a press: 1, 0.1, 0.01, 0.001 mm (0.1, 0.01, 0.001, 0.0001 in)"},
    {"Plus / Minus", "jog speed up / down by 10 % of the axis's velocity limit (30 % at start)"},
    {"Ctrl+Shift+X / Y / Z", "home X / Y / Z"},
    {"Ctrl+Shift+H", "home every enabled axis: Z first, then X, Y, A, B, C"},
};

// Increments 2 to 5.
constexpr double kMillimetres[] = {1, 0.1, 0.01, 0.001};
constexpr double kInches[] = {0.1, 0.01, 0.001, 0.0001};

}  // namespace

PanelKey PanelKeyFor(int key, Qt::KeyboardModifiers modifiers) {
  // The keypad's own flag says where a key is, not what is held.
  const Qt::KeyboardModifiers held = modifiers & ~Qt::KeypadModifier;
  // A home key without exactly Ctrl+Shift matches no row and comes back as None, as does
  // Ctrl+Shift+Alt+X.
  for (const KeyRow& row : kKeys)
    if (row.key == key && (!row.ctrlShift || held == (Qt::ControlModifier | Qt::ShiftModifier))) return row.does;
  return {};
}

std::span<const KeyHelp> KeyHelpLines() { return kHelp; }

std::optional<double> IncrementDistance(int increment, int units) {
  if (increment < 2 || increment > 5) return std::nullopt;
  // The range check above keeps this index within 0 to 3: increment 3 in inches reads kInches[1],
  // 0.01.
  return (units == 1 ? kInches : kMillimetres)[increment - 2];
}

std::string JogModeText(int increment, int units, int percent) {
  char buf[64];
  // %g drops trailing zeros and still writes 0.0001 in plain digits; a smaller step would turn
  // into exponent form.
  if (const std::optional<double> d = IncrementDistance(increment, units))
    std::snprintf(buf, sizeof buf, "Jog %g %s %d %%", *d, units == 1 ? "in" : "mm", percent);
  else
    std::snprintf(buf, sizeof buf, "Jog continuous %d %%", percent);
  return buf;
}

}  // namespace quarn::panel
