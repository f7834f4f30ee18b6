// Fuzz target for the class registry file parser. A file it accepts must
// format and parse back to the same document, and formatting that again must
// give the same text. Names and keys are unique, each section survives on
// its own, and no name or key holds a line break (the format is one entry a
// line; values escape theirs).
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>

#include "platform/automation/registry_file.h"

namespace au = quarn::automation;

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

bool Same(const au::RegistryDoc& a, const au::RegistryDoc& b) {
  if (a.sections.size() != b.sections.size()) return false;
  for (size_t i = 0; i < a.sections.size(); ++i)
    if (a.sections[i].name != b.sections[i].name || a.sections[i].values != b.sections[i].values) return false;
  return true;
}

bool OneLine(std::string_view s) { return s.find_first_of("\r\n") == std::string_view::npos; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto doc = au::ParseRegistry(text);
  if (!doc) return 0;

  std::set<std::string> names;
  for (const au::RegistrySection& s : doc->sections) {
    Check(!s.name.empty() && OneLine(s.name) && names.insert(s.name).second);
    Check(doc->Find(s.name) == &s);
    std::set<std::string> keys;
    for (const auto& [k, v] : s.values) {
      Check(!k.empty() && OneLine(k) && k.front() != ' ' && k.back() != ' ');
      Check(keys.insert(k).second && s.Get(k) == &v);
    }
    // A section alone is a document of one section with the same entries.
    au::RegistryDoc alone;
    alone.sections.push_back(s);
    const auto single = au::ParseRegistry(au::FormatRegistry(alone));
    Check(single.has_value() && Same(alone, *single));
  }

  const std::string formatted = au::FormatRegistry(*doc);
  const auto again = au::ParseRegistry(formatted);
  Check(again.has_value() && Same(*doc, *again));
  Check(au::FormatRegistry(*again) == formatted);
  return 0;
}
