// Fuzz target for the layout file reader: any file a user might load.
// Whatever it reads must save and read back as the same records, and
// LenientInt must agree with a slow reference on every line. The stream
// reader must read the same in pieces of any size, cut long lines as a
// simple reference does, and fail exactly the data past its size limit.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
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

// The text with every line cut to `maxLine` bytes as the reader cuts it (a
// CR before the LF dropped only from a line that fits).
std::string CutLines(std::string_view text, size_t maxLine) {
  std::string out;
  for (size_t pos = 0; pos < text.size();) {
    size_t nl = text.find('\n', pos);
    std::string_view line = text.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
    if (line.size() <= maxLine) {
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    } else {
      line = line.substr(0, maxLine);
    }
    out.append(line);
    out += '\n';
    if (nl == std::string_view::npos) break;
    pos = nl + 1;
  }
  return out;
}

// Reads `text` through the stream reader in pieces of `chunk` bytes.
layout::LayoutRead Stream(std::string_view text, size_t chunk, const layout::ReadLimits& limits) {
  size_t given = 0;
  const layout::ByteSource source = [&](char* buffer, size_t size) -> std::ptrdiff_t {
    const size_t n = std::min({size, chunk, text.size() - given});
    if (n != 0) std::memcpy(buffer, text.data() + given, n);
    given += n;
    return std::ptrdiff_t(n);
  };
  layout::LayoutRead read = layout::ReadLayout(source, limits);
  Check(given <= limits.maxFile + 1);
  return read;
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

  // The first bytes choose the pieces and the limits; the whole input is read.
  const size_t chunk = size > 0 ? 1 + data[0] % 64 : 1;
  const layout::LayoutRead streamed = Stream(text, chunk, {});
  Check(streamed.complete == (size <= layout::kMaxFileBytes));
  if (streamed.complete) Check(streamed.records == records);

  const size_t maxLine = size > 1 ? 1 + data[1] % 16 : 1;
  const size_t maxFile = size > 2 ? data[2] % (size + 1) + size / 2 : size;
  const layout::LayoutRead small = Stream(text, chunk, {maxLine, maxFile});
  Check(small.complete == (size <= maxFile));
  if (small.complete) Check(small.records == layout::ReadLayout(CutLines(text, maxLine)));
  return 0;
}
