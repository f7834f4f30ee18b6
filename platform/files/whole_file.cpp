#include "platform/files/whole_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "platform/files/private_dir.h"

namespace quarn::files {

namespace {

std::string Parent(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

bool WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = EIO;
      return false;
    }
    data.remove_prefix(size_t(n));
  }
  return true;
}

WriteResult Fail(WriteResult r, WriteStatus status, std::string why) {
  r.status = status;
  r.error = std::move(why);
  r.written = false;
  return r;
}

WriteResult FailErrno(WriteResult r) { return Fail(std::move(r), WriteStatus::Failed, std::strerror(errno)); }

// The file a replacement of `path` writes: `path` itself, or with Follow
// the file a link there names. Sets `r.target`; false (with r's status)
// when there is none.
bool ResolveTarget(const std::string& path, Links links, WriteResult* r) {
  r->target = path;
  if (links != Links::Follow) return true;
  struct stat lst {};
  if (::lstat(path.c_str(), &lst) != 0 || !S_ISLNK(lst.st_mode)) return true;
  char resolved[PATH_MAX];
  if (!::realpath(path.c_str(), resolved)) {
    *r = FailErrno(std::move(*r));
    return false;
  }
  r->target = resolved;
  return true;
}

// What is at the target now: false (with r's status) when it may not be
// replaced. `existing` tells whether there is a file; `st` its status.
bool CheckTarget(const ReplaceOptions& options, WriteResult* r, bool* existing, struct stat* st) {
  *existing = false;
  if (::lstat(r->target.c_str(), st) != 0) {
    if (errno == ENOENT) return true;
    *r = FailErrno(std::move(*r));
    return false;
  }
  if (!S_ISREG(st->st_mode)) {
    *r = Fail(std::move(*r), WriteStatus::NotRegular, "not a regular file");
    return false;
  }
  if (options.ownOnly && st->st_uid != ::geteuid()) {
    r->owner = st->st_uid;
    *r = Fail(std::move(*r), WriteStatus::NotOurs, "it belongs to user " + std::to_string(st->st_uid));
    return false;
  }
  *existing = true;
  return true;
}

mode_t KeptMode(const ReplaceOptions& options, mode_t old) {
  return (old & options.tighten) != 0 ? options.mode : old & 07777;
}

