/*
 * Converts a GUID to its braced 38-character text and back. ToString writes upper-case hex and the
 * parser takes either case, so parsing what ToString wrote gives the same value.
 */
#include "platform/automation/guid.h"

#include <cstdio>

namespace quarn::automation {

std::string ToString(const GUID& g) {
  // Holds two braces, four dashes, 32 hex digits and the terminating zero. The zero-padded widths
  // keep every digit group in its place: a Data2 of 0x7D prints as 007D.
  char buf[39];
  std::snprintf(buf, sizeof buf, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g.Data1, g.Data2,
                g.Data3, g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6],
                g.Data4[7]);
  return buf;
}

std::optional<GUID> GuidFromString(std::string_view s) {
  if (s.size() != 38 || s[0] != '{' || s[37] != '}') return std::nullopt;
  for (size_t dash : {9u, 14u, 19u, 24u})
    if (s[dash] != '-') return std::nullopt;
  auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  bool ok = true;
  auto field = [&](size_t at, int digits) {
    uint32_t v = 0;
    for (int i = 0; i < digits; ++i) {
      int h = hex(s[at + i]);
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

}  // namespace quarn::automation
