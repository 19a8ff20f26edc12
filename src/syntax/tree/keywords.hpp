// What a word is to Rust, looked up in the one keyword list
// (keywords.def).
#pragma once

#include <cstdint>
#include <string_view>

namespace purgify::syntax {

enum class KeywordClass : std::uint8_t { None, Strict, Reserved, Path, Weak };

struct Keyword {
  KeywordClass cls = KeywordClass::None;
  std::uint16_t edition = 0;  // the first edition with this keyword
};

// The keyword `word` is, or class None. Raw identifiers (`r#fn`) are none.
Keyword keyword(std::string_view word);

inline bool is_path_keyword(std::string_view word) {
  return keyword(word).cls == KeywordClass::Path;
}

}  // namespace purgify::syntax
