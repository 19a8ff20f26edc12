// The source map: the line and column of an offset (columns count
// characters, a leading byte order mark none), and its table of spans.
#include "tools/source_map.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "typed_ids.hpp"

namespace purgify::syntax {
namespace {

TEST(SourceMap, LinesAndColumns) {
  SourceMap map("ab\ncé\n\nxyz");
  struct At {
    std::uint32_t offset, line, column;
  };
  const At cases[] = {{0, 1, 1}, {1, 1, 2}, {2, 1, 3}, {3, 2, 1},  {4, 2, 2},
                      {6, 2, 3}, {7, 3, 1}, {8, 4, 1}, {11, 4, 4}, {99, 4, 4}};
  for (const At& a : cases) {
    LineColumn lc = map.at_offset(a.offset);
    EXPECT_EQ(lc.line, a.line) << a.offset;
    EXPECT_EQ(lc.column, a.column) << a.offset;
  }
  SpanId id = map.add(3, 6);
  EXPECT_TRUE(map.knows(id));
  EXPECT_EQ(map.start_of(id).column, 1u);
  EXPECT_EQ(map.end_of(id).column, 3u);
  EXPECT_EQ(map.start_of(kCallSite).line, 0u);
  EXPECT_FALSE(map.knows(kCallSite));
  const SpanId unknown{to_u32(id) + 1};
  EXPECT_FALSE(map.knows(unknown));
  EXPECT_EQ(map.end_of(unknown).line, 0u);

  map.reset("x");
  EXPECT_EQ(map.count(), 1u);
  EXPECT_FALSE(map.knows(id));
  EXPECT_EQ(map.add(0, 1), id);
  EXPECT_EQ(map.source(), "x");
}

// Answers do not depend on the order of the questions.
TEST(SourceMap, QueriesInAnyOrder) {
  std::string text =
      "\xEF\xBB\xBF"
      "aé b\nxy€z\n\nlast line é";
  const std::uint32_t offsets[] = {0, 5, 3, 9, 4, 16, 2, 7, 25, 13, 14, 12, 8, 30};
  SourceMap shared(text);
  for (std::uint32_t off : offsets) {
    SourceMap fresh(text);
    LineColumn a = shared.at_offset(off);
    LineColumn b = fresh.at_offset(off);
    EXPECT_EQ(a.line, b.line) << off;
    EXPECT_EQ(a.column, b.column) << off;
  }
  EXPECT_EQ(shared.at_offset(3).column, 1u);  // after the byte order mark
  EXPECT_EQ(shared.at_offset(7).column, 4u);
  EXPECT_EQ(shared.at_offset(14).line, 2u);
  EXPECT_EQ(shared.at_offset(14).column, 4u);
}

TEST(SourceMap, ManySpans) {
  SourceMap map("abc");
  for (std::uint32_t i = 1; i < 100000; ++i) ASSERT_EQ(map.add(i % 3, i % 3 + 1), SpanId{i});
  EXPECT_EQ(map.count(), 100000u);
  EXPECT_EQ(map.begin(99999_span), 0u);
  EXPECT_EQ(map.start_of(99998_span).column, 3u);
}

}  // namespace
}  // namespace purgify::syntax
