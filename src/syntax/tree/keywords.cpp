#include "syntax/tree/keywords.hpp"

#include <cstddef>

namespace purgify::syntax {

namespace {

struct Entry {
  std::string_view word;
  Keyword keyword;
};

constexpr Entry kKeywords[] = {
#define PURGIFY_KEYWORD(word, cls, edition) {#word, {KeywordClass::cls, edition}},
#include "syntax/tree/keywords.def"
#undef PURGIFY_KEYWORD
};
constexpr std::size_t kCount = sizeof(kKeywords) / sizeof(kKeywords[0]);

constexpr bool sorted() {
  for (std::size_t i = 1; i < kCount; ++i) {
    if (!(kKeywords[i - 1].word < kKeywords[i].word)) return false;
  }
  return true;
}
static_assert(sorted(), "keywords.def must be sorted by byte value");

constexpr std::size_t longest() {
  std::size_t n = 0;
  for (const Entry& e : kKeywords) n = e.word.size() > n ? e.word.size() : n;
  return n;
}
constexpr std::size_t kLongest = longest();

// The keywords that start with each ASCII byte, as [first, first + count)
// of kKeywords: a lookup compares only those.
struct ByFirst {
  std::uint8_t first[128];
  std::uint8_t count[128];
};
constexpr ByFirst kByFirst = [] {
  ByFirst t{};
  for (std::size_t i = kCount; i-- > 0;) {
    auto c = static_cast<unsigned char>(kKeywords[i].word[0]);
    t.first[c] = static_cast<std::uint8_t>(i);
    ++t.count[c];
  }
  return t;
}();

}  // namespace

Keyword keyword(std::string_view word) {
  // Asked for nearly every identifier: most are ruled out by their length
  // or their first byte.
  if (word.empty() || word.size() > kLongest) return {};
  auto c = static_cast<unsigned char>(word[0]);
  if (c >= 128) return {};
  for (std::size_t i = kByFirst.first[c], e = i + kByFirst.count[c]; i < e; ++i) {
    if (kKeywords[i].word == word) return kKeywords[i].keyword;
  }
  return {};
}

}  // namespace purgify::syntax
