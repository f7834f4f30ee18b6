// Fuzz target for the hosts' script reader. Every step it returns
// must carry values inside the documented ranges, and an error must name a
// line the text has and leave no steps behind.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "hosts/shared/demo_script.h"

namespace pb = quarn::hosts;

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

bool Trimmed(std::string_view s) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
  return s.empty() || (!blank(s.front()) && !blank(s.back()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const pb::DemoScript script = pb::ParseDemoScript(text);
  const long lines = std::count(text.begin(), text.end(), '\n') + 1;

  if (script.error) {
    Check(script.steps.empty());
    Check(script.error->line >= 1 && script.error->line <= lines && !script.error->reason.empty());
    return 0;
  }
  Check(long(script.steps.size()) <= lines);
  using Kind = pb::DemoStep::Kind;
  for (const pb::DemoStep& s : script.steps) {
    Check(s.text.find('\n') == std::string::npos && Trimmed(s.text));
    switch (s.kind) {
      case Kind::Wait: Check(s.a >= 0 && s.a <= 600000); break;
      case Kind::Click:
        // By id, or by a name that is one word of letters, digits and underscores.
        Check(s.text.empty()
                  ? (s.a >= 1 && s.a <= 65535)
                  : (s.a == 0 && s.text.size() <= 64 && std::all_of(s.text.begin(), s.text.end(), [](char c) {
                       return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
                     })));
        break;
      case Kind::ClickAt: Check(s.a >= 0 && s.a <= 32767 && s.b >= 0 && s.b <= 32767); break;
      case Kind::Jog: Check(s.a >= 0 && s.a <= 5 && s.b >= 1 && s.b <= 25000 && s.c >= 100 && s.c <= 3600000); break;
      case Kind::Picture: Check(!s.text.empty()); break;
      case Kind::Key: Check(s.a != 0 && s.b >= 0 && s.b <= 2); break;
      case Kind::Print: Check(s.a >= -1 && s.a <= 5); break;
      case Kind::Menu: {
        const size_t slash = s.text.find('/');
        Check(slash != std::string::npos && slash > 0 && slash + 1 < s.text.size());
        break;
      }
      case Kind::Answer:
      case Kind::Echo:
      case Kind::Quit:
      case Kind::JogPad:
      case Kind::Mouse: break;
    }
  }
  return 0;
}
