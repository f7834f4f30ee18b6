/*
 * Turns a client height and a text into the rectangles a segment painter fills, and a number into
 * that text. The height gives the stroke sizes; strokes are laid out as lines in 64-bit
 * coordinates, then widened to pixel rectangles for a cell at 0. Cell positions depend on the
 * neighbouring characters, so they are stepped from left to right. Number formatting checks the
 * caller's format first and only then hands it to snprintf, under the C locale. Nothing is kept
 * between calls but one cached locale object.
 */
#include "widgets/segment_geometry.h"

#include <clocale>
#include <cstdio>

#include <locale.h>

namespace quarn::widgets {

SegmentMetrics ComputeSegmentMetrics(int clientHeight) {
  // Double precision on purpose: 180 * 0.35 lies just below 63 and must give 62.
  const double a = clientHeight * 0.06;
  const double b = clientHeight * 0.35;
  SegmentMetrics m;
  // The floor of 1 also catches a zero or negative height. A height of 45 gives 2.7 and 15.75, so
  // t = 2 and L = 15.
  m.t = a < 1.0 ? 1 : static_cast<int>(a);
  m.L = b < 1.0 ? 1 : static_cast<int>(b);
  return m;
}

int CharacterCode(char c) {
  switch (c) {
    case '0': return 0xFC;
    case '1': return 0x60;
    case '2': return 0xDA;
    case '3': return 0xF2;
    case '4': return 0x66;
    case '5': return 0xB6;
    case '6': return 0xBE;
    case '7': return 0xE0;
    case '8': return 0xFE;
    case '9': return 0xF6;
    case '-': return kSegMiddle;
    case '.': return kDecimalPointCode;
    case ':': return kColonCode;
    default: return 0;
  }
}

std::array<SegmentLine, 7> SegmentLines(std::int64_t x0, SegmentMetrics m) {
  const std::int64_t t = m.t, L = m.L;
  return {{
      {x0 + 2 * t, t, x0 + L, t},                          // 0x80 top
      {x0 + L + t, 2 * t, x0 + L + t, L + 2 * t},          // 0x40 upper right
      {x0 + L + t, L + 4 * t, x0 + L + t, 2 * L + 3 * t},  // 0x20 lower right
      {x0 + 2 * t, 2 * L + 4 * t, x0 + L, 2 * L + 4 * t},  // 0x10 bottom
      {x0 + t, L + 4 * t, x0 + t, 2 * L + 3 * t},          // 0x08 lower left
      {x0 + t, 2 * t, x0 + t, L + 2 * t},                  // 0x04 upper left
      {x0 + 2 * t, L + 3 * t, x0 + L, L + 3 * t},          // 0x02 middle
  }};
}

SegmentLine DecimalPointLine(std::int64_t x0, SegmentMetrics m) {
  const std::int64_t t = m.t, L = m.L;
  return {x0 + 2 * t, 2 * L + 4 * t, x0 + L / 2, 2 * L + 4 * t};
}

std::array<SegmentLine, 2> ColonLines(std::int64_t x0, SegmentMetrics m) {
  const std::int64_t t = m.t, L = m.L;
  return {{
      {x0 + 4 * t, L, x0 + L / 2 + 2 * t, L},
      {x0 + 4 * t, 2 * L + t, x0 + L / 2 + 2 * t, 2 * L + t},
  }};
}

std::vector<SegmentLine> CodeLines(int code, std::int64_t x0, SegmentMetrics m) {
  // The two special codes must be caught before the bit loop: neither 0x100 nor 0x101 has a bit
  // the loop tests, so they would draw nothing there.
  if (code == kDecimalPointCode) return {DecimalPointLine(x0, m)};
  if (code == kColonCode) {
    const auto colon = ColonLines(x0, m);
    return {colon.begin(), colon.end()};
  }
  std::vector<SegmentLine> lines;
  const auto all = SegmentLines(x0, m);
  for (int i = 0; i < 7; ++i) {
    // The code 0x60 of '1' matches at i = 1 and i = 2, the two right-hand strokes.
    if (code & (0x80 >> i)) lines.push_back(all[i]);
  }
  return lines;
}

std::int64_t NextCellLeft(std::int64_t left, char previous, char current, SegmentMetrics m) {
  // The current character is tested first, so the second colon of "::" also advances by t + L.
  // With t = 6 and L = 35 the cells of "1:2" start at 0, 41 and 77, while plain digits lie 59
  // apart.
  if (current == ':') return left + std::int64_t{m.t} + m.L;
  if (previous == ':') return left + std::int64_t{m.L} + 1;
  return left + std::int64_t{m.L} + 4 * std::int64_t{m.t};
}

std::vector<std::int64_t> CellLefts(std::string_view text, SegmentMetrics m) {
  std::vector<std::int64_t> lefts;
  lefts.reserve(text.size());
  std::int64_t x0 = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    // The first cell has no predecessor and stays at 0; an empty text gives an empty list.
    if (i > 0) x0 = NextCellLeft(x0, text[i - 1], text[i], m);
    lefts.push_back(x0);
  }
  return lefts;
}

