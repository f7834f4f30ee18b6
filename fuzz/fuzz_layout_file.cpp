// Fuzz target for the layout file reader: any file a user might load.
// Whatever it reads must save and read back as the same records, and
// LenientInt must agree with a slow reference on every line.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "layout/layout_file.h"

namespace layout = quarn::layout;

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

// Blanks, a sign, then the digits' value clamped to the 32-bit range, worked
// out from the count of significant digits rather than by accumulating.
int64_t ReferenceInt(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  while (i < s.size() && s[i] == '0') ++i;
  size_t end = i;
  while (end < s.size() && s[end] >= '0' && s[end] <= '9') ++end;
  int64_t v = 0;
  if (end - i > 10) {
    v = int64_t(1) << 40;  // far outside either limit
  } else {
    for (size_t k = i; k < end; ++k) v = v * 10 + (s[k] - '0');
  }
  if (negative) v = -v;
  if (v > INT32_MAX) v = INT32_MAX;
  if (v < INT32_MIN) v = INT32_MIN;
  return v;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  // Every line, CR LF or not, as the reader sees it.
  for (size_t pos = 0; pos <= size;) {
    size_t nl = text.find('\n', pos);
    std::string_view line = text.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
    Check(layout::LenientInt(line) == ReferenceInt(line));
    if (nl == std::string_view::npos) break;
    pos = nl + 1;
  }

  const auto records = layout::ReadLayout(text);
  for (const auto& r : records) Check(!std::holds_alternative<layout::JogRecord>(r));

  const std::string saved = layout::WriteLayout(records);
  const auto again = layout::ReadLayout(saved);
  Check(again == records);
  Check(layout::WriteLayout(again) == saved);
  return 0;
}
