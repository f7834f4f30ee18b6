#include "platform/automation/registry_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <memory_resource>
#include <mutex>
#include <set>
#include <unordered_map>
#include <vector>

#include "platform/files/whole_file.h"

namespace quarn::automation {

// An empty value gives a pointer to an empty string, while a missing key gives null. The pointer
// is into values and does not survive a Set that appends.
const std::string* RegistrySection::Get(std::string_view key) const {
  for (const auto& [k, v] : values)
    if (k == key) return &v;
  return nullptr;
}

// Overwrites in place, so that keys stay unique and an existing key keeps its position in the
// file.
void RegistrySection::Set(std::string_view key, std::string_view value) {
  for (auto& [k, v] : values)
    if (k == key) {
      v = value;
      return;
    }
  values.emplace_back(std::string(key), std::string(value));
}

const RegistrySection* RegistryDoc::Find(std::string_view name) const {
  for (const RegistrySection& s : sections)
    if (s.name == name) return &s;
  return nullptr;
}

// An existing section keeps its position and loses its values. The reference is into the sections
// vector, so adding or removing another section can invalidate it.
RegistrySection& RegistryDoc::Add(std::string_view name) {
  for (RegistrySection& s : sections)
    if (s.name == name) {
      s.values.clear();
      return s;
    }
  sections.push_back(RegistrySection{std::string(name), {}});
  return sections.back();
}

bool RegistryDoc::Remove(std::string_view name) {
  for (auto it = sections.begin(); it != sections.end(); ++it)
    if (it->name == name) {
      sections.erase(it);
      return true;
    }
  return false;
}

namespace {

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// Names are written without escapes, so the characters that structure a line are refused here.
// Inner spaces pass, as in "CLSID {...}".
bool PlainName(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s) {
    // With a signed char, the bytes of UTF-8 text would be negative and count as control
    // characters.
    auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F || c == '[' || c == ']' || c == '=') return false;
  }
  return true;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Gives nullopt for a trailing lone backslash, an unknown escape or fewer than two hex digits
// after \x.
std::optional<std::string> Unescape(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '\\') {
      out.push_back(s[i]);
      continue;
    }
    if (++i >= s.size()) return std::nullopt;
    switch (s[i]) {
      case '\\': out.push_back('\\'); break;
      case 'n': out.push_back('\n'); break;
      case 'r': out.push_back('\r'); break;
      case 't': out.push_back('\t'); break;
      case 'x': {
        int hi = i + 1 < s.size() ? HexDigit(s[i + 1]) : -1;
        int lo = i + 2 < s.size() ? HexDigit(s[i + 2]) : -1;
        if (hi < 0 || lo < 0) return std::nullopt;
        out.push_back(char(hi * 16 + lo));
        // Steps over both digits; the loop's own increment then moves on. In a\x0Ab, i goes from
        // the x to the A, and the next round reads b.
        i += 2;
        break;
      }
      default: return std::nullopt;
    }
  }
  return out;
}

// Appends to out. A raw line feed in a value would start a new line of the file, so it is written
// as \x0A: high digit 0, low digit 10, which is A.
void Escape(std::string_view s, std::string& out) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (char c : s) {
    auto u = static_cast<unsigned char>(c);
    if (c == '\\') {
      out += "\\\\";
    } else if (u < 0x20 || u == 0x7F) {
      out += "\\x";
      out += kHex[u >> 4];
      out += kHex[u & 0xF];
    } else {
      out += c;
    }
  }
}

// The line starting at `pos` without its line end; `pos` moves past it.
std::string_view NextLine(std::string_view text, size_t& pos) {
  // A last line without a line feed runs to the end of the text. One carriage return before the
  // line end is dropped, so CRLF files parse too.
  const size_t nl = text.find('\n', pos);
  std::string_view line = text.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
  pos = nl == std::string_view::npos ? text.size() : nl + 1;
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

}  // namespace

