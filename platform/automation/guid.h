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
// Accepts the braced form, either case; nullopt for anything else.
std::optional<GUID> GuidFromString(std::string_view text);

// Compile-time GUID from its braced text, for the fixed identities.
consteval GUID MakeGuid(const char (&s)[39]) {
  auto hex = [](char c) -> uint32_t {
    return c >= '0' && c <= '9' ? uint32_t(c - '0')
         : c >= 'a' && c <= 'f' ? uint32_t(c - 'a' + 10)
         : c >= 'A' && c <= 'F' ? uint32_t(c - 'A' + 10)
         : throw "bad hex digit";
  };
  auto field = [&](int at, int digits) {
    uint32_t v = 0;
    for (int i = 0; i < digits; ++i) v = (v << 4) | hex(s[at + i]);
    return v;
  };
  if (s[0] != '{' || s[9] != '-' || s[14] != '-' || s[19] != '-' || s[24] != '-' || s[37] != '}')
    throw "bad GUID text";
  GUID g;
  g.Data1 = field(1, 8);
  g.Data2 = uint16_t(field(10, 4));
  g.Data3 = uint16_t(field(15, 4));
  g.Data4[0] = uint8_t(field(20, 2));
  g.Data4[1] = uint8_t(field(22, 2));
  for (int i = 0; i < 6; ++i) g.Data4[2 + i] = uint8_t(field(25 + 2 * i, 2));
  return g;
}

}  // namespace quarn::automation
