// A token buffer as the Rust shim hands it to the C ABI, made from source.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "derive_fixture.hpp"
#include "entry/c_abi.h"

namespace purgify::testing {

struct Buffer {
  std::vector<PurgifyToken> toks;
  std::string text;
  std::uint32_t nspans = 1;

  explicit Buffer(std::string_view source) {
    Lexed lexed(source);
    toks.resize(lexed.tokens.toks.size());
    if (!toks.empty()) {
      std::memcpy(toks.data(), lexed.tokens.toks.data(), toks.size() * sizeof(PurgifyToken));
    }
    text = lexed.tokens.text;
    nspans = lexed.map.count();
  }
};

}  // namespace purgify::testing
