#pragma once
// The *.lay format: a sequence of records, one per widget, each a header
// line ("DRO#n ", "EMG#n ", "JOG#n ") and a fixed count of decimal lines.
// Rectangles are written left, right, top, bottom. The writer ends lines
// with LF only; the reader also takes CR LF. Plain text, no Qt.
//
// The reader takes its bytes as a stream and keeps at most one line of
// kMaxLineBytes at a time, so a file of any length (or a device that never
// ends) costs bounded memory; a file longer than kMaxFileBytes fails.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace quarn::layout {

struct Rect {
  int32_t left = 0, right = 0, top = 0, bottom = 0;
  friend bool operator==(const Rect&, const Rect&) = default;
};

struct DroRecord {
  Rect rect;
  int32_t source = 0;       // 0 to 10
  int32_t displayMode = 0;  // 0 to 4
  int32_t incremental = 0;  // 0 or 1
  bool locked = false;
  friend bool operator==(const DroRecord&, const DroRecord&) = default;
};

struct EmgRecord {
  Rect rect;
  bool locked = false;
  uint8_t reserved1 = 0;  // carried only, so a loaded layout saves back unchanged
  int32_t reserved2 = 0;
  int32_t reserved3 = 0;
  friend bool operator==(const EmgRecord&, const EmgRecord&) = default;
};

struct JogRecord {
  Rect rect;
  int32_t horizontalAxis = 0;
  int32_t verticalAxis = 1;
  bool locked = false;
  uint8_t hotKeys = 0;
  int32_t keys[4] = {};  // horizontal +, horizontal -, vertical +, vertical -
  friend bool operator==(const JogRecord&, const JogRecord&) = default;
};

using LayoutRecord = std::variant<DroRecord, EmgRecord, JogRecord>;

// Records in list order; each kind counts its own headers from 0.
std::string WriteLayout(std::span<const LayoutRecord> records);

// A line keeps its first kMaxLineBytes bytes; the rest of it, up to the
// line feed, is dropped unread. Far more than any record line needs.
inline constexpr size_t kMaxLineBytes = 4096;
// A layout of the most widgets a control holds is about a megabyte;
// anything past this is not a layout.
inline constexpr size_t kMaxFileBytes = size_t(4) << 20;

struct ReadLimits {
  size_t maxLine = kMaxLineBytes;
  size_t maxFile = kMaxFileBytes;
};

// Fills up to `size` bytes at `buffer`: the count given, 0 at the end of
// the data, negative on a read error.
using ByteSource = std::function<std::ptrdiff_t(char* buffer, size_t size)>;

struct LayoutRead {
  std::vector<LayoutRecord> records;
  // False when the data ran past limits.maxFile or could not be read; the
  // records are then those of the part read, and not to be used.
  bool complete = true;
};

// What the reader does with a JOG record.
enum class JogRecords {
  // Skipped, as LoadLayout has always done: after the header the next seven
  // lines are dropped and the rest of the record falls through as lines
  // without a keyword.
  Skip,
  // Read whole, all twelve value lines. Locked and the hot-keys flag are
  // set when their line's number is 1.
  Read,
};

// What the reader makes of a file: its records in file order, JOG records
// as `jog` says. Lines missing at the end read as empty (0). Reading stops
// at the end of the data or after limits.maxFile bytes.
LayoutRead ReadLayout(const ByteSource& source, const ReadLimits& limits = {}, JogRecords jog = JogRecords::Skip);

// The same over text in memory, lines cut as in a file, no size limit.
std::vector<LayoutRecord> ReadLayout(std::string_view text, JogRecords jog = JogRecords::Skip);

// Lenient decimal: leading blanks, an optional sign and the digits after
// it; anything after is ignored; no digits read 0. Saturates at the 32-bit
// range instead of overflowing.
int32_t LenientInt(std::string_view line);

}  // namespace quarn::layout
