// Allocation counting for the benchmark binary: alloc_count.cpp replaces the
// global operator new and delete and counts per thread.
#pragma once

#include <cstdint>

namespace purgify::bench {

struct AllocCount {
  std::uint64_t calls = 0;
  std::uint64_t bytes = 0;
};

// What this thread has allocated so far.
AllocCount alloc_count();

}  // namespace purgify::bench