namespace {

// The pixels from a toward b, b itself left out.
void Run(std::int64_t a, std::int64_t b, std::int64_t* from, std::int64_t* to) {
  // Both directions leave out the end point yet yield a half-open range with from <= to. From 2 to
  // 5 gives [2, 5), from 5 to 2 gives [3, 6), and equal points give an empty range.
  if (b >= a) {
    *from = a;
    *to = b;
  } else {
    *from = b + 1;
    *to = a + 1;
  }
}

}  // namespace

PixelRect StrokePixels(const SegmentLine& line, int width) {
  const std::int64_t w = width < 1 ? 1 : width;
  PixelRect r;
  if (line.y1 == line.y2) {
    Run(line.x1, line.x2, &r.left, &r.right);
    // For width 6 on y = 6 this covers rows 3 to 8: three above the line, the line itself and two
    // below.
    r.top = line.y1 - w / 2;
    r.bottom = r.top + w;
  } else if (line.x1 == line.x2) {
    Run(line.y1, line.y2, &r.top, &r.bottom);
    r.left = line.x1 - w / 2;
    r.right = r.left + w;
  }
  // A slanted line matches neither branch and returns the default rectangle, which is empty.
  return r;
}

CellStrokes ComputeCellStrokes(SegmentMetrics m) {
  CellStrokes cell;
  const auto segments = SegmentLines(0, m);
  for (size_t i = 0; i < segments.size(); ++i) cell.segments[i] = StrokePixels(segments[i], m.t);
  cell.decimalPoint = StrokePixels(DecimalPointLine(0, m), m.t);
  const auto colon = ColonLines(0, m);
  for (size_t i = 0; i < colon.size(); ++i) cell.colon[i] = StrokePixels(colon[i], m.t);
  return cell;
}

std::uint32_t UnlitColor(std::uint32_t segmentColor) {
  // Channels are divided one by one so that no remainder spills into the channel below. 0x64FF64
  // becomes 0x215521, and bits above the blue channel are dropped.
  const std::uint32_t r = (segmentColor & 0xFF) / 3;
  const std::uint32_t g = ((segmentColor >> 8) & 0xFF) / 3;
  const std::uint32_t b = ((segmentColor >> 16) & 0xFF) / 3;
  return r | (g << 8) | (b << 16);
}

