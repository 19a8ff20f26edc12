// Replaced global allocation functions, for this benchmark binary only.
// Counted per thread, so that no atomic operation sits on a measured path.
#include "alloc_count.hpp"

#include <cstdlib>
#include <new>

namespace {
thread_local purgify::bench::AllocCount g_count;

void* counted(std::size_t n) noexcept {
  ++g_count.calls;
  g_count.bytes += n;
  return std::malloc(n == 0 ? 1 : n);
}
}  // namespace

purgify::bench::AllocCount purgify::bench::alloc_count() { return g_count; }

void* operator new(std::size_t n) {
  if (void* p = counted(n)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return ::operator new(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return counted(n); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return counted(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
