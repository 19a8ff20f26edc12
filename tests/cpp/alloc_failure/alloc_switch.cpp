// The global operator new and delete of the allocation-failure tests.
#include "alloc_switch.hpp"

#include <cstdlib>
#include <exception>
#include <new>

namespace purgify::testing {

thread_local AllocSwitch g_alloc;

namespace {

// A std::exception that needs no allocation of its own.
struct Injected : std::exception {
  const char* what() const noexcept override { return "injected failure"; }
};

[[noreturn]] void fail_allocation() {
  Failure kind = g_alloc.kind;
  // The kind is copied first because this reset clears it. A one-shot failure disarms the switch
  // so that the code handling it can allocate again; a persistent one stays armed, so with
  // countdown at 0 later requests fail too.
  if (!g_alloc.persistent) g_alloc = AllocSwitch{};
  switch (kind) {
    case Failure::Runtime: throw Injected();
    case Failure::Int: throw 42;
    default: throw std::bad_alloc();
  }
}

void* allocate(std::size_t n) {
  if (g_alloc.kind != Failure::None) {
    ++g_alloc.count;
    if (g_alloc.cap != 0 && n > g_alloc.cap) fail_allocation();
    // A countdown of 2 lets two requests through and fails the third; -1 passes both tests and
    // stays as it is.
    if (g_alloc.countdown == 0) fail_allocation();
    if (g_alloc.countdown > 0) --g_alloc.countdown;
  }
  // malloc(0) may return null, which would look like exhausted memory, so an empty request asks
  // for one byte.
  if (void* p = std::malloc(n == 0 ? 1 : n)) return p;
  throw std::bad_alloc();
}

}  // namespace
}  // namespace purgify::testing

void* operator new(std::size_t n) { return purgify::testing::allocate(n); }
void* operator new[](std::size_t n) { return purgify::testing::allocate(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
