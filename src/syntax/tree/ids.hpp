// Typed ids for the two kinds of number that tokens carry: a span id and a
// token's position in its stream. Both are 32-bit, and as plain integers one
// passes for the other without a word; as distinct enums, mixing them (or
// passing a bare integer for either) does not compile. The few operations the
// code needs are here, tiny and constexpr so that they cost nothing even at
// the shipped optimisation level.
#pragma once

#include <cstdint>

namespace purgify::syntax {

// Index into the span table of whoever made the tokens. 0 is the call site.
enum class SpanId : std::uint32_t {};
inline constexpr SpanId kCallSite = SpanId{0};

// Position of a token in a TokenStream (or in the buffer it was loaded from).
enum class TokenIndex : std::uint32_t {};
// No token at all: past the end of every stream, which holds fewer tokens.
inline constexpr TokenIndex kNoToken = TokenIndex{UINT32_MAX};

// The number behind an id, where it indexes an array or crosses the C ABI.
inline constexpr std::uint32_t to_u32(SpanId id) { return static_cast<std::uint32_t>(id); }
inline constexpr std::uint32_t to_u32(TokenIndex i) { return static_cast<std::uint32_t>(i); }

// A position `n` tokens further on or back.
inline constexpr TokenIndex operator+(TokenIndex i, std::uint32_t n) {
  return TokenIndex{to_u32(i) + n};
}
inline constexpr TokenIndex operator-(TokenIndex i, std::uint32_t n) {
  return TokenIndex{to_u32(i) - n};
}
// The number of tokens in [from, to).
inline constexpr std::uint32_t operator-(TokenIndex to, TokenIndex from) {
  return to_u32(to) - to_u32(from);
}
inline constexpr TokenIndex& operator+=(TokenIndex& i, std::uint32_t n) { return i = i + n; }
inline constexpr TokenIndex& operator++(TokenIndex& i) { return i = i + 1; }

}  // namespace purgify::syntax
