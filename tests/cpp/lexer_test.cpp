#include "syntax/lexer.hpp"

#include <gtest/gtest.h>

#include "syntax/source_map.hpp"

namespace purgify::syntax {
namespace {

std::string lexed(std::string_view src) {
  TokenStream ts;
  LexError err;
  if (!lex_detached(src, ts, err)) return "error: " + err.message;
  return render(ts);
}

TEST(Lexer, Smoke) {
  EXPECT_EQ(lexed("struct S<'a, T: ::a::B> { x: &'a T, y: [u8; 0x10] } // c"),
            "struct S < 'a , T : :: a :: B > { x : & 'a T , y : [ u8 ; 0x10 ] }");
}

}  // namespace
}  // namespace purgify::syntax
