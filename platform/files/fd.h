#pragma once
// One owned file descriptor: closed when its owner goes, unless released.
#include <unistd.h>

namespace quarn::files {

class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  Fd(Fd&& other) noexcept : fd_(other.Release()) {}
  Fd& operator=(Fd&& other) noexcept {
    if (this != &other) {
      Reset();
      fd_ = other.Release();
    }
    return *this;
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() { Reset(); }

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  // The descriptor, no longer owned.
  int Release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }
  // Closes it now; false when close(2) reports an error (a write that
  // did not reach the file).
  bool Close() {
    if (fd_ < 0) return true;
    return ::close(Release()) == 0;
  }

 private:
  void Reset() {
    if (fd_ >= 0) ::close(Release());
  }
  int fd_ = -1;
};

}  // namespace quarn::files
