// Token indices and span ids written as numbers in tests (`ts[3_tok]`,
// `5_span`), and shown as numbers in GoogleTest's messages.
#pragma once

#include <cstdint>
#include <ostream>

#include "syntax/tree/ids.hpp"

namespace purgify {

constexpr syntax::TokenIndex operator""_tok(unsigned long long i) {
  return syntax::TokenIndex{static_cast<std::uint32_t>(i)};
}
constexpr syntax::SpanId operator""_span(unsigned long long id) {
  return syntax::SpanId{static_cast<std::uint32_t>(id)};
}

namespace syntax {

// GoogleTest's printers, found by argument-dependent lookup.
inline void PrintTo(TokenIndex i, std::ostream* os) { *os << "token " << to_u32(i); }
inline void PrintTo(SpanId id, std::ostream* os) { *os << "span " << to_u32(id); }

}  // namespace syntax
}  // namespace purgify
