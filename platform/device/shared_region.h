#pragma once
// Memory shared with a driver process: a memfd-backed, page-aligned
// mapping that lives as long as its owner and never moves. Regions are
// known to the device layer, which passes their descriptor with
// direct-output requests. The memory starts zeroed and is sealed at its
// size; a region that cannot be had throws std::bad_alloc, as a failed
// allocation would.
#include <cstddef>
#include <cstdint>

namespace quarn::device {

class SharedRegion {
 public:
  explicit SharedRegion(size_t size, const char* name = "quarn-region");
  ~SharedRegion();
  SharedRegion(const SharedRegion&) = delete;
  SharedRegion& operator=(const SharedRegion&) = delete;

  uint8_t* data() const { return data_; }
  size_t size() const { return size_; }
  int fd() const { return fd_; }

  // The region that holds [p, p + len), or null.
  static const SharedRegion* Containing(const void* p, size_t len);

 private:
  uint8_t* data_ = nullptr;
  size_t size_ = 0;
  int fd_ = -1;
};

}  // namespace quarn::device
