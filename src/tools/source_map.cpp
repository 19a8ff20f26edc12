/*
 * Turns byte offsets into line and column pairs. Span queries go through at_offset, which builds a
 * table of line starts on first use and remembers its last answer. Const queries write both
 * caches, so threads sharing one map need a lock.
 */
#include "tools/source_map.hpp"

#include <cstring>

namespace purgify::syntax {

SourceMap::SourceMap(std::string_view source) : source_(source) {}

void SourceMap::reset(std::string_view source) {
  source_.assign(source);
  clear_spans();
  line_starts_.clear();
  last_ = {};
  last_offset_ = 0;
}

LineColumn SourceMap::at_offset(std::uint32_t offset) const {
  if (line_starts_.empty()) {
    line_starts_.push_back(0);
    const char* base = source_.data();
    const char* p = base;
    const char* end = base + source_.size();
    while (p < end) {
      const void* nl = std::memchr(p, '\n', static_cast<std::size_t>(end - p));
      if (nl == nullptr) break;
      p = static_cast<const char*>(nl) + 1;
      line_starts_.push_back(static_cast<std::uint32_t>(p - base));
    }
  }
  auto size = static_cast<std::uint32_t>(source_.size());
  if (offset > size) offset = size;
  // The line is the number of line starts at or before the offset.
  std::size_t lo = 0;
  std::size_t hi = line_starts_.size();
  // Line starts {0, 4, 9} and offset 5 give lo = 2, a line starting at 4. The entry 0 keeps lo at
  // least 1.
  while (lo < hi) {
    std::size_t mid = lo + (hi - lo) / 2;
    if (line_starts_[mid] <= offset) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  auto line = static_cast<std::uint32_t>(lo);
  std::uint32_t start = line_starts_[lo - 1];
  // A leading byte order mark is not part of the text.
  if (start == 0 && source_.compare(0, 3, "\xEF\xBB\xBF") == 0 && offset >= 3) start = 3;
  std::uint32_t column = 1;
  if (last_.line == line && last_offset_ >= start && last_offset_ <= offset) {
    start = last_offset_;
    column = last_.column;
  }
  for (std::uint32_t i = start; i < offset; ++i) {
    // UTF-8 continuation bytes (10xxxxxx) add nothing, so a two-byte character advances one
    // column.
    if ((static_cast<unsigned char>(source_[i]) & 0xC0) != 0x80) ++column;
  }
  last_offset_ = offset;
  last_ = {line, column};
  return last_;
}

LineColumn SourceMap::start_of(SpanId id) const {
  if (!knows(id)) return {};
  return at_offset(begin(id));
}

LineColumn SourceMap::end_of(SpanId id) const {
  if (!knows(id)) return {};
  return at_offset(end(id));
}

}  // namespace purgify::syntax
