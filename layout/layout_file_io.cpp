/*
 * Opens a path, makes sure it is a regular file and streams it into ReadLayout. Fd owns the
 * descriptor and closes it on every return.
 */
#include "layout/layout_file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace quarn::layout {

namespace {

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }

 private:
  int fd_;
};

}  // namespace

std::optional<LayoutRead> ReadLayoutFile(const std::string& path, const ReadLimits& limits, JogRecords jog) {
  // Non-blocking, so that opening a FIFO does not wait for its writer.
  const Fd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (fd.get() < 0) return std::nullopt;
  struct stat st {};
  // Asked of the open descriptor rather than the path, so the file tested is the one read.
  if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  const int flags = ::fcntl(fd.get(), F_GETFL);
  if (flags >= 0) ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK);

  const ByteSource source = [&fd](char* buffer, size_t size) -> std::ptrdiff_t {
    // A read interrupted by a signal is repeated; other errors go back as a negative count, which
    // leaves LayoutRead::complete false.
    for (;;) {
      const ssize_t n = ::read(fd.get(), buffer, size);
      if (n >= 0 || errno != EINTR) return n;
    }
  };
  return ReadLayout(source, limits, jog);
}

}  // namespace quarn::layout
