// A stop ends an expansion at once with a message. Only the entry layer
// catches it to answer the host; the attribute walk (attrs/attr_walk.cpp)
// holds one it met early and throws it again where the expansion reaches
// that place, so faults are reported in the order the derive meets them.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

namespace purgify {

namespace syntax {
// Declared here so that a stop can say where it stands; syntax/tree/ids.hpp
// defines it and its operations.
enum class SpanId : std::uint32_t;
}  // namespace syntax

// What a stop is about. The misuse of an option is one of the first three,
// each a message column of the option table (attrs/options.def).
enum class StopKind : std::uint8_t {
  Duplicate,   // an option given a second time
  Misplaced,   // an option where it may not stand
  Malformed,   // an option in a form it does not take
  Unknown,     // a word in `#[purgify(...)]` that is no option
  Unparsable,  // arguments of `#[purgify(...)]` that are not meta items
  BadBounds,   // a `bound` string that is not where-clause predicates
  Union,       // a union, which neither derive takes
};

struct Stop {
  StopKind kind;
  std::string message;
  // The first token of the item or attribute the stop is about (the
  // definition's data for a union).
  syntax::SpanId span;
  Stop(StopKind k, std::string m, syntax::SpanId s) : kind(k), message(std::move(m)), span(s) {}
};

[[noreturn]] inline void stop(StopKind kind, std::string message, syntax::SpanId span) {
  throw Stop(kind, std::move(message), span);
}

}  // namespace purgify
