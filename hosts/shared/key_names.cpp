/*
 * Translates between key names in scripts and Qt keys, and gives the text a key press should
 * carry. Both directions search the same table first and then work out letters and digits;
 * function keys are worked out from their number and carry no text.
 */
#include "hosts/shared/key_names.h"

#include <cstddef>

namespace quarn::hosts {

namespace {

struct Named {
  std::string_view name;
  Qt::Key key;
  // What the key types, or an empty string for a key that types nothing.
  const char* text;
};

constexpr Named kNamed[] = {
    {"Up", Qt::Key_Up, ""},
    {"Down", Qt::Key_Down, ""},
    {"Left", Qt::Key_Left, ""},
    {"Right", Qt::Key_Right, ""},
    {"Tab", Qt::Key_Tab, "\t"},
    {"Return", Qt::Key_Return, "\r"},
    {"Enter", Qt::Key_Enter, "\r"},
    {"Escape", Qt::Key_Escape, "\x1b"},
    {"Space", Qt::Key_Space, " "},
    {"Backspace", Qt::Key_Backspace, "\b"},
    {"Delete", Qt::Key_Delete, "\x7f"},
    {"Insert", Qt::Key_Insert, ""},
    {"Home", Qt::Key_Home, ""},
    {"End", Qt::Key_End, ""},
    {"PageUp", Qt::Key_PageUp, ""},
    {"PageDown", Qt::Key_PageDown, ""},
    {"Plus", Qt::Key_Plus, "+"},
    {"Minus", Qt::Key_Minus, "-"},
    {"Menu", Qt::Key_Menu, ""},
    {"Meta", Qt::Key_Meta, ""},
};

// ASCII only, so the result does not depend on the locale.
char Upper(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Upper(a[i]) != Upper(b[i])) return false;
  return true;
}

}  // namespace

std::optional<Qt::Key> KeyFromName(std::string_view name) {
  for (const Named& n : kNamed)
    if (SameName(n.name, name)) return n.key;
  // A lone "F" ends here as the letter, before the function keys are tried.
  if (name.size() == 1) {
    const char c = Upper(name[0]);
    // Qt's codes of letters and digits are their upper-case ASCII codes.
    if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return Qt::Key(c);
  }
  if ((name.size() == 2 || name.size() == 3) && Upper(name[0]) == 'F') {
    int n = 0;
    for (char c : name.substr(1)) {
      if (c < '0' || c > '9') return std::nullopt;
      n = n * 10 + (c - '0');
    }
    // "f12" gives n = 12 and so Key_F1 + 11. "F0", "F13" and the zero-led "F01" are no keys.
    if (name[1] != '0' && n >= 1 && n <= 12) return Qt::Key(Qt::Key_F1 + (n - 1));
  }
  return std::nullopt;
}

QString KeyText(Qt::Key key) {
  for (const Named& n : kNamed)
    if (n.key == key) return QString::fromLatin1(n.text);
  // Lower case, as the runner sends its keys without Shift: Key_C gives "c".
  if (key >= Qt::Key_A && key <= Qt::Key_Z) return QString(QChar(u'a' + (key - Qt::Key_A)));
  if (key >= Qt::Key_0 && key <= Qt::Key_9) return QString(QChar(u'0' + (key - Qt::Key_0)));
  return {};
}

}  // namespace quarn::hosts
