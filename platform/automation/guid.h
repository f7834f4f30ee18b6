#pragma once
// Globally unique identifiers and their {8-4-4-4-12} text form.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quarn::automation {

struct GUID {
  uint32_t Data1 = 0;
  uint16_t Data2 = 0;
  uint16_t Data3 = 0;
  uint8_t Data4[8] = {};

  friend bool operator==(const GUID&, const GUID&) = default;
};

using IID = GUID;
using CLSID = GUID;

// "{F7348F3D-007D-40F1-9DB4-56627C0C991C}" (upper-case hex).
std::string ToString(const GUID& g);

// The braced form, either case; nullopt for anything else. Plain constant
// code, so the fixed identities below are read by the same parser.
constexpr std::optional<GUID> GuidFromString(std::string_view s) {
  if (s.size() != 38 || s[0] != '{' || s[37] != '}') return std::nullopt;
  for (size_t dash : {9u, 14u, 19u, 24u})
    if (s[dash] != '-') return std::nullopt;
  bool ok = true;
  auto field = [&](size_t at, int digits) {
    uint32_t v = 0;
    for (int i = 0; i < digits; ++i) {
      const char c = s[at + i];
      const int h = c >= '0' && c <= '9'   ? c - '0'
                    : c >= 'a' && c <= 'f' ? c - 'a' + 10
                    : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                           : -1;
      if (h < 0) ok = false;
      v = (v << 4) | uint32_t(h & 0xF);
    }
    return v;
  };
  GUID g;
  g.Data1 = field(1, 8);
  g.Data2 = uint16_t(field(10, 4));
  g.Data3 = uint16_t(field(15, 4));
  g.Data4[0] = uint8_t(field(20, 2));
  g.Data4[1] = uint8_t(field(22, 2));
  for (int i = 0; i < 6; ++i) g.Data4[2 + i] = uint8_t(field(25 + 2 * i, 2));
  if (!ok) return std::nullopt;
  return g;
}

// Compile-time GUID from its braced text, for the fixed identities; bad
// text does not compile.
consteval GUID MakeGuid(const char (&s)[39]) {
  const std::optional<GUID> g = GuidFromString(std::string_view(s, 38));
  if (!g) throw "bad GUID text";
  return *g;
}

}  // namespace quarn::automation
