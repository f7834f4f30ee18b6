// Key names of quarnsh's key command.
#include "hosts/quarnsh/key_names.h"

#include <gtest/gtest.h>

namespace quarn::quarnsh {
namespace {

// Words are matched with their exact case, so "Up" is a key and "up" is not, while a single letter
// is taken in either case. Function keys run from F1 to F12 without a leading zero.
TEST(KeyNames, NamesLettersDigitsAndFunctionKeys) {
  struct Row {
    const char* name;
    std::optional<Qt::Key> key;
  } rows[] = {
      {"Up", Qt::Key_Up},         {"Down", Qt::Key_Down},     {"Left", Qt::Key_Left},
      {"Right", Qt::Key_Right},   {"Tab", Qt::Key_Tab},       {"Return", Qt::Key_Return},
      {"Enter", Qt::Key_Enter},   {"Escape", Qt::Key_Escape}, {"Space", Qt::Key_Space},
      {"F1", Qt::Key_F1},         {"F12", Qt::Key_F12},       {"a", Qt::Key_A},
      {"Z", Qt::Key_Z},           {"0", Qt::Key_0},           {"9", Qt::Key_9},
      {"F13", std::nullopt},      {"F0", std::nullopt},       {"F01", std::nullopt},
      {"up", std::nullopt},       {"", std::nullopt},         {"#", std::nullopt},
      {"Fx", std::nullopt},
  };
  // Both sides are optionals, so a nullopt row passes only when the name is refused.
  for (const Row& r : rows) EXPECT_EQ(KeyFromName(r.name), r.key) << r.name;
}

}  // namespace
}  // namespace quarn::quarnsh
