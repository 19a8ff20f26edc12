// A switch that makes the test binary's allocations fail on demand. This
// binary replaces the global operator new (alloc_switch.cpp), which turns
// off the sanitizer's own new/delete checks: it holds only the tests that
// need the switch, and the main suite keeps the real allocator.
#pragma once

#include <cstddef>

namespace purgify::testing {

// What a failing allocation throws.
enum class Failure { None, BadAlloc, Runtime, Int };

struct AllocSwitch {
  Failure kind = Failure::None;
  long countdown = -1;      // allocations left before the failing one; -1 = off
  bool persistent = false;  // keep failing after the first failure
  std::size_t cap = 0;      // when non-zero, any larger request fails
  long count = 0;           // allocations made while armed
};

// The switch of the calling thread; armed while `kind` is not None.
extern thread_local AllocSwitch g_alloc;

}  // namespace purgify::testing
