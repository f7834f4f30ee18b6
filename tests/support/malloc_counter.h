#pragma once
// Counts every heap allocation of the process at the C library's level, so
// Qt's own buffers count as well as ours: malloc, calloc, realloc and the
// aligned forms are replaced by counting calls of glibc's own. Include this
// from exactly one source file of a program (the definitions are real).
//
// Under AddressSanitizer the sanitizer owns malloc; the counter then counts
// nothing and Counting() is false, so callers skip.
#include <atomic>
#include <cstddef>

namespace quarn::test {
inline std::atomic<long> mallocs{0};
}

#if defined(__SANITIZE_ADDRESS__)
namespace quarn::test {
constexpr bool MallocCounting() { return false; }
}  // namespace quarn::test
#else
namespace quarn::test {
constexpr bool MallocCounting() { return true; }
}  // namespace quarn::test

// glibc's own entry points, which the counting replacements forward to.
// NOLINTBEGIN(bugprone-reserved-identifier)
extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
void __libc_free(void*);
// NOLINTEND(bugprone-reserved-identifier)

void* malloc(size_t size) {
  quarn::test::mallocs.fetch_add(1, std::memory_order_relaxed);
  return __libc_malloc(size);
}
void* calloc(size_t n, size_t size) {
  quarn::test::mallocs.fetch_add(1, std::memory_order_relaxed);
  return __libc_calloc(n, size);
}
void* realloc(void* p, size_t size) {
  quarn::test::mallocs.fetch_add(1, std::memory_order_relaxed);
  return __libc_realloc(p, size);
}
void* memalign(size_t alignment, size_t size) {
  quarn::test::mallocs.fetch_add(1, std::memory_order_relaxed);
  return __libc_memalign(alignment, size);
}
void* aligned_alloc(size_t alignment, size_t size) { return memalign(alignment, size); }
int posix_memalign(void** out, size_t alignment, size_t size) {
  void* p = memalign(alignment, size);
  if (!p) return 12;  // ENOMEM
  *out = p;
  return 0;
}
void free(void* p) { __libc_free(p); }
}
#endif
