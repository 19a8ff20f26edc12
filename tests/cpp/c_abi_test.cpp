// The C ABI that the Rust shim calls: it answers like the entry layer, and
// refuses a malformed buffer with a message instead of trusting it.
#include "entry/c_abi.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "c_abi_fixture.hpp"
#include "derive_fixture.hpp"
#include "entry/entry.hpp"
#include "syntax/tree/render.hpp"
#include "syntax/tree/token.hpp"

namespace purgify::entry {
namespace {

using syntax::TokenStream;

using testing::Buffer;

// The answer, copied out, with the output freed. Identifiers are turned
// back into the core's form (`r#` in the text, no flags); `marks` keeps the
// flag of each token.
struct Answer {
  int status = -1;
  TokenStream tokens;
  std::vector<std::uint8_t> marks;
  std::string text;
};

Answer call(std::uint32_t derive, const Buffer& b) {
  PurgifyOutput out;
  purgify_derive_expand(derive, b.toks.data(), b.toks.size(), b.text.data(), b.text.size(),
                        b.nspans, &out);
  Answer a;
  a.status = out.status;
  if (out.status == PURGIFY_STATUS_TOKENS) {
    a.tokens.toks.resize(out.ntoks);
    if (out.ntoks != 0)
      std::memcpy(a.tokens.toks.data(), out.toks, out.ntoks * sizeof(PurgifyToken));
    for (syntax::Token& t : a.tokens.toks) {
      a.marks.push_back(t.flag);
      if (t.kind != syntax::TokenKind::Ident) continue;
      std::string_view s(out.text + t.off, t.len);
      t.off = static_cast<std::uint32_t>(a.tokens.text.size());
      if (t.flag & PURGIFY_IDENT_RAW) a.tokens.text += "r#";
      a.tokens.text += s;
      t.len = static_cast<std::uint32_t>(a.tokens.text.size() - t.off);
      t.flag = 0;
    }
    // Literal texts stay where they were: the pool is kept after the rebuilt
    // identifier texts.
    std::uint32_t shift = static_cast<std::uint32_t>(a.tokens.text.size());
    a.tokens.text.append(out.text, out.text_len);
    for (syntax::Token& t : a.tokens.toks) {
      if (t.kind == syntax::TokenKind::Literal) t.off += shift;
    }
  } else {
    a.text.assign(out.text, out.text_len);
  }
  purgify_derive_free(&out);
  EXPECT_EQ(out.owner, nullptr);
  EXPECT_EQ(out.ntoks, 0u);
  return a;
}

TEST(CAbi, AnswersExactlyAsTheEntryLayer) {
  const char* sources[] = {
      "struct Key<T: Clone = u8> where T: Default { bytes: [u8; 32], #[purgify(skip)] n: usize, t: "
      "T }",
      "enum E { A(u8, #[purgify(skip)] u16), B { x: u8 }, #[purgify(skip)] C, D }",
      // Raw and Unicode names, copied from the input.
      "struct r#Raw<r#T> { r#type: r#T, größe: u8, r#größe: u8 }",
      // Does not parse: compile-error tokens, still status 0.
      "struct S; stray",
  };
  for (const char* src : sources) {
    Buffer b(src);
    testing::Lexed lexed(src);
    for (std::uint32_t derive : {PURGIFY_DERIVE_PURGIFY, PURGIFY_DERIVE_PURGIFY_ON_DROP}) {
      EntryResult direct = derive == PURGIFY_DERIVE_PURGIFY ? derive_purgify(lexed.tokens)
                                                            : derive_purgify_on_drop(lexed.tokens);
      ASSERT_EQ(direct.kind, EntryResult::Kind::Tokens) << src;
      Answer a = call(derive, b);
      ASSERT_EQ(a.status, PURGIFY_STATUS_TOKENS) << src << ": " << a.text;
      EXPECT_EQ(syntax::render(a.tokens, &lexed.map), syntax::render(direct.tokens, &lexed.map))
          << src;
      // A second call gives the same answer.
      EXPECT_EQ(syntax::render(call(derive, b).tokens), syntax::render(a.tokens));
    }
  }
}

TEST(CAbi, IdentifiersComeMarkedForTheCaller) {
  // Made by the core: `__purgify_field_0`; copied from the input: the rest.
  Buffer b("struct r#S(u8);");
  Answer a = call(PURGIFY_DERIVE_PURGIFY, b);
  ASSERT_EQ(a.status, PURGIFY_STATUS_TOKENS) << a.text;
  bool raw_seen = false;
  for (std::uint32_t i = 0; i < a.tokens.size(); ++i) {
    if (a.tokens[i].kind != syntax::TokenKind::Ident) continue;
    bool raw = a.tokens.text_of(i).substr(0, 2) == "r#";
    raw_seen = raw_seen || raw;
    EXPECT_EQ(a.marks[i], raw ? PURGIFY_IDENT_RAW : 0) << a.tokens.text_of(i);
  }
  EXPECT_TRUE(raw_seen);

  // A non-ASCII name copied from the input is trusted as it is.
  Buffer u("struct S { größe: u8 }");
  Answer known = call(PURGIFY_DERIVE_PURGIFY, u);
  ASSERT_EQ(known.status, PURGIFY_STATUS_TOKENS) << known.text;
  for (std::uint32_t i = 0; i < known.tokens.size(); ++i) {
    if (known.tokens.is_ident(i, "größe")) {
      EXPECT_EQ(known.marks[i], 0);
    }
  }
}

TEST(CAbi, StopsCarryTheirMessage) {
  Buffer dup("struct S { #[purgify(skip, skip)] a: u8 }");
  for (std::uint32_t derive : {PURGIFY_DERIVE_PURGIFY, PURGIFY_DERIVE_PURGIFY_ON_DROP}) {
    Answer a = call(derive, dup);
    EXPECT_EQ(a.status, PURGIFY_STATUS_STOP);
    EXPECT_EQ(a.text, "duplicate #[purgify] skip flags");
  }
  Answer u = call(PURGIFY_DERIVE_PURGIFY_ON_DROP, Buffer("union U { a: u8 }"));
  EXPECT_EQ(u.status, PURGIFY_STATUS_STOP);
  EXPECT_EQ(u.text.rfind("Cannot generate fields for untagged union ", 0), 0u) << u.text;
}

TEST(CAbi, RefusesMalformedBuffers) {
  // Tokens of the base: struct(0) S(1) {(2) a(3) :(4) u8(5)
  const std::string base = "struct S { a: u8 }";
  struct Case {
    const char* what;
    std::function<void(Buffer&)> spoil;
    const char* message;
  };
  const Case cases[] = {
      {"unknown kind", [](Buffer& b) { b.toks[0].kind = 7; }, "token 0: unknown token kind"},
      {"reserved byte", [](Buffer& b) { b.toks[1].reserved = 1; },
       "token 1: reserved byte is not zero"},
      {"span id", [](Buffer& b) { b.toks[1].span = b.nspans; }, "token 1: span id out of range"},
      {"close span id", [](Buffer& b) { b.toks[2].close = b.nspans; },
       "token 2: span id out of range"},
      {"no span table", [](Buffer& b) { b.nspans = 0; }, "empty span table"},
      {"punct character", [](Buffer& b) { b.toks[4].ch = 'x'; },
       "token 4: not a punctuation character"},
      {"punct spacing", [](Buffer& b) { b.toks[4].flag = 2; }, "token 4: unknown spacing"},
      {"punct text", [](Buffer& b) { b.toks[4].len = 1; },
       "token 4: text set on a punctuation mark"},
      {"delimiter", [](Buffer& b) { b.toks[2].flag = 4; }, "token 2: unknown delimiter"},
      {"group too big", [](Buffer& b) { b.toks[2].size = 4; },
       "token 2: group extends past its parent"},
      {"nested group past parent",
       [](Buffer& b) {
         // { a : ( u8 } with the inner group claiming two tokens.
         b.toks[4] = PurgifyToken{};
         b.toks[4].kind = PURGIFY_KIND_GROUP;
         b.toks[4].size = 2;
       },
       "token 4: group extends past its parent"},
      {"leaf with group size", [](Buffer& b) { b.toks[3].size = 1; },
       "token 3: group fields set on a leaf"},
      {"identifier flag", [](Buffer& b) { b.toks[3].flag = 1; },
       "token 3: flag or character set on an identifier or literal"},
      {"empty identifier", [](Buffer& b) { b.toks[3].len = 0; },
       "token 3: empty identifier or literal text"},
      {"text past the buffer",
       [](Buffer& b) { b.toks[5].off = static_cast<std::uint32_t>(b.text.size()); },
       "token 5: text range outside the buffer"},
      {"text length overflow", [](Buffer& b) { b.toks[5].len = UINT32_MAX; },
       "token 5: text range outside the buffer"},
  };
  const std::string prefix = "internal error in purgify_derive: malformed token buffer: ";
  for (const Case& c : cases) {
    Buffer b(base);
    ASSERT_EQ(b.toks.size(), 6u);
    c.spoil(b);
    Answer a = call(PURGIFY_DERIVE_PURGIFY_ON_DROP, b);
    EXPECT_EQ(a.status, PURGIFY_STATUS_INTERNAL_ERROR) << c.what;
    EXPECT_EQ(a.text, prefix + c.message) << c.what;
  }
}

TEST(CAbi, RefusesBadCallsAndFreesSafely) {
  Buffer b("struct S;");
  PurgifyOutput out;
  purgify_derive_expand(2, b.toks.data(), b.toks.size(), b.text.data(), b.text.size(), b.nspans,
                        &out);
  EXPECT_EQ(out.status, PURGIFY_STATUS_INTERNAL_ERROR);
  EXPECT_EQ(std::string(out.text, out.text_len),
            "internal error in purgify_derive: unknown derive 2");
  purgify_derive_free(&out);

  purgify_derive_expand(PURGIFY_DERIVE_PURGIFY, nullptr, 3, b.text.data(), b.text.size(), b.nspans,
                        &out);
  EXPECT_EQ(std::string(out.text, out.text_len),
            "internal error in purgify_derive: malformed token buffer: null buffer");
  purgify_derive_free(&out);
  purgify_derive_free(&out);  // already empty
  purgify_derive_free(nullptr);
  purgify_derive_expand(PURGIFY_DERIVE_PURGIFY, nullptr, 0, nullptr, 0, 1, nullptr);

  // An empty input does not parse: compile-error tokens.
  purgify_derive_expand(PURGIFY_DERIVE_PURGIFY, nullptr, 0, nullptr, 0, 1, &out);
  EXPECT_EQ(out.status, PURGIFY_STATUS_TOKENS);
  EXPECT_GT(out.ntoks, 0u);
  purgify_derive_free(&out);
}

}  // namespace
}  // namespace purgify::entry