namespace {

constexpr int kMaxFieldDigits = 3;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// True when `format` holds exactly one conversion, one of `conversions`.
bool SingleConversion(std::string_view format, std::string_view conversions, bool allowLong) {
  int count = 0;
  for (size_t i = 0; i < format.size(); ++i) {
    const char c = format[i];
    // snprintf stops at a zero byte, so a conversion behind one would be counted here but never
    // printed.
    if (c == '\0') return false;
    if (c != '%') continue;
    if (++i >= format.size()) return false;
    // "%%" prints a percent sign and takes no argument, so it does not count as a conversion.
    if (format[i] == '%') continue;
    while (i < format.size() && std::string_view("-+ #0").find(format[i]) != std::string_view::npos) {
      ++i;
    }
    int digits = 0;
    while (i < format.size() && IsDigit(format[i])) {
      ++i;
      // The cap keeps width and precision at 999 or less, which bounds the length of the padding.
      if (++digits > kMaxFieldDigits) return false;
    }
    if (i < format.size() && format[i] == '.') {
      ++i;
      digits = 0;
      while (i < format.size() && IsDigit(format[i])) {
        ++i;
        if (++digits > kMaxFieldDigits) return false;
      }
    }
    if (allowLong && i < format.size() && format[i] == 'l') ++i;
    // A '*' ends up here too, since no step above consumes it, and is refused because it would
    // read an argument nobody passes.
    if (i >= format.size() || conversions.find(format[i]) == std::string_view::npos) return false;
    ++count;
  }
  return count == 1;
}

// Read-outs always print '.' for the decimal point, whatever locale the host
// application has set (Qt sets the environment's).
class CLocaleScope {
 public:
  CLocaleScope() {
    // Created once on first use and kept for the life of the process. If creation fails, the scope
    // changes nothing.
    static const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t{});
    // uselocale switches the calling thread only, so other threads keep their locale while this
    // one prints.
    if (c != locale_t{}) previous_ = uselocale(c);
  }
  ~CLocaleScope() {
    if (previous_ != locale_t{}) uselocale(previous_);
  }
  CLocaleScope(const CLocaleScope&) = delete;
  CLocaleScope& operator=(const CLocaleScope&) = delete;

 private:
  locale_t previous_{};
};

// Read-out formats are short; a longer one is terminated on the heap.
constexpr size_t kShortFormat = 64;

template <class T>
size_t PrintTo(char* out, size_t capacity, std::string_view format, T value) {
  char shortFormat[kShortFormat];
  std::string longFormat;
  const char* terminated = shortFormat;
  // The strict comparison keeps a byte for the terminating 0: 63 characters still fit the stack
  // buffer. The copy is needed because a string_view need not be terminated.
  if (format.size() < kShortFormat) {
    format.copy(shortFormat, format.size());
    shortFormat[format.size()] = '\0';
  } else {
    longFormat.assign(format);
    terminated = longFormat.c_str();
  }
  CLocaleScope c;
  const int n = std::snprintf(out, capacity, terminated, value);
  // A negative result means failure and must not reach the cast below, where it would turn into a
  // huge length.
  if (n <= 0) {
    if (capacity > 0) out[0] = '\0';
    return 0;
  }
  return static_cast<size_t>(n);
}

template <class T>
std::string Print(std::string_view format, T value) {
  char buffer[64];
  const size_t n = PrintTo(buffer, sizeof buffer, format, value);
  // A length of 64 or more means the buffer holds only the start. "%.100d" with the value 5
  // returns 100, so the text is printed again into a string of exactly that length.
  if (n < sizeof buffer) return std::string(buffer, n);
  std::string out(n, '\0');
  // The extra byte is the string's own terminator, which snprintf overwrites with another 0.
  PrintTo(out.data(), out.size() + 1, format, value);
  return out;
}

}  // namespace

size_t FormatIntegerTo(char* out, size_t capacity, std::int32_t value, std::string_view format) {
  if (!SingleConversion(format, "diouxX", false)) {
    if (capacity > 0) out[0] = '\0';
    return 0;
  }
  return PrintTo(out, capacity, format, static_cast<int>(value));
}

size_t FormatRealTo(char* out, size_t capacity, double value, std::string_view format) {
  if (!SingleConversion(format, "fFeEgGaA", true)) {
    if (capacity > 0) out[0] = '\0';
    return 0;
  }
  return PrintTo(out, capacity, format, value);
}

std::string FormatInteger(std::int32_t value, std::string_view format) {
  // Print does not check the format itself, so the check has to come first here as well.
  if (!SingleConversion(format, "diouxX", false)) return {};
  return Print(format, static_cast<int>(value));
}

std::string FormatReal(double value, std::string_view format) {
  if (!SingleConversion(format, "fFeEgGaA", true)) return {};
  return Print(format, value);
}

}  // namespace quarn::widgets