// A name beside the target that nothing has: <target>.<random>.tmp, made
// with O_EXCL, which also refuses a link of that name.
Fd CreateTemporary(const std::string& target, mode_t mode, std::string* name) {
  static std::atomic<unsigned> serial{0};
  static constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  for (int attempt = 0; attempt < 100; ++attempt) {
    unsigned char random[8] = {};
    if (::getrandom(random, sizeof random, GRND_NONBLOCK) != ssize_t(sizeof random)) {
      const unsigned n = serial++ + unsigned(::getpid()) * 2654435761u;
      std::memcpy(random, &n, sizeof n);
    }
    *name = target + ".";
    for (const unsigned char c : random) name->push_back(kDigits[c % 36]);
    *name += ".tmp";
    Fd fd(::open(name->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
    if (fd.valid() || errno != EEXIST) return fd;
  }
  return Fd();
}

// The replacement itself, of r.target, once it has been checked.
WriteResult Replace(WriteResult r, std::string_view bytes, const ReplaceOptions& options, bool existing,
                    const struct stat& old) {
  std::string temp;
  Fd out = CreateTemporary(r.target, options.mode & 07777, &temp);
  if (!out.valid()) return FailErrno(std::move(r));
  bool ok = true;
  if (existing)
    ok = ::fchmod(out.get(), KeptMode(options, old.st_mode)) == 0;
  else if (options.exact)
    ok = ::fchmod(out.get(), options.mode & 07777) == 0;
  // Synced before the rename: after a crash the name holds the old bytes
  // or the new ones, never a file whose data did not reach the disk.
  ok = ok && WriteAll(out.get(), bytes) && ::fdatasync(out.get()) == 0 && ::fstat(out.get(), &r.st) == 0;
  ok = out.Close() && ok;
  ok = ok && ::rename(temp.c_str(), r.target.c_str()) == 0;
  if (!ok) {
    const int saved = errno;
    ::unlink(temp.c_str());
    errno = saved;
    return FailErrno(std::move(r));
  }
  r.status = WriteStatus::Ok;
  r.written = true;
  return r;
}

// An update that keeps the bytes still takes away the bits it tightens.
void Tighten(const std::string& target, const ReplaceOptions& options) {
  if (options.tighten == 0) return;
  const Fd fd(::open(target.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY));
  struct stat st {};
  if (!fd.valid() || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return;
  if ((st.st_mode & options.tighten) != 0) ::fchmod(fd.get(), options.mode & 07777);
}

}  // namespace

Fd OpenRegularFile(const std::string& path, ReadStatus* status, struct stat* st) {
  Fd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (!fd.valid()) {
    *status = errno == ENOENT || errno == ENOTDIR ? ReadStatus::Missing : ReadStatus::Unreadable;
    return fd;
  }
  struct stat own {};
  struct stat& s = st ? *st : own;
  if (::fstat(fd.get(), &s) != 0) {
    *status = ReadStatus::Unreadable;
    return Fd();
  }
  if (!S_ISREG(s.st_mode)) {
    *status = ReadStatus::NotRegular;
    return Fd();
  }
  if (const int flags = ::fcntl(fd.get(), F_GETFL); flags >= 0) ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK);
  *status = ReadStatus::Ok;
  return fd;
}

FileText ReadFile(const std::string& path, size_t limit) {
  FileText text;
  const Fd fd = OpenRegularFile(path, &text.status, &text.st);
  if (!fd.valid()) return text;
  if (size_t(text.st.st_size) > limit) {
    text.status = ReadStatus::TooLarge;
    return text;
  }
  // The size is a hint: the file may grow while it is read, and files of
  // /proc and /sys say 0 or a page.
  std::string& bytes = text.bytes;
  bytes.resize(std::min(limit, size_t(text.st.st_size)) + 1);
  size_t got = 0;
  for (;;) {
    if (got == bytes.size()) {
      if (got > limit) break;
      bytes.resize(std::min(limit + 1, got + std::max<size_t>(65536, got)));
    }
    const ssize_t n = ::read(fd.get(), bytes.data() + got, bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      text.status = ReadStatus::Unreadable;
      bytes.clear();
      return text;
    }
    if (n == 0) break;
    got += size_t(n);
  }
  if (got > limit) {
    text.status = ReadStatus::TooLarge;
    bytes.clear();
    return text;
  }
  bytes.resize(got);
  ::fstat(fd.get(), &text.st);
  return text;
}

WriteResult ReplaceFile(const std::string& path, std::string_view bytes, const ReplaceOptions& options) {
  WriteResult r;
  if (path.empty()) return Fail(std::move(r), WriteStatus::Failed, std::strerror(ENOENT));
  if (!ResolveTarget(path, options.links, &r)) return r;
  bool existing = false;
  struct stat old {};
  if (!CheckTarget(options, &r, &existing, &old)) return r;
  return Replace(std::move(r), bytes, options, existing, old);
}

WriteResult UpdateFile(const std::string& path, const ReplaceOptions& options,
                       const std::function<Edit(const std::string& target, std::string* bytes)>& edit) {
  WriteResult r;
  if (path.empty()) return Fail(std::move(r), WriteStatus::Failed, std::strerror(ENOENT));
  if (!ResolveTarget(path, options.links, &r)) return r;
  bool existing = false;
  struct stat old {};
  // Before anything is made beside it: another user's file, or a FIFO, is
  // left without a lock file of ours next to it.
  if (!CheckTarget(options, &r, &existing, &old)) return r;
  std::string why;
  if (!MakePrivateDirectories(Parent(r.target), &why)) return Fail(std::move(r), WriteStatus::Failed, why);

  const Fd lock(::open((r.target + ".lock").c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!lock.valid()) return FailErrno(std::move(r));
  while (::flock(lock.get(), LOCK_EX) != 0)
    if (errno != EINTR) return FailErrno(std::move(r));

  std::string bytes;
  switch (edit(r.target, &bytes)) {
    case Edit::Fail: return Fail(std::move(r), WriteStatus::Failed, "it cannot be read");
    case Edit::Keep:
      if (!CheckTarget(options, &r, &existing, &old)) return r;
      if (existing) Tighten(r.target, options);
      r.status = WriteStatus::Ok;
      return r;
    case Edit::Write: break;
  }
  // Again under the lock: what the edit read is what is replaced.
  if (!CheckTarget(options, &r, &existing, &old)) return r;
  return Replace(std::move(r), bytes, options, existing, old);
}

}  // namespace quarn::files
