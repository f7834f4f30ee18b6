#include "platform/profile/profile.h"

#include <dlfcn.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <set>
#include <unordered_map>

#include "platform/files/whole_file.h"
#include "platform/profile/ini_text.h"

namespace quarn::profile {

namespace {

std::string ConfigHome() {
  // XDG: a relative XDG_CONFIG_HOME is to be ignored.
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && xdg[0] == '/') return xdg;
  if (const char* home = std::getenv("HOME"); home && *home) return std::string(home) + "/.config";
  if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return std::string(pw->pw_dir) + "/.config";
  return ".config";
}

std::string KeyPath(const std::string& section, const std::string& key) { return section + "/" + key; }

struct FileId {
  dev_t dev = 0;
  ino_t ino = 0;
  off_t size = 0;
  timespec mtime{};
  explicit FileId(const struct stat& st) : dev(st.st_dev), ino(st.st_ino), size(st.st_size), mtime(st.st_mtim) {}
  bool operator==(const FileId& o) const {
    return dev == o.dev && ino == o.ino && size == o.size && mtime.tv_sec == o.mtime.tv_sec &&
           mtime.tv_nsec == o.mtime.tv_nsec;
  }
};

// The last text read of each file, kept while the file is unchanged (same
// inode, size and modification time), so a reader parses a file once per
// change, not once per key. Every write replaces the file, so another
// process's write is a new inode and is seen at the next read.
struct Cached {
  FileId id;
  std::shared_ptr<const IniText> text;
};
std::mutex cacheMutex;
std::unordered_map<std::string, Cached> cache;

const std::shared_ptr<const IniText>& Empty() {
  static const auto empty = std::make_shared<const IniText>();
  return empty;
}

enum class Found { Text, Missing, Refused };

// The file's text. Missing: no such file; Refused: there is something at
// the path that is not a regular file we can read (a FIFO, a device, a
// directory, a file past the size limit, or unreadable), which readers take
// as a missing file and writers never replace.
std::shared_ptr<const IniText> Load(const std::string& path, Found* found) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    *found = errno == ENOENT || errno == ENOTDIR ? Found::Missing : Found::Refused;
    return Empty();
  }
  *found = Found::Refused;
  if (!S_ISREG(st.st_mode) || size_t(st.st_size) > kMaxIniFileBytes) return Empty();
  {
    std::lock_guard lock(cacheMutex);
    if (const auto it = cache.find(path); it != cache.end() && it->second.id == FileId(st)) {
      *found = Found::Text;
      return it->second.text;
    }
  }
  // Never blocks: a FIFO put there after the stat opens at once and is refused.
  files::FileText file = files::ReadFile(path, kMaxIniFileBytes);
  if (file.status != files::ReadStatus::Ok) {
    if (file.status == files::ReadStatus::Missing) *found = Found::Missing;
    return Empty();
  }
  auto text = std::make_shared<const IniText>(std::move(file.bytes));
  {
    std::lock_guard lock(cacheMutex);
    cache.insert_or_assign(path, Cached{FileId(file.st), text});
  }
  *found = Found::Text;
  return text;
}

// Says once per process and file that another user's settings file is
// read but not written.
void SayNotOurs(const std::string& target, uid_t owner) {
  static std::mutex mutex;
  static std::set<std::string> said;
  std::lock_guard lock(mutex);
  if (!said.insert(target).second) return;
  const std::string line = "quarn: the settings file " + target + " belongs to user " + std::to_string(owner) +
                           ", not to user " + std::to_string(::geteuid()) + ": it is read but never written\n";
  std::fputs(line.c_str(), stderr);
}

// Applies `changes` as one update of the file (files::UpdateFile): under
// an exclusive lock on <file>.lock, read what is there now, change only the
// changed keys' lines, and replace the file. Other processes' keys are
// never lost, and nobody ever sees half a file. Writes through a symbolic
// link to its target. The file is ours alone: made 0600 and its folders
// 0700 whatever the umask, an existing one that group or others could
// write made 0600; another user's file is never written.
bool WriteChanges(const std::string& path, const std::vector<IniChange>& changes) {
  if (changes.empty()) return true;
  files::ReplaceOptions options;
  options.mode = 0600;
  options.exact = true;
  options.tighten = S_IWGRP | S_IWOTH;
  options.ownOnly = true;
  std::string written;
  const files::WriteResult r = files::UpdateFile(path, options, [&](const std::string& target, std::string* bytes) {
    Found found;
    const std::shared_ptr<const IniText> old = Load(target, &found);
    if (found == Found::Refused) return files::Edit::Fail;
    *bytes = old->WithChanges(changes);
    if (found == Found::Text && *bytes == old->text()) return files::Edit::Keep;
    written = *bytes;
    return files::Edit::Write;
  });
  if (r.status == files::WriteStatus::NotOurs) SayNotOurs(r.target, r.owner);
  if (!r) return false;
  if (r.written) {
    std::lock_guard cached(cacheMutex);
    cache.insert_or_assign(r.target, Cached{FileId(r.st), std::make_shared<const IniText>(std::move(written))});
  }
  return true;
}

std::optional<std::string> ReadText(const std::string& path, const std::string& section, const std::string& key) {
  Found found;
  return Load(path, &found)->Value(KeyPath(section, key));
}

}  // namespace

Profile::Profile(std::string company, std::string application)
    : company_(std::move(company)), application_(std::move(application)) {}

std::string Profile::FilePath() const { return ConfigHome() + "/" + company_ + "/" + application_ + ".conf"; }

int32_t Profile::GetInt(const std::string& section, const std::string& key, int32_t fallback) const {
  const std::optional<std::string> text = ReadText(FilePath(), section, key);
  if (!text) return fallback;
  return ParseInt(*text).value_or(fallback);
}

std::optional<std::string> Profile::GetString(const std::string& section, const std::string& key) const {
  return ReadText(FilePath(), section, key);
}

std::string Profile::GetString(const std::string& section, const std::string& key, const std::string& fallback) const {
  return GetString(section, key).value_or(fallback);
}

bool Profile::WriteInt(const std::string& section, const std::string& key, int32_t value) {
  return WriteString(section, key, std::to_string(value));
}

bool Profile::WriteString(const std::string& section, const std::string& key, const std::string& value) {
  return WriteChanges(FilePath(), {IniChange{KeyPath(section, key), value}});
}

bool Profile::Remove(const std::string& section, const std::string& key) {
  return WriteChanges(FilePath(), {IniChange{KeyPath(section, key), std::nullopt}});
}

bool Profile::Write(const std::string& section, const std::vector<Change>& changes) {
  std::vector<IniChange> all;
  all.reserve(changes.size());
  for (const Change& c : changes) all.push_back(IniChange{KeyPath(section, c.key), c.value});
  return WriteChanges(FilePath(), all);
}

std::optional<int32_t> ParseInt(std::string_view text) {
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  // from_chars takes a '-' but no '+'.
  if (!text.empty() && text.front() == '+') {
    text.remove_prefix(1);
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) return std::nullopt;
  }
  if (text.empty()) return std::nullopt;
  int32_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, 10);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::string ModuleStem(const void* address) {
  Dl_info info{};
  if (!address || !dladdr(address, &info) || !info.dli_fname || !*info.dli_fname) return {};
  return std::filesystem::path(info.dli_fname).stem().string();
}

}  // namespace quarn::profile
