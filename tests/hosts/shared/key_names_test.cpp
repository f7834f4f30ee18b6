// Key names as scripts write them.
#include "hosts/shared/key_names.h"

#include <gtest/gtest.h>

namespace quarn::hosts {
namespace {

// Names are matched without regard to case here. The text is what the key types: letters come out
// in lower case even when written "A", Return and Enter both give a carriage return, and keys that
// only move or command give an empty text.
TEST(KeyNames, NamesAndTheirKeys) {
  const struct {
    const char* name;
    Qt::Key key;
    const char* text;
  } cases[] = {
      {"Up", Qt::Key_Up, ""},
      {"down", Qt::Key_Down, ""},
      {"LEFT", Qt::Key_Left, ""},
      {"Right", Qt::Key_Right, ""},
      {"Tab", Qt::Key_Tab, "\t"},
      {"Return", Qt::Key_Return, "\r"},
      {"Enter", Qt::Key_Enter, "\r"},
      {"Escape", Qt::Key_Escape, "\x1b"},
      {"Space", Qt::Key_Space, " "},
      {"Backspace", Qt::Key_Backspace, "\b"},
      {"Delete", Qt::Key_Delete, "\x7f"},
      {"Home", Qt::Key_Home, ""},
      {"End", Qt::Key_End, ""},
      {"PageUp", Qt::Key_PageUp, ""},
      {"pagedown", Qt::Key_PageDown, ""},
      {"Insert", Qt::Key_Insert, ""},
      {"Plus", Qt::Key_Plus, "+"},
      {"minus", Qt::Key_Minus, "-"},
      {"Menu", Qt::Key_Menu, ""},
      {"meta", Qt::Key_Meta, ""},
      {"F1", Qt::Key_F1, ""},
      {"f12", Qt::Key_F12, ""},
      {"A", Qt::Key_A, "a"},
      {"z", Qt::Key_Z, "z"},
      {"0", Qt::Key_0, "0"},
      {"9", Qt::Key_9, "9"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A name that is refused ends the test before its text is compared.
    ASSERT_EQ(KeyFromName(c.name), c.key);
    EXPECT_EQ(KeyText(c.key), QString::fromLatin1(c.text));
  }
}

TEST(KeyNames, UnknownNames) {
  // Ignoring case does not loosen anything else: short forms like "Esc", a trailing space and the
  // signs themselves are refused. The sign keys have to be written as Plus and Minus.
  for (const char* name : {"", "Upp", "F0", "F13", "F01", "Fx", "é", "Esc", "-", "+", "AB", "Key_Up", "Up "})
    EXPECT_EQ(KeyFromName(name), std::nullopt) << '"' << name << '"';
}

}  // namespace
}  // namespace quarn::hosts
