// Positions of the spans that the lexer made, for messages and the CLI.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/pod_array.hpp"
#include "syntax/tree/token.hpp"

namespace purgify::syntax {

struct LineColumn {
  std::uint32_t line = 0;    // 1-based; 0 when unknown
  std::uint32_t column = 0;  // 1-based, counted in characters
};

// Span id -> byte range of the lexed text. Id 0 is the call site and has no
// position. The map keeps its own copy of the text.
class SourceMap {
 public:
  explicit SourceMap(std::string_view source = {});

  // Registers a byte range [begin, end) and returns its new span id.
  // Kept tiny so that it inlines into the lexer's loop.
  SpanId add(std::uint32_t begin, std::uint32_t end) {
    if (count_ == ranges_.size()) grow();
    ranges_[count_] = {begin, end};
    return SpanId{count_++};
  }
  // Starts over with another text, keeping the memory (for lexing many texts).
  void reset(std::string_view source);
  // Makes room for this many more spans (the lexer's estimate).
  void reserve(std::size_t spans);
  bool knows(SpanId id) const { return id != kCallSite && to_u32(id) < count_; }
  std::uint32_t begin(SpanId id) const { return range(id).begin; }
  std::uint32_t end(SpanId id) const { return range(id).end; }
  // Line and column of a span's ends; {0, 0} for the call site and unknown ids.
  LineColumn start_of(SpanId id) const;
  LineColumn end_of(SpanId id) const;
  LineColumn at_offset(std::uint32_t offset) const;
  std::string_view source() const { return source_; }
  std::uint32_t count() const { return count_; }

 private:
  struct Range {
    std::uint32_t begin;
    std::uint32_t end;
  };
  void grow();
  // A span id is its range's index in the table.
  const Range& range(SpanId id) const { return ranges_[to_u32(id)]; }

  std::string source_;
  PodArray<Range> ranges_;  // [0, count_) in use; the rest is headroom
  std::uint32_t count_ = 1;
  mutable PodArray<std::uint32_t> line_starts_;  // built on first query
  // The last position asked for: queries in source order on a long line
  // then count only the characters in between.
  mutable std::uint32_t last_offset_ = 0;
  mutable LineColumn last_{};
};

}  // namespace purgify::syntax
