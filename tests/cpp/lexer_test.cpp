// The lexer: every token form, the spacing of marks, groups, comments and
// doc comments, the errors with their positions, and the spans it makes.
#include "syntax/lex/lexer.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/render.hpp"
#include "tools/source_map.hpp"
#include "typed_ids.hpp"

namespace purgify::syntax {
namespace {

// One word per token: `I:x` identifier, `L:x` literal, `P:+` mark alone,
// `J:+` mark joint; groups as their delimiters around their contents.
void describe(const TokenStream& ts, TokenIndex b, TokenIndex e, std::string& out) {
  // Walks the tokens of one nesting level. next() steps over a whole group at once, and the
  // contents are reached through the recursive call below.
  for (TokenIndex i = b; i < e; i = ts.next(i)) {
    const Token& t = ts[i];
    // Tests the output and not the position, so a group's contents, collected in a fresh string,
    // start without a space.
    if (!out.empty()) out.push_back(' ');
    switch (t.kind) {
      case TokenKind::Ident: out += "I:" + std::string(ts.text_of(t)); break;
      case TokenKind::Literal: out += "L:" + std::string(ts.text_of(t)); break;
      case TokenKind::Punct:
        out += t.joint() ? "J:" : "P:";
        out.push_back(t.ch);
        break;
      case TokenKind::Group: {
        static const char* kOpen[] = {"(", "{", "[", "<<"};
        static const char* kClose[] = {")", "}", "]", ">>"};
        // A group's flag is used directly as an index, which ties both tables to the numeric order
        // of the delimiters: parenthesis, brace, bracket, none. A change of that order has to be
        // made here as well.
        out += kOpen[t.flag];
        std::string inner;
        // The contents start right after the group token and span t.size tokens, nested ones
        // included. There is no token for the closing delimiter.
        describe(ts, i + 1, i + 1 + t.size, inner);
        // Empty groups are written without inner spaces, as `()`. Groups with contents are padded,
        // so `a(b)` becomes `I:a ( I:b )`.
        if (!inner.empty()) out += " " + inner + " ";
        out += kClose[t.flag];
        break;
      }
    }
  }
}

// A failure is returned as text with an `error: ` prefix, so the same tables can expect tokens or
// a message. Nothing of the tokens before the fault is reported.
std::string tokens(std::string_view src) {
  TokenStream ts;
  Error err;
  if (!lex_detached(src, ts, err)) return "error: " + err.message;
  std::string out;
  describe(ts, 0_tok, ts.end(), out);
  return out;
}

struct Case {
  const char* src;
  const char* expected;
};

void check_all(const std::vector<Case>& cases) {
  // Uses a check that does not abort, so one wrong case does not hide those after it. The source
  // is printed because the cases have no names.
  for (const Case& c : cases) EXPECT_EQ(tokens(c.src), c.expected) << "source: " << c.src;
}

// The letters that can start a prefixed literal (`b`, `c`, `r`, `br`, `cr`) are plain names when
// neither a quote nor `#` follows. Raw names keep their `r#` in the token text.
TEST(Lexer, Identifiers) {
  check_all({
      {"foo _ _x x9 Self", "I:foo I:_ I:_x I:x9 I:Self"},
      {"r#match r#fn r#x", "I:r#match I:r#fn I:r#x"},
      {"b c r br cr bx", "I:b I:c I:r I:br I:cr I:bx"},
      {"Ünïcödé 变量 ℕ αβγ", "I:Ünïcödé I:变量 I:ℕ I:αβγ"},
      {"a·b é\u0301", "I:a·b I:é\u0301"},  // middle dot and combining marks continue
      {"a\u200Db", "I:a\u200Db"},          // zero width joiner continues
      {"true false", "I:true I:false"},
  });
}

// A lifetime is two tokens, a joint `'` and a name, whereas a character is one literal. The
// closing quote decides: `'a'` is a character and `'ab` a lifetime. Text directly after the
// closing quote joins the literal as its suffix, so `'a'x` is one token.
TEST(Lexer, LifetimesAndChars) {
  check_all({
      {"'a 'static '_ 'r#a", "J:' I:a J:' I:static J:' I:_ J:' I:r#a"},
      {"'a: 'b", "J:' I:a P:: J:' I:b"},
      {"&'a T", "P:& J:' I:a I:T"},  // a lifetime is no mark: `&` stays alone
      {"'ü", "J:' I:ü"},
      {"'a' 'ab", "L:'a' J:' I:ab"},
      {"'\\n' '\\'' '\\\\' '\"'", "L:'\\n' L:'\\'' L:'\\\\' L:'\"'"},
      {"'\\u{1F600}' '\\x7f' 'é' '😀' ' '", "L:'\\u{1F600}' L:'\\x7f' L:'é' L:'😀' L:' '"},
      {"'1'", "L:'1'"},
      {"'a'x", "L:'a'x"},
      {"'a'..'z'", "L:'a' J:. P:. L:'z'"},
  });
}

// A string token holds the source text unchanged, with prefix, hashes, escapes, line breaks and
// suffix. Escapes are checked but not translated, and `\r\n` stays as it is, unlike in doc
// comments. Most cases are C++ raw strings so that the backslashes reach the lexer as written.
TEST(Lexer, Strings) {
  check_all({
      {R"("" "a\"b" "\\" "x"abc)", R"(L:"" L:"a\"b" L:"\\" L:"x"abc)"},
      {R"("\n\r\t\0\'\x7F\u{10FFFF}\u{1_F6_00}")", R"(L:"\n\r\t\0\'\x7F\u{10FFFF}\u{1_F6_00}")"},
      {"\"line\\\n   continued\"", "L:\"line\\\n   continued\""},
      {"\"two\nlines\" \"crlf\r\n\"", "L:\"two\nlines\" L:\"crlf\r\n\""},
      {R"(r"a\b" r#"a"b"# r##"a"#b"## r#""#)", R"(L:r"a\b" L:r#"a"b"# L:r##"a"#b"## L:r#""#)"},
      {R"(r"x"suf r#"x"#suf)", R"(L:r"x"suf L:r#"x"#suf)"},
      {R"(b"abc\xFF\0" br"\x" br#"a"#)", R"(L:b"abc\xFF\0" L:br"\x" L:br#"a"#)"},
      {R"(b'x' b'\xFF' b'\'' b'\n')", R"(L:b'x' L:b'\xFF' L:b'\'' L:b'\n')"},
      {R"(c"a" c"\u{e9}é\xFF" cr"x" cr#"y"#)", R"(L:c"a" L:c"\u{e9}é\xFF" L:cr"x" L:cr#"y"#)"},
      {R"("é😀")", R"(L:"é😀")"},
  });
}

// A dot after digits belongs to the number unless another dot or the start of a name follows: `1.`
// is one literal, `1..2` has a range and `1.e5` is a field access. In `x.0.1` the part `0.1` is
// read as a single float. `0x1e5` is fine because `e` is a hex digit, while in `0b1e5u8` it starts
// an exponent, which makes the whole case an error.
TEST(Lexer, Numbers) {
  check_all({
      {"0 12_345 0x1F_u8 0o17 0b1010i128 1usize 0xffff_FFFF",
       "L:0 L:12_345 L:0x1F_u8 L:0o17 "
       "L:0b1010i128 L:1usize L:0xffff_FFFF"},
      {"1.0 1e10 1.5E-3 2.0f32 1E+5 3f32 1_000.000_1e+1_0",
       "L:1.0 L:1e10 L:1.5E-3 L:2.0f32 L:1E+5 L:3f32 L:1_000.000_1e+1_0"},
      {"1.", "L:1."},
      {"(1.)", "( L:1. )"},
      {"1. + 2", "L:1. P:+ L:2"},
      {"1..2", "L:1 J:. P:. L:2"},
      {"1..=2", "L:1 J:. J:. P:= L:2"},
      {"1.foo", "L:1 P:. I:foo"},
      {"1.e5", "L:1 P:. I:e5"},
      {"1._x", "L:1 P:. I:_x"},
      {"1.0.foo", "L:1.0 P:. I:foo"},
      {"x.0.1", "I:x P:. L:0.1"},
      {"0x1e5 0b1e5u8", "error: binary float literal is not supported"},
      {"1foo 1e3bar 0x1fu8", "L:1foo L:1e3bar L:0x1fu8"},
      {"-1", "P:- L:1"},
  });
}

TEST(Lexer, Spacing) {
  check_all({
      {"::", "J:: P::"},
      {"a::b", "I:a J:: P:: I:b"},
      {"=> -> <- ..= ...", "J:= P:> J:- P:> J:< P:- J:. J:. P:= J:. J:. P:."},
      {"a: b", "I:a P:: I:b"},
      {"x/ /y", "I:x P:/ P:/ I:y"},
      {"+/*c*/=", "P:+ P:="},
      {"+//c\n=", "P:+ P:="},
      {"+///c\n=", "P:+ P:# [ I:doc P:= L:\"c\" ] P:="},
      {"#![a]", "J:# P:! [ I:a ]"},
      {"#[a]", "P:# [ I:a ]"},
      {"+= <<= !", "J:+ P:= J:< J:< P:= P:!"},
      {"a.b,c;d", "I:a P:. I:b P:, I:c P:; I:d"},
      {"=\"a\" +1 -x", "P:= L:\"a\" P:+ L:1 P:- I:x"},
      {"@ ~ ^ % $ ? |", "P:@ P:~ P:^ P:% P:$ P:? P:|"},
      {"&&'a", "J:& P:& J:' I:a"},
  });
}

TEST(Lexer, Groups) {
  check_all({
      {"a(b[c{d}])", "I:a ( I:b [ I:c { I:d } ] )"},
      {"() [] {} ([{}])", "() [] {} ( [ {} ] )"},
      {"f(a, b)", "I:f ( I:a P:, I:b )"},
  });
  TokenStream ts;
  Error err;
  ASSERT_TRUE(lex_detached("(a [b c] d) e", ts, err));
  // `(`, `a`, `[`, `b`, `c`, `d` and `e` are counted; the two closing delimiters are not.
  ASSERT_EQ(ts.size(), 7u);
  // The size takes in everything nested: a, the bracket group, b, c and d make 5. next() adds that
  // to the index plus one, hence 6 for the outer group and 2 + 1 + 2 = 5 for the inner one.
  EXPECT_EQ(ts[0_tok].size, 5u);
  EXPECT_EQ(ts[2_tok].size, 2u);
  EXPECT_EQ(ts.next(0_tok), 6_tok);
  EXPECT_EQ(ts.next(2_tok), 5_tok);
  EXPECT_TRUE(ts[0_tok].is_group(Delimiter::Parenthesis));
  EXPECT_TRUE(ts[2_tok].is_group(Delimiter::Bracket));
  EXPECT_TRUE(ts.is_ident(6_tok, "e"));

  // Deep nesting uses no recursion.
  std::string deep(100000, '(');
  deep += std::string(100000, ')');
  ASSERT_TRUE(lex_detached(deep, ts, err));
  // Checked by numbers alone. Passing this stream to describe() would recurse once for each level.
  EXPECT_EQ(ts.size(), 100000u);
  // The outermost group contains the other 99,999, so the sizes have been filled in correctly down
  // to the first token.
  EXPECT_EQ(ts[0_tok].size, 99999u);
}

TEST(Lexer, Comments) {
  check_all({
      {"a // c\nb", "I:a I:b"},
      {"a /* x */ b", "I:a I:b"},
      {"a /* /* nested */ still */ b", "I:a I:b"},
      {"a /*/ x */ b", "I:a I:b"},
      {"a // /* no block\nb", "I:a I:b"},
      {"a /* // */ b", "I:a I:b"},
      {"a //", "I:a"},
      {"/* \" ' */", ""},
  });
}

// A doc comment is turned into the tokens of `#[doc = "..."]`, or `#![doc = "..."]` for the inner
// forms, with its text escaped as a string literal.
TEST(Lexer, DocComments) {
  // The bracket is left open in both prefixes. The literal and the closing ` ]` are added when the
  // expectation is put together.
  const char* kOuter = "P:# [ I:doc P:= L:";
  const char* kInner = "J:# P:! [ I:doc P:= L:";
  struct Doc {
    const char* src;
    const char* prefix;  // nullptr: not a doc comment
    const char* literal;
  };
  const Doc cases[] = {
      {"/// x", kOuter, "\" x\""},
      {"///x\nfn", kOuter, "\"x\""},
      {"///", kOuter, "\"\""},
      {"//! inner", kInner, "\" inner\""},
      {"/** x */", kOuter, "\" x \""},
      {"/**x**/", kOuter, "\"x*\""},
      {"/*! x */", kInner, "\" x \""},
      {"/*!*/", kInner, "\"\""},
      {"/** a\n * b\n */", kOuter, "\" a\\n * b\\n \""},
      {"/** a /* nested */ b */", kOuter, "\" a /* nested */ b \""},
      {"/// say \"hi\" \\ ok\t.", kOuter, "\" say \\\"hi\\\" \\\\ ok\\t.\""},
      {"/// crlf\r\n", kOuter, "\" crlf\""},
      {"/**a\r\nb*/", kOuter, "\"a\\nb\""},
      {"/// é", kOuter, "\" é\""},
      {"//// not doc", nullptr, nullptr},
      {"/***/", nullptr, nullptr},
      {"/**/", nullptr, nullptr},
      {"/*** not doc */", nullptr, nullptr},
      {"// plain", nullptr, nullptr},
      {"/* plain */", nullptr, nullptr},
  };
  for (const Doc& d : cases) {
    std::string expected;
    // Without a prefix the expectation stays empty, meaning the comment leaves no token behind.
    if (d.prefix) expected = std::string(d.prefix) + d.literal + " ]";
    // This is the one source with code after its comment. It shows that the doc text stops at the
    // newline and lexing resumes there.
    if (std::string_view(d.src) == "///x\nfn") expected += " I:fn";
    EXPECT_EQ(tokens(d.src), expected) << "source: " << d.src;
  }
}

TEST(Lexer, DocCommentSpans) {
  std::string src = "a\n  /// x\n//! y\nb";
  SourceMap map(src);
  TokenStream ts;
  Error err;
  ASSERT_TRUE(lex(src, map, ts, err));
  // The outer comment gives five tokens (`#`, group, `doc`, `=`, literal) and the inner one six
  // because of its `!`. The names `a` and `b` make up the rest, 13 in total.
  ASSERT_EQ(ts.size(), 1u + 5u + 6u + 1u);
  SpanId outer = ts[1_tok].span;
  // `a`, the newline and two spaces fill offsets 0 to 3, so `/// x` covers 4 to 9. The end is
  // exclusive and leaves out the line break.
  EXPECT_EQ(map.begin(outer), 4u);
  EXPECT_EQ(map.end(outer), 9u);
  // All tokens made from one comment share its span, the group's delimiters included, since none
  // of them has a place of its own in the source.
  for (TokenIndex i = 1_tok; i < 6_tok; ++i) {
    EXPECT_EQ(ts[i].span, outer) << to_u32(i);
    if (ts[i].kind == TokenKind::Group) {
      EXPECT_EQ(ts[i].open, outer);
      EXPECT_EQ(ts[i].close, outer);
    }
  }
  SpanId inner = ts[6_tok].span;
  // Sharing stops at the comment: the next one gets its own span.
  EXPECT_NE(inner, outer);
  for (TokenIndex i = 6_tok; i < 12_tok; ++i) EXPECT_EQ(ts[i].span, inner) << to_u32(i);
  EXPECT_EQ(map.start_of(inner).line, 3u);
  EXPECT_EQ(render(ts, &map),
            "a@1:1 #@2:3 [@2:3 doc@2:3 =@2:3 \" x\"@2:3 ] #@3:1!@3:1 [@3:1 doc@3:1 =@3:1 "
            "\" y\"@3:1 ] b@4:1");
}

TEST(Lexer, Whitespace) {
  // Besides the ASCII blanks, the next line character, the two direction marks and the line and
  // paragraph separators count as whitespace. A no-break space does not and is listed among the
  // errors.
  check_all({
      {"a\tb\nc\rd\ve\ff g", "I:a I:b I:c I:d I:e I:f I:g"},
      {"a\u0085b\u200Ec\u200Fd\u2028e\u2029f", "I:a I:b I:c I:d I:e I:f"},
      {"\xEF\xBB\xBF"
       "fn x",
       "I:fn I:x"},
      {"", ""},
      {" \n\t ", ""},
  });
  // A byte order mark counts only at the very start.
  EXPECT_EQ(tokens("a \xEF\xBB\xBF"), "error: unknown start of token: \\u{feff}");
  // The literal is split because a C++ hex escape takes as many hex digits as follow. Written in
  // one piece, the `f` of `fn` would become part of `\xBF`.
  std::string src =
      "\xEF\xBB\xBF"
      "fn";
  SourceMap map(src);
  TokenStream ts;
  Error err;
  ASSERT_TRUE(lex(src, map, ts, err));
  // The byte order mark takes up no column, so `fn` starts at 1:1.
  EXPECT_EQ(render(ts, &map), "fn@1:1");
}

// Lines and columns count from 1, and a column is a character, not a byte. In `x "é" "\é"` the
// faulty `é` is at column 9, although the first one takes two bytes.
struct ErrorCase {
  const char* src;
  const char* message;
  std::uint32_t line;
  std::uint32_t column;
};

TEST(Lexer, Errors) {
  // The position depends on the fault. An escape with a bad value is reported at its backslash,
  // but a wrong digit in one at that digit: `"\x80"` gives column 2 and `"\xG0"` column 4. An
  // unterminated `b"` or `c"` literal points at the quote after the prefix, an unterminated raw
  // string at its first letter. An unclosed delimiter is reported at the end of the input, not at
  // the opening one.
  const ErrorCase cases[] = {
      // Unterminated things.
      {"x\n  \"abc", "unterminated double quote string", 2, 3},
      {"\"abc\\\"", "unterminated double quote string", 1, 1},
      {"r#\"abc\"", "unterminated raw string", 1, 1},
      {"r\"abc", "unterminated raw string", 1, 1},
      {"br##\"abc\"#", "unterminated raw string", 1, 1},
      {"'\\n", "unterminated character literal", 1, 1},
      {"'\\", "unterminated character literal", 1, 1},
      {"'", "unterminated character literal", 1, 1},
      {"b'ab", "unterminated byte constant", 1, 2},
      {"b\"abc", "unterminated double quote byte string", 1, 2},
      {"c\"abc", "unterminated C string", 1, 2},
      {"a /* /* */", "unterminated block comment", 1, 3},
      // Characters.
      {"'''", "character constant must be escaped: `'`", 1, 2},
      {"''", "empty character literal", 1, 1},
      {"'ab'", "character literal may only contain one codepoint", 1, 1},
      {"'\t'", "character constant must be escaped: `\\t`", 1, 2},
      {"b'\n'", "byte constant must be escaped: `\\n`", 1, 3},
      {"'\r'", "character constant must be escaped: `\\r`", 1, 2},
      {"'1a", "lifetimes cannot start with a number", 1, 1},
      {"'a#", "prefix `'a` is unknown", 1, 1},
      // Escapes.
      {"\"\\q\"", "unknown character escape: `q`", 1, 3},
      {"x \"é\" \"\\é\"", "unknown character escape: `\\u{e9}`", 1, 9},
      {"'\\q'", "unknown character escape: `q`", 1, 3},
      {"\"\\x80\"", "out of range hex escape", 1, 2},
      {"'\\xFF'", "out of range hex escape", 1, 2},
      {"\"\\x7\"", "numeric character escape is too short", 1, 2},
      {"\"\\xG0\"", "invalid character in numeric character escape: `G`", 1, 4},
      {"\"\\u{D800}\"", "invalid unicode character escape", 1, 2},
      {"\"\\u{110000}\"", "invalid unicode character escape", 1, 2},
      {"\"\\u{}\"", "empty unicode escape", 1, 2},
      {"\"\\u{1234567}\"", "overlong unicode escape", 1, 2},
      {"\"\\u12\"", "incorrect unicode escape sequence", 1, 2},
      {"\"\\u{12\"", "unterminated unicode escape", 1, 2},
      {"\"\\u{_1}\"", "invalid start of unicode escape: `_`", 1, 5},
      {"\"\\u{12g}\"", "invalid character in unicode escape: `g`", 1, 7},
      {"b\"\\u{41}\"", "unicode escape in byte string", 1, 3},
      {"b'\\u{41}'", "unicode escape in byte string", 1, 3},
      {"c\"\\0\"", "null characters in C string literals are not supported", 1, 3},
      {"c\"\\x00\"", "null characters in C string literals are not supported", 1, 3},
      {"c\"\\u{0}\"", "null characters in C string literals are not supported", 1, 3},
      {"\"a\rb\"", "bare CR not allowed in string, use \\r instead", 1, 3},
      {"r\"a\rb\"", "bare CR not allowed in raw string", 1, 4},
      {"b\"é\"", "non-ASCII character in byte string literal", 1, 3},
      {"br\"é\"", "non-ASCII character in raw byte string literal", 1, 4},
      {"b'é'", "non-ASCII character in byte literal", 1, 3},
      {"r##x", "found invalid character; only `#` is allowed in raw string delimitation: x", 1, 4},
      // Numbers.
      {"0b102", "invalid digit for a base 2 literal", 1, 5},
      {"0o7_8", "invalid digit for a base 8 literal", 1, 5},
      {"0x", "no valid digits found for number", 1, 1},
      {"0b_", "no valid digits found for number", 1, 1},
      {"1e", "expected at least one digit in exponent", 1, 1},
      {"1.5e+_", "expected at least one digit in exponent", 1, 1},
      {"0x1.5", "hexadecimal float literal is not supported", 1, 1},
      {"0b1.0", "binary float literal is not supported", 1, 1},
      {"0o7e1", "octal float literal is not supported", 1, 1},
      // Identifiers and prefixes.
      {"r#self", "`self` cannot be a raw identifier", 1, 1},
      {"r#_", "`_` cannot be a raw identifier", 1, 1},
      {"r#crate r#super r#Self", "`crate` cannot be a raw identifier", 1, 1},
      {"a foo\"x\"", "prefix `foo` is unknown", 1, 3},
      {"k#x", "prefix `k` is unknown", 1, 1},
      {"c'x'", "prefix `c` is unknown", 1, 1},
      // Delimiters.
      {"a )", "unexpected closing delimiter: `)`", 1, 3},
      {"}", "unexpected closing delimiter: `}`", 1, 1},
      {"(a\n]", "mismatched closing delimiter: `]`", 2, 1},
      {"{ ( }", "mismatched closing delimiter: `}`", 1, 5},
      {"fn f() {\n  (a", "this file contains an unclosed delimiter", 2, 5},
      // Stray characters.
      {"a € b", "unknown start of token: \\u{20ac}", 1, 3},
      {"é€", "unknown start of token: \\u{20ac}", 1, 2},
      {"`", "unknown start of token: `", 1, 1},
      {"a\\b", "unknown start of token: \\", 1, 2},
      {"\x01", "unknown start of token: \\u{1}", 1, 1},
      {"x\xC2\xA0y", "unknown start of token: \\u{a0}", 1, 2},
      {"“quoted”", "unknown start of token: \\u{201c}", 1, 1},
      {"😀", "unknown start of token: \\u{1f600}", 1, 1},
      {"ab\xFFxy", "stream did not contain valid UTF-8", 1, 3},
      {"\xC0\x80", "stream did not contain valid UTF-8", 1, 1},
      {"\xED\xA0\x80", "stream did not contain valid UTF-8", 1, 1},
      // Doc comments.
      {"/// a\rb", "bare CR not allowed in doc-comment", 1, 6},
      {"/** a\rb */", "bare CR not allowed in block doc-comment", 1, 6},
      // Position of an error deep in a file, counted in characters.
      {"fn f() {\n    let s = \"\\q\";\n}", "unknown character escape: `q`", 2, 15},
      {"/* é */ \"\\q\"", "unknown character escape: `q`", 1, 11},
  };
  for (const ErrorCase& c : cases) {
    // Built from a C string, so the text ends at the first null byte and a case cannot contain
    // one.
    std::string src = c.src;
    SourceMap map(src);
    TokenStream ts;
    Error err;
    ASSERT_FALSE(lex(src, map, ts, err)) << "source: " << c.src;
    EXPECT_EQ(err.message, c.message) << "source: " << c.src;
    // The position must belong to this map before it can be looked up. The check aborts because
    // the lines after it would have no meaning otherwise.
    ASSERT_TRUE(map.knows(err.start)) << "source: " << c.src;
    LineColumn lc = map.start_of(err.start);
    EXPECT_EQ(lc.line, c.line) << "source: " << c.src;
    EXPECT_EQ(lc.column, c.column) << "source: " << c.src;

    // The same source is lexed again without a map. The message must not change, but with no
    // positions available the error can just name the call site.
    TokenStream detached;
    Error derr;
    EXPECT_FALSE(lex_detached(src, detached, derr));
    EXPECT_EQ(derr.message, c.message);
    EXPECT_EQ(derr.start, kCallSite);
  }
}

TEST(Lexer, TooManyHashes) {
  // One more than the limit of 255. Dropping a character with substr(1) further down gives the
  // longest accepted form.
  std::string hashes(256, '#');
  std::string src = "r" + hashes + "\"x\"" + hashes;
  EXPECT_EQ(tokens(src),
            "error: too many `#` symbols: raw strings may be delimited by up to 255 `#` symbols, "
            "but found 256");
  std::string ok = "r" + hashes.substr(1) + "\"x\"" + hashes.substr(1);
  EXPECT_EQ(tokens(ok), "L:" + ok);
}

TEST(Lexer, SpansAreFreshAndExact) {
  std::string src = "fn f(x: &'a u8) {}";
  SourceMap map(src);
  TokenStream ts;
  Error err;
  ASSERT_TRUE(lex(src, map, ts, err));
  std::vector<SpanId> seen;
  // Checks that a span is known to the map and was not handed out before, then remembers it.
  // Tokens made from doc comments share spans and would fail here, so the source has none.
  auto fresh = [&](SpanId id) {
    EXPECT_TRUE(map.knows(id));
    for (SpanId s : seen) EXPECT_NE(s, id);
    seen.push_back(id);
  };
  // Cuts the source bytes a span covers, from its begin offset up to but not including its end.
  auto text = [&](SpanId id) { return src.substr(map.begin(id), map.end(id) - map.begin(id)); };
  std::uint32_t groups = 0;
  for (const Token& t : ts.toks) {
    // Each token needs one span, and a group two more for its delimiters.
    fresh(t.span);
    if (t.kind == TokenKind::Group) {
      ++groups;
      fresh(t.open);
      fresh(t.close);
    }
  }
  // The source has 10 tokens, 2 of them groups, so the count is 1 + 10 + 4 = 15. The leading 1 is
  // an entry that belongs to no token. An exact count also shows that lexing leaves no unused
  // spans behind.
  EXPECT_EQ(map.count(), 1 + ts.size() + 2 * groups);
  // fn f ( x : ' a u8 ) {}
  EXPECT_EQ(text(ts[0_tok].span), "fn");
  EXPECT_EQ(text(ts[2_tok].open), "(");
  EXPECT_EQ(text(ts[2_tok].close), ")");
  // A group's own span runs from the opening to the closing delimiter, both included.
  EXPECT_EQ(text(ts[2_tok].span), "(x: &'a u8)");
  EXPECT_EQ(text(ts[6_tok].span), "'");
  EXPECT_EQ(text(ts[7_tok].span), "a");
  EXPECT_EQ(text(ts[9_tok].span), "{}");
  EXPECT_EQ(render(ts, &map),
            "fn@1:1 f@1:4 (@1:5 x@1:6 :@1:7 &@1:9 '@1:10a@1:11 u8@1:13 ) {@1:17}");
}

TEST(Lexer, DetachedHasOnlyCallSiteSpans) {
  TokenStream ts;
  Error err;
  ASSERT_TRUE(lex_detached("a (b) 'c \"d\" /// e", ts, err));
  // The open and close fields are checked on all tokens, not just on groups, so they have to hold
  // the call site even where they have no use.
  for (const Token& t : ts.toks) {
    EXPECT_EQ(t.span, kCallSite);
    EXPECT_EQ(t.open, kCallSite);
    EXPECT_EQ(t.close, kCallSite);
  }
  // An empty map is enough for rendering, as a call site span is shown as `@-` without a position.
  SourceMap none;
  EXPECT_EQ(render(ts, &none), "a@- (@- b@- ) '@-c@- \"d\"@- #@- [@- doc@- =@- \" e\"@- ]");
}

TEST(Lexer, TextPointsIntoOneCopy) {
  std::string src = "foo \"bar\" r#baz";
  TokenStream ts;
  ts.ident("stale");
  Error err;
  ASSERT_TRUE(lex_detached(src, ts, err));  // replaces what was there
  ASSERT_EQ(ts.size(), 3u);
  // The stream's text equals the source byte for byte, and tokens refer to it by offset: `foo` at
  // 0, the string at 4.
  EXPECT_EQ(ts.text, src);
  EXPECT_EQ(ts[0_tok].off, 0u);
  EXPECT_EQ(ts[1_tok].off, 4u);
  EXPECT_EQ(ts.text_of(2_tok), "r#baz");

  // Lexing a token's own text into its stream.
  TokenStream self;
  ASSERT_TRUE(lex_detached("\"a /// doc\nb\"", self, err));
  // This view points into the text of the stream that the next call overwrites. The lexer
  // therefore has to take its copy before it discards the old contents.
  std::string_view inner = self.text_of(0_tok);
  // Cutting off the first and last character removes the quotes, so what was string content is now
  // lexed as code and its `///` becomes a doc comment.
  ASSERT_TRUE(lex_detached(inner.substr(1, inner.size() - 2), self, err));
  // Rendered and lexed once more to get the short notation. The doc comment has become an
  // attribute by then and comes back as the same tokens.
  EXPECT_EQ(tokens(render(self)), "I:a P:# [ I:doc P:= L:\" doc\" ] I:b");
}

}  // namespace
}  // namespace purgify::syntax