std::optional<RegistryDoc> ParseRegistry(std::string_view text) {
  if (text.size() > kMaxRegistryBytes || text.find('\0') != std::string_view::npos) return std::nullopt;
  RegistryDoc doc;
  // Where each section is, and each key of a section (by the section's
  // index and the key), so that the parse stays linear however the file is
  // shaped. The views point into `text`, which outlives the parse.
  struct SectionKey {
    size_t section;
    std::string_view key;
    bool operator==(const SectionKey&) const = default;
  };
  struct SectionKeyHash {
    size_t operator()(const SectionKey& k) const {
      return std::hash<std::string_view>()(k.key) ^ (k.section * 0x9E3779B97F4A7C15ull);
    }
  };
  // The maps' nodes come one after another from one arena, so that a large
  // file's index stays as compact in memory as the file itself.
  std::pmr::monotonic_buffer_resource arena;
  std::pmr::unordered_map<std::string_view, size_t> sectionAt(&arena);
  std::pmr::unordered_map<SectionKey, size_t, SectionKeyHash> keyAt(&arena);
  // Room for every header line at once, so that nothing is moved or
  // rehashed while the sections come in.
  size_t headers = !text.empty() && text.front() == '[';
  for (size_t at = text.find("\n["); at != std::string_view::npos; at = text.find("\n[", at + 1)) ++headers;
  sectionAt.reserve(headers);
  doc.sections.reserve(headers);
  // And for every other line, which is a key at most.
  const size_t lines = size_t(std::count(text.begin(), text.end(), '\n')) + 1;
  keyAt.reserve(lines > headers ? lines - headers : 0);
  size_t current = SIZE_MAX;
  size_t pos = 0;
  while (pos < text.size()) {
    std::string_view line = NextLine(text, pos);
    std::string_view t = Trim(line);
    if (t.empty() || t.front() == '#' || t.front() == ';') continue;
    if (t.front() == '[') {
      if (t.size() < 2 || t.back() != ']') return std::nullopt;
      std::string_view name = t.substr(1, t.size() - 2);
      if (!PlainName(name)) return std::nullopt;
      const auto [it, added] = sectionAt.try_emplace(name, doc.sections.size());
      if (added) doc.sections.push_back(RegistrySection{std::string(name), {}});
      current = it->second;
      continue;
    }
    size_t eq = line.find('=');
    if (current == SIZE_MAX || eq == std::string_view::npos) return std::nullopt;
    std::string_view key = Trim(line.substr(0, eq));
    if (!PlainName(key)) return std::nullopt;
    auto value = Unescape(line.substr(eq + 1));
    if (!value) return std::nullopt;
    auto& values = doc.sections[current].values;
    const auto [it, added] = keyAt.try_emplace(SectionKey{current, key}, values.size());
    if (added)
      values.emplace_back(std::string(key), std::move(*value));
    else
      values[it->second].second = std::move(*value);
  }
  return doc;
}

// Only values are escaped, so section names and keys must already be in the form PlainName
// accepts. Comments and blank lines of a file that was read are not in the document and are lost
// when it is rewritten.
std::string FormatRegistry(const RegistryDoc& doc) {
  std::string out = "# Quarn automation class registry: classes, ProgIDs and type libraries.\n";
  for (const RegistrySection& s : doc.sections) {
    out += "\n[";
    out += s.name;
    out += "]\n";
    for (const auto& [k, v] : s.values) {
      out += k;
      out += '=';
      Escape(v, out);
      out += '\n';
    }
  }
  return out;
}

std::string WhyUntrusted(uid_t owner, mode_t mode) {
  if (owner != ::geteuid() && owner != 0)
    return "it belongs to user " + std::to_string(owner) + ", not to user " + std::to_string(::geteuid()) + " or root";
  if (mode & (S_IWGRP | S_IWOTH)) return "it is writable by group or others";
  return {};
}

std::string WhyUntrustedDirectory(const std::string& dir, uid_t owner, mode_t mode, uid_t moduleOwner) {
  const uid_t us = ::geteuid();
  if (owner != us && owner != 0)
    return "its directory " + dir + " belongs to user " + std::to_string(owner) + ", not to user " +
           std::to_string(us) + " or root";
  if (!(mode & (S_IWGRP | S_IWOTH))) return {};
  if ((mode & S_ISVTX) && owner == 0 && moduleOwner == us) return {};
  return "its directory " + dir + " is writable by group or others";
}

void RefuseOnce(const std::string& what, const std::string& why) {
  static std::mutex mutex;
  static std::set<std::string> said;
  // The whole line is the key of the set, so a new reason for the same file is still printed.
  const std::string line = "quarn: " + what + " refused: " + why + "\n";
  std::lock_guard lock(mutex);
  if (said.insert(line).second) std::fputs(line.c_str(), stderr);
}

RegistryRead ReadRegistryFile(const std::string& path, RegistryDoc* doc) {
  *doc = RegistryDoc();
  // A larger file is garbage, and is not read into memory.
  files::FileText file = files::ReadFile(path, kMaxRegistryBytes);
  switch (file.status) {
    case files::ReadStatus::Missing: return RegistryRead::Ok;
    case files::ReadStatus::Unreadable: return RegistryRead::Unreadable;
    case files::ReadStatus::NotRegular: return RegistryRead::Refused;
    case files::ReadStatus::Ok:
    case files::ReadStatus::TooLarge: break;
  }
  if (const std::string why = WhyUntrusted(file.st.st_uid, file.st.st_mode); !why.empty()) {
    RefuseOnce("the class registry " + path, why);
    return RegistryRead::Refused;
  }
  if (file.status == files::ReadStatus::TooLarge) return RegistryRead::Garbage;
  auto parsed = ParseRegistry(file.bytes);
  if (!parsed) return RegistryRead::Garbage;
  *doc = std::move(*parsed);
  return RegistryRead::Ok;
}

bool UpdateRegistryFile(const std::string& path, const std::function<bool(RegistryDoc&)>& edit) {
  // A new registry is ours alone; an existing one keeps its mode.
  files::ReplaceOptions options;
  options.mode = 0600;
  options.exact = true;
  return bool(files::UpdateFile(path, options, [&](const std::string& target, std::string* bytes) {
    RegistryDoc doc;
    if (ReadRegistryFile(target, &doc) != RegistryRead::Ok) return files::Edit::Fail;
    if (!edit(doc)) return files::Edit::Keep;
    *bytes = FormatRegistry(doc);
    return files::Edit::Write;
  }));
}

}  // namespace quarn::automation
