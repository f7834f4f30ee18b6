#include "platform/device/shared_region.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <new>
#include <vector>

namespace quarn::device {

namespace {

// Every live region, so that DeviceIoControl finds the descriptor behind a
// caller's output pointer.
std::mutex& TableLock() {
  static std::mutex m;
  return m;
}
std::vector<const SharedRegion*>& Table() {
  static std::vector<const SharedRegion*> t;
  return t;
}

size_t PageRounded(size_t size) {
  size_t page = size_t(::sysconf(_SC_PAGESIZE));
  size_t n = size == 0 ? 1 : size;
  if (n > SIZE_MAX - page) throw std::bad_alloc();
  return (n + page - 1) / page * page;
}

}  // namespace

SharedRegion::SharedRegion(size_t size, const char* name) : size_(size) {
  size_t mapped = PageRounded(size);
  fd_ = ::memfd_create(name ? name : "quarn-region", MFD_CLOEXEC | MFD_ALLOW_SEALING);
  if (fd_ < 0) throw std::bad_alloc();
  // Sealed at its size: a peer that maps it can neither shrink it under our
  // feet (which would fault our accesses) nor grow it.
  if (::ftruncate(fd_, off_t(mapped)) != 0 || ::fcntl(fd_, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW) != 0) {
    ::close(fd_);
    throw std::bad_alloc();
  }
  void* p = ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, 0);
  if (p == MAP_FAILED) {
    ::close(fd_);
    throw std::bad_alloc();
  }
  data_ = static_cast<uint8_t*>(p);
  std::lock_guard lock(TableLock());
  Table().push_back(this);
}

SharedRegion::~SharedRegion() {
  {
    std::lock_guard lock(TableLock());
    auto& t = Table();
    t.erase(std::remove(t.begin(), t.end(), this), t.end());
  }
  ::munmap(data_, PageRounded(size_));
  ::close(fd_);
}

const SharedRegion* SharedRegion::Containing(const void* p, size_t len) {
  if (!p) return nullptr;
  auto at = reinterpret_cast<uintptr_t>(p);
  std::lock_guard lock(TableLock());
  for (const SharedRegion* r : Table()) {
    auto begin = reinterpret_cast<uintptr_t>(r->data_);
    if (at < begin || at - begin > r->size_) continue;
    if (len <= r->size_ - (at - begin)) return r;
  }
  return nullptr;
}

}  // namespace quarn::device
