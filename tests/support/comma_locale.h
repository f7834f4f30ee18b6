#pragma once
// A locale whose decimal point is ',', for tests that prove a parser or
// formatter ignores the process locale. When the system has none installed,
// one is built with localedef into the test's box and found through LOCPATH.
#include <clocale>
#include <cstdlib>
#include <string>

#include "tests/support/sandbox.h"

namespace quarn::test {

// The locale's name, or null when none can be had (the test then skips).
inline const char* CommaLocaleName() {
  static const char* const name = []() -> const char* {
    if (locale_t l = newlocale(LC_NUMERIC_MASK, "de_DE.UTF-8", locale_t{})) {
      freelocale(l);
      return "de_DE.UTF-8";
    }
    const std::string box = Box();
    const std::string dir = (box.empty() ? std::string("/tmp") : box) + "/locales";
    const std::string make =
        "mkdir -p '" + dir + "' && localedef -i de_DE -f UTF-8 '" + dir + "/de_DE.UTF-8' >/dev/null 2>&1";
    if (std::system(make.c_str()) != 0) return nullptr;
    setenv("LOCPATH", dir.c_str(), 1);
    locale_t l = newlocale(LC_NUMERIC_MASK, "de_DE.UTF-8", locale_t{});
    if (!l) return nullptr;
    freelocale(l);
    return "de_DE.UTF-8";
  }();
  return name;
}

}  // namespace quarn::test
