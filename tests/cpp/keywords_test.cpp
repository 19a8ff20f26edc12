// The keyword list and its lookup: every word of keywords.def is found with
// its class and edition, and words next to them (prefixes, extensions, other
// case, raw) are not keywords.
#include "syntax/tree/keywords.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace purgify::syntax {
namespace {

struct Listed {
  std::string_view word;
  KeywordClass cls;
  int edition;
};

constexpr Listed kListed[] = {
#define PURGIFY_KEYWORD(word, cls, edition) {#word, KeywordClass::cls, edition},
#include "syntax/tree/keywords.def"
#undef PURGIFY_KEYWORD
};

TEST(Keywords, EveryListedWordIsFoundWithItsClass) {
  for (const Listed& l : kListed) {
    Keyword k = keyword(l.word);
    EXPECT_EQ(k.cls, l.cls) << l.word;
    EXPECT_EQ(k.edition, l.edition) << l.word;
  }
}

TEST(Keywords, NeighboursOfKeywordsAreNames) {
  for (const Listed& l : kListed) {
    std::string w(l.word);
    for (const std::string& near : {w + "s", w.substr(0, w.size() - 1), "r#" + w, "_" + w,
                                    std::string(1, w[0] ^ 0x20) + w.substr(1)}) {
      if (near == "self" || near == "Self") continue;  // each other's case flip
      EXPECT_EQ(keyword(near).cls, KeywordClass::None) << near;
    }
  }
  for (std::string_view w : {"", "_", "a", "unions", "x\xc3\xa9", "\xc3\xa9"}) {
    EXPECT_EQ(keyword(w).cls, KeywordClass::None) << w;
  }
}

TEST(Keywords, ClassesOfTheWordsTheParserAsksAbout) {
  EXPECT_EQ(keyword("fn").cls, KeywordClass::Strict);
  EXPECT_EQ(keyword("yield").cls, KeywordClass::Reserved);
  EXPECT_EQ(keyword("crate").cls, KeywordClass::Path);
  EXPECT_EQ(keyword("union").cls, KeywordClass::Weak);
  EXPECT_EQ(keyword("dyn").edition, 2018);
  EXPECT_EQ(keyword("gen").edition, 2024);
  EXPECT_TRUE(is_path_keyword("Self"));
  EXPECT_FALSE(is_path_keyword("r#self"));
}

}  // namespace
}  // namespace purgify::syntax
