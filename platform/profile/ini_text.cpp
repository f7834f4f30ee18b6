/*
 * Reads INI text in the QSettings dialect and edits it line by line. Parse cuts the text into
 * lines, lets ScanLine judge each, and records a section prefix or an entry's full path, value
 * offset and decoded value. last_ maps a path to its last row, the one Value answers from.
 * WithChanges uses the same rows and offsets to build a new string, copying the lines it does not
 * touch byte for byte, so text_ must stay as it was when parsed.
 */
#include "platform/profile/ini_text.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <utility>

namespace quarn::profile {

namespace {

// Does not depend on the locale, as isspace() does, and accepts negative char values.
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

std::string_view Trimmed(std::string_view s) {
  while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsSpace(s.back())) s.remove_suffix(1);
  return s;
}

// Folds ASCII letters only; other bytes must match exactly.
bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = char(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = char(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

int OctValue(char c) { return c >= '0' && c <= '7' ? c - '0' : -1; }

// One UTF-16 code unit as UTF-8; a lone surrogate becomes U+FFFD, as a
// QString of it would.
void AppendUnit(std::string& out, uint32_t unit) {
  unit &= 0xFFFF;
  if (unit >= 0xD800 && unit <= 0xDFFF) unit = 0xFFFD;
  if (unit < 0x80) {
    out += char(unit);
  } else if (unit < 0x800) {
    // 0xE9 gives 0xC0 | 0x03 and 0x80 | 0x29, the bytes C3 A9.
    out += char(0xC0 | (unit >> 6));
    out += char(0x80 | (unit & 0x3F));
  } else {
    out += char(0xE0 | (unit >> 12));
    out += char(0x80 | ((unit >> 6) & 0x3F));
    out += char(0x80 | (unit & 0x3F));
  }
}

// The next code point of UTF-8 text; a byte that starts no valid sequence
// stands for itself.
uint32_t NextCodePoint(std::string_view s, size_t& i) {
  const auto b = static_cast<unsigned char>(s[i]);
  // C0 and C1 could only start overlong forms and F5 upward lies beyond Unicode, so they count as
  // no lead byte, like a stray continuation byte.
  const size_t extra = b >= 0xC2 && b <= 0xDF ? 1 : b >= 0xE0 && b <= 0xEF ? 2 : b >= 0xF0 && b <= 0xF4 ? 3 : 0;
  if (extra == 0 || i + extra >= s.size()) {
    ++i;
    return b;
  }
  // Keeps the 5, 4 or 3 payload bits of a lead byte with 1, 2 or 3 followers. For C3 A9 that is 3,
  // then 3 << 6 | 0x29 = 0xE9.
  uint32_t cp = b & (0x3Fu >> extra);
  for (size_t k = 1; k <= extra; ++k) {
    const auto c = static_cast<unsigned char>(s[i + k]);
    if ((c & 0xC0) != 0x80) {
      // Only the lead byte is used up, so the byte that broke the sequence is read afresh by the
      // next call.
      ++i;
      return b;
    }
    cp = (cp << 6) | (c & 0x3F);
  }
  i += extra + 1;
  return cp;
}

// Undoes key escapes: a backslash becomes the path separator, %XX and %UXXXX become one code unit
// each. `a%20b\c` reads as `a b/c`.
std::string UnescapeKey(std::string_view key) {
  std::string out;
  out.reserve(key.size());
  size_t i = 0;
  while (i < key.size()) {
    const char c = key[i];
    if (c == '\\') {
      out += '/';
      ++i;
      continue;
    }
    if (c != '%' || i + 1 == key.size()) {
      out += c;
      ++i;
      continue;
    }
    size_t first = i + 1;
    size_t digits = 2;
    if (key[i + 1] == 'U') {
      ++first;
      digits = 4;
    }
    uint32_t unit = 0;
    bool ok = first + digits <= key.size();
    for (size_t k = 0; ok && k < digits; ++k) {
      const int h = HexValue(key[first + k]);
      ok = h >= 0;
      unit = unit * 16 + uint32_t(h);
    }
    // A percent sign without enough hex digits stands for itself, and reading goes on right after
    // it, so `100%zz` comes out unchanged. The partly built unit is dropped.
    if (!ok) {
      out += '%';
      ++i;
      continue;
    }
    AppendUnit(out, unit);
    i = first + digits;
  }
  return out;
}

// Characters below `limit` are kept even if blank, which protects blanks that were escaped or
// quoted.
void ChopTrailingBlanks(std::string& s, size_t limit) {
  while (s.size() > limit && (s.back() == ' ' || s.back() == '\t')) s.pop_back();
}

bool StartsWith(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

// What a single stored string reads as.
std::optional<std::string> TypedForm(std::string_view s) {
  if (s.empty() || s.front() != '@') return std::string(s);
  if (s.back() == ')') {
    // The opening takes 11 characters and the bracket one more: `@ByteArray(ab)` has 14, so 2 are
    // left, `ab`. The bracket test above keeps the subtraction from going below zero.
    if (StartsWith(s, "@ByteArray(")) return std::string(s.substr(11, s.size() - 12));
    if (StartsWith(s, "@String(")) return std::string(s.substr(8, s.size() - 9));
    for (std::string_view typed : {"@Variant(", "@DateTime(", "@Rect(", "@Size(", "@Point("})
      if (StartsWith(s, typed)) return std::nullopt;
    if (s == "@Invalid()") return std::nullopt;
  }
  // A doubled @ is how EscapeIniValue marks text that itself starts with one: `@@home` reads as
  // `@home`.
  if (StartsWith(s, "@@")) return std::string(s.substr(1));
  return std::string(s);
}

// `readable` stays false for blank and comment lines as well as for refused ones; Parse tells a
// refused header apart by its bracket. The offsets count from the start of the scanned line.
struct Scan {
  bool readable = false;
  size_t start = 0, end = 0;  // the logical line (a trailing comment cut off)
  size_t equals = std::string_view::npos;
};

// One physical line as QSettings would take it, refused where it would run
// on into the next line.
Scan ScanLine(std::string_view line) {
  Scan r;
  size_t i = 0;
  while (i < line.size() && IsSpace(line[i])) ++i;
  r.start = i;
  if (i == line.size() || line[i] == ';') return r;  // blank or comment
  bool inQuotes = false;
  r.end = line.size();
  for (; i < line.size(); ++i) {
    const char c = line[i];
    if (c == '=') {
      // Only the first equals sign outside quotes splits key from value; later ones belong to the
      // value.
      if (!inQuotes && r.equals == std::string_view::npos) r.equals = i;
    } else if (c == '\r' || c == '\n') {
      return r;  // a line break of its own inside the line
    } else if (c == '\\') {
      // Steps over the escaped character, so an escaped quote does not toggle inQuotes and an
      // escaped semicolon starts no comment.
      if (++i == line.size()) return r;  // continued on the next line
    } else if (c == '"') {
      inQuotes = !inQuotes;
    } else if (c == ';' && !inQuotes) {
      r.end = i;
      break;
    }
  }
  // An open quote would carry the value into the next line, so the line is refused.
  if (inQuotes) return r;
  r.readable = true;
  return r;
}

std::string SectionHeader(std::string_view section) {
  const std::string escaped = EscapeIniKey(section);
  if (escaped.empty()) return "[General]";
  // A real section of that name needs the percent form, because a plain [General] stands for keys
  // without a section.
  if (EqualsIgnoreCase(escaped, "general")) return "[%General]";
  return "[" + escaped + "]";
}

}  // namespace

// Drops leading, trailing and repeated slashes, so `/a//b/` and `a/b` name the same key.
std::string NormalizeIniPath(std::string_view path) {
  std::string out;
  out.reserve(path.size());
  for (char c : path) {
    if (c == '/' && (out.empty() || out.back() == '/')) continue;
    out += c;
  }
  if (!out.empty() && out.back() == '/') out.pop_back();
  return out;
}

std::string EscapeIniKey(std::string_view key) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(key.size() * 3 / 2);
  size_t i = 0;
  while (i < key.size()) {
    const uint32_t cp = NextCodePoint(key, i);
    if (cp == '/') {
      // The separator becomes a backslash. A backslash that is part of the key falls to the hex
      // branch below as %5C, so the two stay distinct.
      out += '\\';
    } else if ((cp >= 'a' && cp <= 'z') || (cp >= 'A' && cp <= 'Z') || (cp >= '0' && cp <= '9') || cp == '_' ||
               cp == '-' || cp == '.') {
      out += char(cp);
    } else if (cp <= 0xFF) {
      out += '%';
      out += kHex[cp / 16];
      out += kHex[cp % 16];
    } else {
      auto unit = [&](uint32_t u) {
        out += "%U";
        for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(u >> shift) & 0xF];
      };
      if (cp > 0xFFFF) {
        // Beyond the 16-bit range a code point is written as a surrogate pair. U+1F600 less
        // 0x10000 is 0xF600, which splits into 0x3D and 0x200 and gives %UD83D%UDE00.
        unit(0xD800 + ((cp - 0x10000) >> 10));
        unit(0xDC00 + ((cp - 0x10000) & 0x3FF));
      } else {
        unit(cp);
      }
    }
  }
  return out;
}

// Writes a value so that UnescapeIniValue reads it as one text: control characters are escaped,
// and quotes keep separators and outer blanks from being interpreted. An empty value stays empty.
std::string EscapeIniValue(std::string_view value) {
  std::string text;
  // Text with a NUL is wrapped in @String(), which TypedForm takes off again. In that form a
  // leading @ needs no doubling.
  if (value.find('\0') != std::string_view::npos) {
    text = "@String(" + std::string(value) + ")";
  } else {
    if (!value.empty() && value.front() == '@') text = "@";
    text += value;
  }
  std::string out;
  out.reserve(text.size() + 8);
  bool needsQuotes = false;
  bool escapeNextIfDigit = false;
  auto hex = [&](unsigned u) {
    static constexpr char kHex[] = "0123456789abcdef";
    out += "\\x";
    if (u >= 16) out += kHex[u >> 4];
    out += kHex[u & 0xF];
  };
  for (char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (c == ';' || c == ',' || c == '=') needsQuotes = true;
    // A numeric escape reads on through every digit after it, so a digit right behind one must be
    // escaped too: byte 1 followed by `a` becomes `\x1\x61`, as `\x1a` would read as byte 26. The
    // flag stays set, covering a whole run of digits.
    if (escapeNextIfDigit && HexValue(c) >= 0) {
      hex(u);
      continue;
    }
    escapeNextIfDigit = false;
    switch (c) {
      case '\0':
        out += "\\0";
        escapeNextIfDigit = true;
        break;
      case '\a': out += "\\a"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\v': out += "\\v"; break;
      case '"':
      case '\\':
        out += '\\';
        out += c;
        break;
      default:
        if (u <= 0x1F) {
          hex(u);
          escapeNextIfDigit = true;
        } else {
          out += c;
        }
    }
  }
  // Tabs were escaped above, so only spaces can be lost at the ends. Inner quotes already carry a
  // backslash, which makes wrapping the finished text enough.
  if (needsQuotes || (!out.empty() && (out.front() == ' ' || out.back() == ' '))) out = '"' + out + '"';
  return out;
}

// Decodes the raw text after the equals sign in one pass. Unquoted commas split it into items; a
// single item goes through TypedForm, while a list is joined with comma and space, so `a,b` reads
// as `a, b`. Returns nullopt only for a single value of a typed form that has no text.
std::optional<std::string> UnescapeIniValue(std::string_view str) {
  static constexpr char kEscapes[][2] = {{'a', '\a'}, {'b', '\b'}, {'f', '\f'}, {'n', '\n'},  {'r', '\r'}, {'t', '\t'},
                                         {'v', '\v'}, {'"', '"'},  {'?', '?'},  {'\'', '\''}, {'\\', '\\'}};
  std::vector<std::string> items;
  bool isList = false;
  bool inQuotes = false;
  bool quoted = false;
  std::string cur;
  size_t i = 0;
  auto skipBlanks = [&] {
    while (i < str.size() && (str[i] == ' ' || str[i] == '\t')) ++i;
  };
  skipBlanks();
  // Blanks before chopLimit came from escapes or quotes and stay.
  size_t chopLimit = 0;
  // A value that ends inside an escape keeps its trailing blanks.
  bool chop = true;
  while (i < str.size()) {
    const char c = str[i];
    if (c == '\\') {
      if (++i >= str.size()) {
        chop = false;
        break;
      }
      const char e = str[i++];
      const auto* code =
          std::find_if(std::begin(kEscapes), std::end(kEscapes), [e](const char* k) { return k[0] == e; });
      if (code != std::end(kEscapes)) {
        cur += (*code)[1];
      } else if (e == 'x' || OctValue(e) >= 0) {
        const bool isHex = e == 'x';
        // Without this test the next line would read past the end for a value ending in `\x`.
        if (isHex && i >= str.size()) {
          chop = false;
          break;
        }
        // With no hex digit after it, `\x` adds nothing and the following character is read as
        // ordinary text.
        if (!isHex || HexValue(str[i]) >= 0) {
          uint32_t v = isHex ? 0 : uint32_t(OctValue(e));
          // Takes as many digits as follow and keeps the low 16 bits: `\x1F600` yields 0xF600. For
          // an octal escape the first digit is already in v.
          for (int d; i < str.size() && (d = isHex ? HexValue(str[i]) : OctValue(str[i])) >= 0; ++i)
            v = ((v << (isHex ? 4 : 3)) + uint32_t(d)) & 0xFFFF;
          AppendUnit(cur, v);
          if (i >= str.size()) {
            chop = false;
            break;
          }
        }
      }
      // Any other escaped character is skipped.
      chopLimit = cur.size();
    } else if (c == '"') {
      ++i;
      quoted = true;
      inQuotes = !inQuotes;
      if (!inQuotes) {
        // Blanks after a closing quote are dropped here, because the chopping steps leave quoted
        // items alone.
        skipBlanks();
        chopLimit = cur.size();
      }
    } else if (c == ',' && !inQuotes) {
      // Each item is trimmed on its own before it is stored, and the quote state and chop limit
      // then start over for the next one.
      if (!quoted) ChopTrailingBlanks(cur, chopLimit);
      isList = true;
      items.push_back(std::move(cur));
      cur.clear();
      quoted = false;
      ++i;
      skipBlanks();
      chopLimit = 0;
    } else {
      size_t j = i + 1;
      while (j < str.size() && str[j] != '\\' && str[j] != '"' && str[j] != ',') ++j;
      cur.append(str.substr(i, j - i));
      i = j;
    }
  }
  if (chop && !quoted) ChopTrailingBlanks(cur, chopLimit);
  if (!isList) return TypedForm(cur);
  // The last item has no comma behind it. It is added even when empty, so `a,` reads as `a`
  // followed by the joiner.
  items.push_back(std::move(cur));
  // A list with a typed item is not a list of texts: it reads empty.
  for (const std::string& item : items)
    if (!item.empty() && item.front() == '@' && (item.size() < 2 || item[1] != '@')) return std::string();
  std::string joined;
  for (size_t k = 0; k < items.size(); ++k) {
    if (k) joined += ", ";
    joined += StartsWith(items[k], "@") ? items[k].substr(1) : items[k];
  }
  return joined;
}

IniText::IniText(std::string text) : text_(std::move(text)) { Parse(); }

// Gives each physical line one row, readable or not, so the rows cover the whole text and
// WithChanges can write it back. An entry's path is the prefix of the latest header plus its
// unescaped key.
void IniText::Parse() {
  std::string_view all = text_;
  std::string prefix;  // the current section's
  bool lost = false;
  // Reserved, so the paths that last_ looks at never move.
  const size_t lineCount = size_t(std::count(all.begin(), all.end(), '\n')) + 1;
  lines_.reserve(lineCount);
  last_.reserve(lineCount);
  size_t pos = 0;
  while (pos < all.size()) {
    const size_t nl = all.find('\n', pos);
    Line line;
    line.begin = pos;
    line.end = nl == std::string_view::npos ? all.size() : nl;
    pos = nl == std::string_view::npos ? all.size() : nl + 1;
    size_t from = line.begin;
    // The byte order mark is skipped for scanning only; line.begin stays 0, so a rewritten first
    // line keeps it.
    if (from == 0 && StartsWith(all, "\xEF\xBB\xBF")) from = 3;
    std::string_view body = all.substr(from, line.end - from);
    if (!body.empty() && body.back() == '\r') body.remove_suffix(1);
    // An overlong line is treated like a refused one: it yields no entry, and if it looks like a
    // header the keys after it are not assigned to a section.
    const Scan scan = body.size() <= kMaxIniLineBytes ? ScanLine(body) : Scan{};
    if (!scan.readable && StartsWith(Trimmed(body), "[")) {
      // A header we cannot read: whose keys follow is unknown.
      lost = true;
    } else if (scan.readable) {
      const std::string_view logical = body.substr(scan.start, scan.end - scan.start);
      if (logical.front() == '[') {
        size_t close = logical.find(']');
        // A header without its bracket runs to the end of the logical line. In `[a;b]` the comment
        // cut leaves `[a`, so the name is `a`.
        if (close == std::string_view::npos) close = logical.size();
        const std::string_view name = Trimmed(logical.substr(1, close - 1));
        if (EqualsIgnoreCase(name, "general")) {
          prefix.clear();
        } else if (EqualsIgnoreCase(name, "%general")) {
          // Drops the percent sign, so [%General] gives paths under `General/`, apart from the
          // keys of the plain general section, whose prefix is empty.
          prefix = std::string(name.substr(1)) + "/";
        } else {
          prefix = UnescapeKey(name) + "/";
        }
        lost = false;
        line.kind = Kind::Section;
        line.path = prefix;
      } else if (scan.equals != std::string_view::npos && !lost) {
        line.kind = Kind::Entry;
        line.path = prefix + UnescapeKey(Trimmed(body.substr(scan.start, scan.equals - scan.start)));
        // An offset into text_, not into body, hence `from` is added back. WithChanges keeps
        // everything up to this point when it replaces a value.
        line.valueAt = from + scan.equals + 1;
        line.value = UnescapeIniValue(body.substr(scan.equals + 1, scan.end - scan.equals - 1));
      }
    }
    lines_.push_back(std::move(line));
    if (lines_.back().kind == Kind::Entry)
      last_.insert_or_assign(std::string_view(lines_.back().path), lines_.size() - 1);
  }
}

std::optional<std::string> IniText::Value(std::string_view path) const {
  const auto it = last_.find(NormalizeIniPath(path));
  if (it == last_.end()) return std::nullopt;
  // May be nullopt for a key that exists, when its value has a typed form without text.
  // WithChanges still finds such a row and replaces it in place.
  return lines_[it->second].value;
}

// Plans first and writes afterwards: each final change marks rows as removed or replaced, or files
// a new line under the row it goes before or under a section to append. Row numbers therefore stay
// valid until the output loop, which walks the old lines once.
std::string IniText::WithChanges(const std::vector<IniChange>& changes) const {
  // Only the last change of a key counts.
  std::map<std::string, std::optional<std::string>> final;
  for (const IniChange& c : changes) final.insert_or_assign(NormalizeIniPath(c.path), c.value);

  const size_t n = lines_.size();
  std::vector<std::optional<std::string>> replaced(n);
  std::vector<bool> removed(n, false);
  // New lines go before an existing line (or at n, the end), in key order.
  std::map<size_t, std::vector<std::pair<std::string, std::string>>> before;
  std::map<std::string, std::vector<std::pair<std::string, std::string>>> newSections;

  // Where each section's last block starts and ends; a block ends at the
  // next header. The general section's first block is the text before any.
  struct Block {
    size_t header = SIZE_MAX;  // SIZE_MAX: before any header
    size_t end = 0;
  };
  std::unordered_map<std::string, Block> blocks;
  bool needBlocks = false, needAllRows = false;
  for (const auto& [path, value] : final) {
    if (!value)
      needAllRows = true;
    else if (!last_.count(path))
      needBlocks = true;
  }
  if (needBlocks) {
    std::string prefix;
    Block current;
    bool haveEntryBeforeHeader = false;
    for (size_t i = 0; i < n; ++i) {
      if (lines_[i].kind == Kind::Section) {
        // A later block of the same section overwrites an earlier one, so new keys go into the
        // last. Text before the first header counts as a block only if it holds an entry.
        if (current.header != SIZE_MAX || haveEntryBeforeHeader) blocks[prefix] = Block{current.header, i};
        prefix = lines_[i].path;
        current = Block{i, 0};
      } else if (lines_[i].kind == Kind::Entry && current.header == SIZE_MAX) {
        haveEntryBeforeHeader = true;
      }
    }
    if (current.header != SIZE_MAX || haveEntryBeforeHeader) blocks[prefix] = Block{current.header, n};
  }
  std::unordered_map<std::string, std::vector<size_t>> allRows;
  if (needAllRows)
    for (size_t i = 0; i < n; ++i)
      if (lines_[i].kind == Kind::Entry) allRows[lines_[i].path].push_back(i);

  for (const auto& [path, value] : final) {
    if (!value) {
      // All rows of the key go, because removing only the last would let an earlier duplicate take
      // over as the value. Removing an absent key does nothing.
      if (const auto it = allRows.find(path); it != allRows.end())
        for (size_t row : it->second) removed[row] = true;
      continue;
    }
    if (const auto it = last_.find(path); it != last_.end()) {
      const Line& line = lines_[it->second];
      // Only the last duplicate is rewritten, since that is the one read back. The key keeps its
      // spelling and indentation; everything after the equals sign gives way to the new value.
      std::string text = text_.substr(line.begin, line.valueAt - line.begin) + EscapeIniValue(*value);
      // line.end lies at the newline, so the carriage return of a CRLF line was part of the old
      // text and has to be put back.
      if (line.end > line.begin && text_[line.end - 1] == '\r') text += '\r';
      replaced[it->second] = std::move(text);
      continue;
    }
    // Only the first slash separates the section: `a/b/c` is key `b/c` in section `a`, written as
    // `b\c`. A path without a slash belongs to the general section.
    const size_t slash = path.find('/');
    const std::string section = slash == std::string::npos ? std::string() : path.substr(0, slash);
    const std::string key = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::string prefix = slash == std::string::npos ? std::string() : section + "/";
    std::string entry = EscapeIniKey(key) + "=" + EscapeIniValue(*value);
    const auto block = blocks.find(prefix);
    if (block == blocks.end()) {
      newSections[section].emplace_back(key, std::move(entry));
      continue;
    }
    const size_t first = block->second.header == SIZE_MAX ? 0 : block->second.header + 1;
    size_t at = SIZE_MAX, afterLast = first;
    for (size_t i = first; i < block->second.end; ++i) {
      if (lines_[i].kind != Kind::Entry) continue;
      afterLast = i + 1;
      // Finds the first entry with a greater key: between `a` and `c`, a new `b` goes before `c`.
      // If none is greater, it goes after the last entry, ahead of any blank lines or comments
      // that end the block. An entry's path starts with the block's prefix, so the compare offset
      // is in range.
      if (at == SIZE_MAX && lines_[i].path.compare(prefix.size(), std::string::npos, key) > 0) at = i;
    }
    before[at == SIZE_MAX ? afterLast : at].emplace_back(key, std::move(entry));
  }

  std::string out;
  out.reserve(text_.size() + 64 * final.size());
  auto endLine = [&] {
    // A last line without a newline would otherwise run together with the line added after it.
    if (!out.empty() && out.back() != '\n') out += '\n';
  };
  auto emitBefore = [&](size_t row) {
    const auto it = before.find(row);
    if (it == before.end()) return;
    std::sort(it->second.begin(), it->second.end());
    endLine();
    for (const auto& kv : it->second) {
      out += kv.second;
      out += '\n';
    }
  };
  for (size_t i = 0; i < n; ++i) {
    // Comes before the removal test, so new lines placed at a removed row are still written.
    emitBefore(i);
    const Line& line = lines_[i];
    const bool hasNewline = line.end < text_.size();
    if (removed[i]) continue;
    if (replaced[i]) {
      out += *replaced[i];
    } else {
      out.append(text_, line.begin, line.end - line.begin);
    }
    if (hasNewline) out += '\n';
  }
  // Row n lies past the last line, so additions at the end of the text need this extra call.
  emitBefore(n);
  // Sections with no block yet go to the end in name order, each after an empty line unless the
  // output is still empty. In an empty text, key `a` with value `1` gives [General] and then
  // `a=1`.
  for (auto& [section, entries] : newSections) {
    std::sort(entries.begin(), entries.end());
    endLine();
    if (!out.empty()) out += '\n';
    out += SectionHeader(section);
    out += '\n';
    for (const auto& kv : entries) {
      out += kv.second;
      out += '\n';
    }
  }
  return out;
}

}  // namespace quarn::profile
