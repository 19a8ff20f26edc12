// Literal texts: the kind of a text, and the value and suffix of a string
// literal.
#include "syntax/lex/literal.hpp"

#include <gtest/gtest.h>

#include "syntax/tree/token.hpp"

namespace purgify::syntax {
namespace {

// Pins down how one source text is read as a literal, through tables of texts with their expected
// answers. The first test covers the kind given to a text, the second the value and suffix read
// from a string literal. The last joins both functions to the token builder: each value is written
// as a literal, classified, then read back. The tests share no state, and a failure prints the
// text concerned.
TEST(Literal, Classify) {
  struct Case {
    const char* text;
    LiteralKind kind;
  };
  // Near neighbours mark the borders. In 0x1f32 the f is a hex digit and 0b1f32 is still Int,
  // while 1f32 is Float through its suffix alone. A minus counts only directly before a number, so
  // "- 1" and "--1" are Invalid.
  const Case cases[] = {
      {"\"a\"", LiteralKind::Str},
      {"\"\"", LiteralKind::Str},
      {"r#\"a\"b\"#", LiteralKind::Str},
      {"\"a\"suffix", LiteralKind::Str},
      {"b\"a\"", LiteralKind::ByteStr},
      {"br##\"a\"##", LiteralKind::ByteStr},
      {"c\"a\"", LiteralKind::CStr},
      {"cr#\"a\"#", LiteralKind::CStr},
      {"b'a'", LiteralKind::Byte},
      {"b'\\xFF'", LiteralKind::Byte},
      {"'a'", LiteralKind::Char},
      {"'\\n'", LiteralKind::Char},
      {"'é'", LiteralKind::Char},
      {"1", LiteralKind::Int},
      {"-1", LiteralKind::Int},
      {"0xFFu8", LiteralKind::Int},
      {"0x1f32", LiteralKind::Int},
      {"0b1f32", LiteralKind::Int},
      {"1_000usize", LiteralKind::Int},
      {"1.5", LiteralKind::Float},
      {"-1.5", LiteralKind::Float},
      {"1e3", LiteralKind::Float},
      {"1.", LiteralKind::Float},
      {"1f32", LiteralKind::Float},
      {"2f64", LiteralKind::Float},
      // Not one well-formed literal.
      {"true", LiteralKind::Invalid},
      {"false", LiteralKind::Invalid},
      {"x", LiteralKind::Invalid},
      {"", LiteralKind::Invalid},
      {"-", LiteralKind::Invalid},
      {"\"a\" \"b\"", LiteralKind::Invalid},
      {"\"a", LiteralKind::Invalid},
      {"\"\\q\"", LiteralKind::Invalid},
      {"-\"a\"", LiteralKind::Invalid},
      {"-'a'", LiteralKind::Invalid},
      {"- 1", LiteralKind::Invalid},
      {"--1", LiteralKind::Invalid},
      {"'a", LiteralKind::Invalid},
      {"''", LiteralKind::Invalid},
      {"1..2", LiteralKind::Invalid},
      {"0b12", LiteralKind::Invalid},
      {"1e", LiteralKind::Invalid},
      {"1 ", LiteralKind::Invalid},
      {"r#x", LiteralKind::Invalid},
      {"b\"\xFF\"", LiteralKind::Invalid},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(classify_literal(c.text), c.kind) << "text: " << c.text;
  }
}

TEST(Literal, ReadString) {
  struct Case {
    const char* text;
    bool ok;
    const char* value;
    const char* suffix;
  };
  // A backslash before a line break drops the break and all whitespace after it, further line
  // breaks included. A bare CRLF becomes one \n, in raw strings too, but a lone CR is refused. In
  // r##"#"# "## the inner quote has one hash after it, not two, so it does not close the string.
  const Case cases[] = {
      {"\"abc\"", true, "abc", ""},
      {"\"\"", true, "", ""},
      {"\"a\\nb\\t\\r\\\\\\\"\\'\"", true, "a\nb\t\r\\\"'", ""},
      {"\"\\x41\\u{e9}\\u{1F600}\\u{1_0}\"", true, "Aé😀\x10", ""},
      {"\"a\\\n   b\"", true, "ab", ""},
      {"\"a\\\n\n  \t b\"", true, "ab", ""},
      {"\"a\\\r\n  b\"", true, "ab", ""},
      {"\"a\r\nb\"", true, "a\nb", ""},
      {"\"two\nlines\"", true, "two\nlines", ""},
      {"\"é\"", true, "é", ""},
      {"r\"a\\nb\"", true, "a\\nb", ""},
      {"r#\"a\"b\"#", true, "a\"b", ""},
      {"r##\"#\"# \"##", true, "#\"# ", ""},
      {"r\"a\r\nb\"", true, "a\nb", ""},
      {"\"x\"suf", true, "x", "suf"},
      {"r#\"x\"#_s1", true, "x", "_s1"},
      {"\"T: Clone + 'a\"", true, "T: Clone + 'a", ""},
      // Not a well-formed string literal.
      {"b\"x\"", false, "", ""},
      {"c\"x\"", false, "", ""},
      {"'x'", false, "", ""},
      {"\"x", false, "", ""},
      {"\"\\q\"", false, "", ""},
      {"\"a\rb\"", false, "", ""},
      {"\"a\" x", false, "", ""},
      {"x", false, "", ""},
      {"", false, "", ""},
      {"r#\"x\"", false, "", ""},
      {"1", false, "", ""},
  };
  for (const Case& c : cases) {
    StringLiteral lit;
    // The old content must be replaced, not appended to; the empty literal would otherwise still
    // yield "stale".
    lit.value = "stale";
    ASSERT_EQ(read_string_literal(c.text, lit), c.ok) << "text: " << c.text;
    // After a refusal nothing is asserted about what the output holds.
    if (!c.ok) continue;
    EXPECT_EQ(lit.value, c.value) << "text: " << c.text;
    EXPECT_EQ(lit.suffix, c.suffix) << "text: " << c.text;
  }
}

// Whatever the builder escapes reads back as the same value.
TEST(Literal, RoundTripsWithTheBuilder) {
  // The NUL entry passes its length, 5, because construction from a plain C string would stop at
  // "nul".
  const std::string values[] = {
      "plain",
      "",
      "quote \" and backslash \\",
      "new\nline\ttab\rcr",
      std::string("nul\0x", 5),
      "\x01\x1f\x7f",
      "utf-8: é 😀",
      "'single'",
  };
  for (const std::string& v : values) {
    // A fresh stream per value puts the literal at index 0.
    TokenStream ts;
    ts.string_literal(v);
    std::string_view text = ts.text_of(0);
    EXPECT_EQ(classify_literal(text), LiteralKind::Str) << text;
    StringLiteral lit;
    ASSERT_TRUE(read_string_literal(text, lit)) << text;
    EXPECT_EQ(lit.value, v);
    EXPECT_EQ(lit.suffix, "");
  }
}

}  // namespace
}  // namespace purgify::syntax
