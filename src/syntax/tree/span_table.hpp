// The spans that the lexer registers: span id -> byte range of the lexed
// text. Id 0 is the call site and has no range. Line and column queries
// live in the tools layer (tools/source_map.hpp), which the derive does
// not need.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/pod_array.hpp"
#include "syntax/tree/token.hpp"

namespace purgify::syntax {

class SpanTable {
 public:
  SpanTable() {
    ranges_.resize(16);
    ranges_[0] = {0, 0};  // id 0: the call site
  }

  // Registers a byte range [begin, end) and returns its new span id.
  // Kept tiny so that it inlines into the lexer's loop.
  SpanId add(std::uint32_t begin, std::uint32_t end) {
    if (count_ == ranges_.size()) grow();
    ranges_[count_] = {begin, end};
    return SpanId{count_++};
  }
  // Makes room for this many more spans (the lexer's estimate).
  void reserve(std::size_t spans) { ranges_.reserve(count_ + spans); }
  bool knows(SpanId id) const { return id != kCallSite && to_u32(id) < count_; }
  std::uint32_t begin(SpanId id) const { return range(id).begin; }
  std::uint32_t end(SpanId id) const { return range(id).end; }
  std::uint32_t count() const { return count_; }

 protected:
  // Forgets every span but the call site, keeping the memory.
  void clear_spans() { count_ = 1; }

 private:
  struct Range {
    std::uint32_t begin;
    std::uint32_t end;
  };
  // Grows in chunks small enough to stay in cache while the lexer fills them.
  void grow() {
    std::size_t chunk = ranges_.size() < 8192 ? ranges_.size() : 8192;
    ranges_.resize(ranges_.size() + chunk);
  }
  // A span id is its range's index in the table.
  const Range& range(SpanId id) const { return ranges_[to_u32(id)]; }

  PodArray<Range> ranges_;  // [0, count_) in use; the rest is headroom
  std::uint32_t count_ = 1;
};

}  // namespace purgify::syntax
