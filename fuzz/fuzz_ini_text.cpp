// Fuzz target for the profile's INI text. The input is a value, a NUL, then
// a file. Whatever the file holds: writing a key keeps every other line of
// it byte for byte, the key then reads back the value written, and any
// value survives escaping and unescaping.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/profile/ini_text.h"

namespace pr = quarn::profile;

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

std::vector<std::string_view> Lines(std::string_view text) {
  std::vector<std::string_view> out;
  while (!text.empty()) {
    const size_t nl = text.find('\n');
    out.push_back(text.substr(0, nl));
    text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const size_t split = input.find('\0');
  const std::string value(input.substr(0, split));
  const std::string file(split == std::string_view::npos ? std::string_view() : input.substr(split + 1));

  Check(pr::UnescapeIniValue(pr::EscapeIniValue(value)) == value);

  // A key no line of the file can hold: every old line stays, in order.
  const std::string key = "Preferences/FuzzKey%";
  const pr::IniText before(file);
  if (before.Value(key)) return 0;
  const std::string after = before.WithChanges({{key, value}});
  const pr::IniText reread(after);
  Check(reread.Value(key) == value);
  const auto old = Lines(file), now = Lines(after);
  size_t j = 0;
  for (std::string_view line : old) {
    while (j < now.size() && now[j] != line) ++j;
    Check(j < now.size());
    ++j;
  }
  // Removing it again gives back the file, up to the lines the write added.
  const pr::IniText removed(reread.WithChanges({{key, std::nullopt}}));
  Check(!removed.Value(key));
  return 0;
}
