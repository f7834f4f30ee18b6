#pragma once
// The text of a profile file in the INI form QSettings reads and writes, read
// line by line so that nothing in it is ever lost:
//
//   [Preferences]
//   PulseWidth=1200
//   Steps%5B0%5D=1000.
//
// Every physical line is taken on its own. A line that cannot be read (an
// unbalanced quote, a key without '=', a line continued with a trailing
// backslash, binary junk, a line past kMaxIniLineBytes) is kept byte for
// byte where it was and gives no value. Values and keys are escaped and
// unescaped exactly as QSettings does (percent-escaped keys, backslash
// escapes and quotes in values, "@@" for text that starts with '@'), so a
// file it wrote reads the same. A change rewrites only the line of its own
// key; a new key goes into its section in key order, a new section at the
// end of the file.
//
// Keys are paths: "Section/Key", or "Key" alone in the general section.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace quarn::profile {

// Longer lines are kept but never read.
inline constexpr size_t kMaxIniLineBytes = size_t{64} * 1024;
// Larger files are not read at all (they read as empty and are never written).
inline constexpr size_t kMaxIniFileBytes = size_t{16} * 1024 * 1024;

struct IniChange {
  std::string path;                  // "Section/Key"
  std::optional<std::string> value;  // nullopt removes the key
};

class IniText {
 public:
  IniText() = default;
  explicit IniText(std::string text);
  // The index looks into the lines: moved, never copied.
  IniText(IniText&&) = default;
  IniText& operator=(IniText&&) = default;
  IniText(const IniText&) = delete;
  IniText& operator=(const IniText&) = delete;

  const std::string& text() const { return text_; }
  // The value the file gives for `path` (the last line of that key wins);
  // nullopt when absent or when the stored form is not text.
  std::optional<std::string> Value(std::string_view path) const;
  // The file's text with `changes` applied in order.
  std::string WithChanges(const std::vector<IniChange>& changes) const;

 private:
  enum class Kind { Other, Section, Entry };
  struct Line {
    size_t begin = 0, end = 0;  // the line's bytes, without its '\n'
    Kind kind = Kind::Other;
    std::string path;    // Section: its prefix ("Preferences/" or ""); Entry: the key's path
    size_t valueAt = 0;  // Entry: first byte after the '='
    std::optional<std::string> value;
  };
  void Parse();

  std::string text_;
  std::vector<Line> lines_;
  std::unordered_map<std::string_view, size_t> last_;  // path (in lines_) -> line of its value
};

// QSettings' key normalisation: no empty path components.
std::string NormalizeIniPath(std::string_view path);
// The escaped forms QSettings writes.
std::string EscapeIniKey(std::string_view key);
std::string EscapeIniValue(std::string_view value);
// A value's text as QSettings reads it; nullopt when it is not text
// (@Invalid(), @Variant(...) and the other typed forms).
std::optional<std::string> UnescapeIniValue(std::string_view raw);

}  // namespace quarn::profile
