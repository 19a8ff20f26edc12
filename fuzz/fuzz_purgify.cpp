// `#[derive(Purgify)]` on arbitrary bytes; see fuzz_entry.hpp for the checks.
#include <cstddef>
#include <cstdint>

#include "fuzz_entry.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return purgify::fuzz::fuzz_entry(purgify::entry::Derive::Purgify, data, size);
}
