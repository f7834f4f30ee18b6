#include "platform/profile/profile.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <unordered_map>

#include <QDir>
#include <QString>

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

struct Fd {
  int fd;
  explicit Fd(int f) : fd(f) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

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
  Fd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (fd.fd < 0 || ::fstat(fd.fd, &st) != 0 || !S_ISREG(st.st_mode)) return Empty();
  std::string bytes;
  bytes.resize(size_t(st.st_size));
  size_t got = 0;
  for (;;) {
    if (got == bytes.size()) bytes.resize(std::min(kMaxIniFileBytes + 1, got + 65536));
    if (got == bytes.size()) break;
    const ssize_t n = ::read(fd.fd, bytes.data() + got, bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Empty();
    if (n == 0) break;
    got += size_t(n);
  }
  if (got > kMaxIniFileBytes) return Empty();
  bytes.resize(got);
  auto text = std::make_shared<const IniText>(std::move(bytes));
  if (::fstat(fd.fd, &st) == 0) {
    std::lock_guard lock(cacheMutex);
    cache.insert_or_assign(path, Cached{FileId(st), text});
  }
  *found = Found::Text;
  return text;
}

bool WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data.remove_prefix(size_t(n));
  }
  return true;
}

std::string Parent(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Applies `changes` as one replacement of the file: under an exclusive lock
// on <file>.lock, read what is there now, change only the changed keys'
// lines, write a temporary file beside it, flush it and rename it into
// place. Other processes' keys are never lost, and nobody ever sees half a
// file. Writes through a symbolic link to its target.
bool WriteChanges(const std::string& path, const std::vector<IniChange>& changes) {
  if (changes.empty()) return true;
  std::string target = path;
  if (struct stat lst{}; ::lstat(path.c_str(), &lst) == 0 && S_ISLNK(lst.st_mode)) {
    char resolved[PATH_MAX];
    if (!::realpath(path.c_str(), resolved)) return false;
    target = resolved;
  }
  const std::string dir = Parent(target);
  if (!QDir().mkpath(QString::fromStdString(dir))) return false;

  Fd lock(::open((target + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
  if (lock.fd < 0) return false;
  while (::flock(lock.fd, LOCK_EX) != 0)
    if (errno != EINTR) return false;

  Found found;
  const std::shared_ptr<const IniText> old = Load(target, &found);
  if (found == Found::Refused) return false;
  const std::string text = old->WithChanges(changes);
  if (found == Found::Text && text == old->text()) return true;

  static std::atomic<unsigned> serial{0};
  std::string tmp;
  int fdNum = -1;
  for (int attempt = 0; attempt < 100 && fdNum < 0; ++attempt) {
    tmp = target + "." + std::to_string(::getpid()) + "." + std::to_string(serial++) + ".tmp";
    // 0666 less the umask, as any new file; an existing file keeps its mode.
    fdNum = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fdNum < 0 && errno != EEXIST) return false;
  }
  if (fdNum < 0) return false;
  Fd out(fdNum);
  struct stat st {};
  bool ok = WriteAll(out.fd, text);
  if (ok && found == Found::Text && ::stat(target.c_str(), &st) == 0) ok = ::fchmod(out.fd, st.st_mode & 07777) == 0;
  ok = ok && ::fdatasync(out.fd) == 0 && ::fstat(out.fd, &st) == 0;
  ok = ok && ::rename(tmp.c_str(), target.c_str()) == 0;
  if (!ok) {
    ::unlink(tmp.c_str());
    return false;
  }
  std::lock_guard cached(cacheMutex);
  cache.insert_or_assign(target, Cached{FileId(st), std::make_shared<const IniText>(text)});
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
