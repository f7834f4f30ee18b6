#pragma once
// Counts the calls of the global operator new, so a test or benchmark can
// check that a path does not touch the heap. The replacements are real
// definitions (they may not be inline): include this from exactly one
// source file of a program.
#include <atomic>
#include <cstdlib>
#include <new>

namespace quarn::test {
inline std::atomic<long> allocations{0};
}

void* operator new(std::size_t size) {
  quarn::test::allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return ::operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
