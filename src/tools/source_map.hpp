// Positions of the spans that the lexer made, for messages of the CLI and
// the tests.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/pod_array.hpp"
#include "syntax/tree/span_table.hpp"

namespace purgify::syntax {

struct LineColumn {
  std::uint32_t line = 0;    // 1-based; 0 when unknown
  std::uint32_t column = 0;  // 1-based, counted in characters
};

// The lexer's spans with their text: line and column of each. The map keeps
// its own copy of the text.
class SourceMap : public SpanTable {
 public:
  explicit SourceMap(std::string_view source = {});

  // Starts over with another text, keeping the memory (for lexing many texts).
  void reset(std::string_view source);
  // Line and column of a span's ends; {0, 0} for the call site and unknown ids.
  LineColumn start_of(SpanId id) const;
  LineColumn end_of(SpanId id) const;
  LineColumn at_offset(std::uint32_t offset) const;
  std::string_view source() const { return source_; }

 private:
  std::string source_;
  mutable PodArray<std::uint32_t> line_starts_;  // built on first query
  // The last position asked for: queries in source order on a long line
  // then count only the characters in between.
  mutable std::uint32_t last_offset_ = 0;
  mutable LineColumn last_{};
};

}  // namespace purgify::syntax
