#pragma once
// The seven-segment read-out without a window: stroke sizes from the client
// height, character cells, the strokes of each character and the pixels a
// stroke covers, the unlit colour, and the numeric text. SegmentDisplay is a
// thin painter around these.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quarn::widgets {

// Stroke width t and segment length L, in pixels.
struct SegmentMetrics {
  int t = 1;
  int L = 1;
  friend bool operator==(const SegmentMetrics&, const SegmentMetrics&) = default;
};

// t = 6 % and L = 35 % of the client height, truncated, at least 1 each.
SegmentMetrics ComputeSegmentMetrics(int clientHeight);

// A stroke from (x1, y1) toward (x2, y2); the end point itself is not drawn.
struct SegmentLine {
  std::int64_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  friend bool operator==(const SegmentLine&, const SegmentLine&) = default;
};

// Pixels [left, right) x [top, bottom).
struct PixelRect {
  std::int64_t left = 0, top = 0, right = 0, bottom = 0;
  bool Empty() const { return right <= left || bottom <= top; }
  friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

// Segment bits of a character code.
inline constexpr int kSegTop = 0x80;
inline constexpr int kSegUpperRight = 0x40;
inline constexpr int kSegLowerRight = 0x20;
inline constexpr int kSegBottom = 0x10;
inline constexpr int kSegLowerLeft = 0x08;
inline constexpr int kSegUpperLeft = 0x04;
inline constexpr int kSegMiddle = 0x02;
inline constexpr int kAllSegments = 0xFE;
// Shapes of their own, not segment bits.
inline constexpr int kDecimalPointCode = 0x100;
inline constexpr int kColonCode = 0x101;

// The code of a character, or 0 for one that draws nothing.
int CharacterCode(char c);

// The seven segment strokes of a cell at x0, in bit order 0x80 down to 0x02.
std::array<SegmentLine, 7> SegmentLines(std::int64_t x0, SegmentMetrics m);
SegmentLine DecimalPointLine(std::int64_t x0, SegmentMetrics m);
std::array<SegmentLine, 2> ColonLines(std::int64_t x0, SegmentMetrics m);
// The lit strokes of a code (segments, decimal point or colon); none for 0.
std::vector<SegmentLine> CodeLines(int code, std::int64_t x0, SegmentMetrics m);

// Left edge of every character's cell. A ':' follows its predecessor by
// t + L, the character after a ':' follows it by L + 1, all else by L + 4t.
std::vector<std::int64_t> CellLefts(std::string_view text, SegmentMetrics m);
// The same one cell at a time: where `current` starts when `previous`
// started at `left`.
std::int64_t NextCellLeft(std::int64_t left, char previous, char current, SegmentMetrics m);

// What a horizontal or vertical stroke of pen width `width` covers: the run
// from the first point up to, not including, the second, `width` pixels
// across centred on the line (the extra pixel of an even width goes up or
// left). A zero-length stroke covers nothing; slanted strokes are not used.
PixelRect StrokePixels(const SegmentLine& line, int width);

// The pixels of every stroke a cell can draw, for a cell whose left edge is
// 0: a cell at x0 covers the same rectangles moved right by x0. Computed
// once per stroke size, so drawing a read-out needs no geometry of its own.
struct CellStrokes {
  std::array<PixelRect, 7> segments;  // bit order 0x80 down to 0x02
  PixelRect decimalPoint;
  std::array<PixelRect, 2> colon;
  friend bool operator==(const CellStrokes&, const CellStrokes&) = default;
};
CellStrokes ComputeCellStrokes(SegmentMetrics m);

// Colours are 0x00BBGGRR. Each channel divided by 3.
std::uint32_t UnlitColor(std::uint32_t segmentColor);

// The value printed with a printf-style format that takes exactly one value
// of the right kind: an int conversion (d i o u x X) for FormatInteger, a
// floating one (f F e E g G a A) for FormatReal, width and precision of at
// most three digits, no '*' and no length modifier but 'l' for reals. Any
// other format prints nothing, so a bad format can never read a missing
// argument.
std::string FormatInteger(std::int32_t value, std::string_view format);
std::string FormatReal(double value, std::string_view format);
// The same into `out` (at most `capacity` bytes with the terminating 0),
// without touching the heap. The length of the whole text is returned, as
// snprintf does: a result of `capacity` or more means the text did not fit
// and `out` holds its start. 0 for a format that prints nothing.
size_t FormatIntegerTo(char* out, size_t capacity, std::int32_t value, std::string_view format);
size_t FormatRealTo(char* out, size_t capacity, double value, std::string_view format);

}  // namespace quarn::widgets
