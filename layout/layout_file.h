#pragma once
// The *.lay format: a sequence of records, one per widget, each a header
// line ("DRO#n ", "EMG#n ", "JOG#n ") and a fixed count of decimal lines.
// Rectangles are written left, right, top, bottom. The writer ends lines
// with LF only; the reader also takes CR LF. Plain text, no Qt.
#include <cstdint>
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

// What the reader makes of a file: its records in file order. Lines
// missing at the end read as empty (0).
std::vector<LayoutRecord> ReadLayout(std::string_view text, JogRecords jog = JogRecords::Skip);

// Lenient decimal: leading blanks, an optional sign and the digits after
// it; anything after is ignored; no digits read 0. Saturates at the 32-bit
// range instead of overflowing.
int32_t LenientInt(std::string_view line);

}  // namespace quarn::layout
