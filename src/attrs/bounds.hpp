// The where-clause predicates a user writes as `#[purgify(bound = "...")]`.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/pod_array.hpp"
#include "syntax/tree/error.hpp"
#include "syntax/tree/token.hpp"

namespace purgify::attrs {

// Predicates read from one string literal. Every token, groups included,
// carries the literal's span, so compiler messages about the generated where
// clause point at the literal.
struct Bounds {
  struct Range {
    syntax::TokenIndex begin;  // token range [begin, end) in `tokens`
    syntax::TokenIndex end;
  };
  syntax::TokenStream tokens;  // the predicates with the commas as written
  PodArray<Range> predicates;  // in written order; may be empty
  bool trailing_comma = false;
};

// Parses the source text of a string literal token (`"..."` or a raw string,
// possibly with a suffix) whose span is `span` into `out`. On failure returns
// false with the message in `err` (the spans left at the call site).
bool parse_bounds(std::string_view literal_text, syntax::SpanId span, Bounds& out,
                  syntax::Error& err);

}  // namespace purgify::attrs
