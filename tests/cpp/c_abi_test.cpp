// The C ABI that the Rust shim calls: it answers like the entry layer, and
// refuses a malformed buffer with a message instead of trusting it.
#include "entry/c_abi.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "c_abi_fixture.hpp"
#include "derive_fixture.hpp"
#include "entry/entry.hpp"
#include "stop_messages.hpp"
#include "syntax/tree/token.hpp"
#include "tools/render.hpp"

namespace purgify::entry {
namespace {

using Answer = testing::AbiAnswer;
using testing::Buffer;
using testing::call_abi;

TEST(CAbi, AnswersExactlyAsTheEntryLayer) {
  // The rows cover generics with defaults and a where clause, each kind of enum variant, raw and
  // non-ASCII names, and input that fails to parse.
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
    // Buffer lexes the source by itself, and Lexed does it again below. Both runs give the same
    // span ids, which is why lexed.map can place the tokens of either answer.
    Buffer b(src);
    testing::Lexed lexed(src);
    for (std::uint32_t derive : {PURGIFY_DERIVE_PURGIFY, PURGIFY_DERIVE_PURGIFY_ON_DROP}) {
      // The direct call is the yardstick: it goes past the C structs, so any difference comes from
      // the conversion in or out.
      EntryResult direct = derive == PURGIFY_DERIVE_PURGIFY ? derive_purgify(lexed.tokens)
                                                            : derive_purgify_on_drop(lexed.tokens);
      // Ends the test when the entry layer itself gives no tokens, because the comparison below
      // would then say nothing about the ABI.
      ASSERT_EQ(direct.kind, EntryResult::Kind::Tokens) << src;
      Answer a = call_abi(derive, b);
      ASSERT_EQ(a.status, PURGIFY_STATUS_TOKENS) << src << ": " << a.text;
      // Rendering with the map compares source positions as well as text, so a span lost on the
      // way through the C structs shows up. call_abi has already put `r#` back into the names,
      // which brings both streams into the same form.
      EXPECT_EQ(syntax::render(a.tokens, &lexed.map), syntax::render(direct.tokens, &lexed.map))
          << src;
      // A second call gives the same answer.
      EXPECT_EQ(syntax::render(call_abi(derive, b).tokens), syntax::render(a.tokens));
    }
  }
}

TEST(CAbi, IdentifiersComeMarkedForTheCaller) {
  // Made by the core: `__purgify_field_0`; copied from the input: the rest.
  Buffer b("struct r#S(u8);");
  // `r#S` is the one raw name in the input. It has to come back as the bare text `S` with the raw
  // flag, from which call_abi rebuilds `r#S`.
  Answer a = call_abi(PURGIFY_DERIVE_PURGIFY, b);
  ASSERT_EQ(a.status, PURGIFY_STATUS_TOKENS) << a.text;
  bool raw_seen = false;
  // marks holds one entry for each token, groups and punctuation included, so the token index
  // serves for both.
  for (syntax::TokenIndex i{0}; i < a.tokens.end(); ++i) {
    if (a.tokens[i].kind != syntax::TokenKind::Ident) continue;
    bool raw = a.tokens.text_of(i).substr(0, 2) == "r#";
    raw_seen = raw_seen || raw;
    // Since `r#` in the rebuilt text normally comes from the flag, this catches two slips: a name
    // that still carries `r#` in its text without the flag, and a flag byte with other bits set
    // beside the raw one.
    EXPECT_EQ(a.marks[syntax::to_u32(i)], raw ? PURGIFY_IDENT_RAW : 0) << a.tokens.text_of(i);
  }
  // Without this the loop would also pass on an answer in which the raw name had lost its mark.
  EXPECT_TRUE(raw_seen);

  // A non-ASCII name copied from the input is trusted as it is.
  Buffer u("struct S { größe: u8 }");
  Answer known = call_abi(PURGIFY_DERIVE_PURGIFY, u);
  ASSERT_EQ(known.status, PURGIFY_STATUS_TOKENS) << known.text;
  for (syntax::TokenIndex i{0}; i < known.tokens.end(); ++i) {
    if (known.tokens.is_ident(i, "größe")) {
      // Zero means that the name carries no mark at all, neither raw nor any other.
      EXPECT_EQ(known.marks[syntax::to_u32(i)], 0);
    }
  }
}

TEST(CAbi, StopsCarryTheirMessage) {
  // Both derives stop on a repeated skip with the same text, so the message is compared whole for
  // each.
  Buffer dup("struct S { #[purgify(skip, skip)] a: u8 }");
  for (std::uint32_t derive : {PURGIFY_DERIVE_PURGIFY, PURGIFY_DERIVE_PURGIFY_ON_DROP}) {
    Answer a = call_abi(derive, dup);
    EXPECT_EQ(a.status, PURGIFY_STATUS_STOP);
    EXPECT_EQ(a.text, kDupSkip);
  }
  Answer u = call_abi(PURGIFY_DERIVE_PURGIFY_ON_DROP, Buffer("union U { a: u8 }"));
  EXPECT_EQ(u.status, PURGIFY_STATUS_STOP);
  // rfind with position 0 can match only at the start, so this is a test for the prefix; the rest
  // of the message is left open.
  EXPECT_EQ(u.text.rfind(kUnionOnDropPrefix, 0), 0u) << u.text;
}

// Every field of a token checked, and the edges: group sizes at the limits,
// offsets that overflow, marks and groups with stray fields.
TEST(CAbi, RefusesMalformedBuffers) {
  // Tokens of the base: struct(0) S(1) {(2) a(3) :(4) ((5) u8(6) )
  const std::string base = "struct S { a: (u8) }";
  // One kind of damage to a good buffer and the answer it must bring. The message is what follows
  // the shared prefix, so it also pins the token that is blamed.
  struct Case {
    const char* what;
    std::function<void(Buffer&)> spoil;
    const char* message;  // nullptr: accepted
  };
  // A group's size counts all tokens inside it, nested ones included: the brace at 2 has size 4
  // (tokens 3 to 6), the parenthesis at 5 has size 1. Raising the inner size to 2 would end it at
  // 5 + 1 + 2 = 8, past the parent's end at 7. The UINT32_MAX rows guard against sums that wrap: 2
  // + 1 + UINT32_MAX is 2 in 32 bits and would look in range. Valid span ids run from 0 to nspans
  // - 1.
  const Case cases[] = {
      {"unknown kind", [](Buffer& b) { b.toks[0].kind = 7; }, "token 0: unknown token kind"},
      {"kind past the last", [](Buffer& b) { b.toks[6].kind = 4; }, "token 6: unknown token kind"},
      {"reserved byte", [](Buffer& b) { b.toks[1].reserved = 1; },
       "token 1: reserved byte is not zero"},
      // Span ids.
      {"span id", [](Buffer& b) { b.toks[1].span = b.nspans; }, "token 1: span id out of range"},
      {"open span id", [](Buffer& b) { b.toks[5].open = b.nspans; },
       "token 5: span id out of range"},
      {"close span id", [](Buffer& b) { b.toks[2].close = b.nspans; },
       "token 2: span id out of range"},
      {"last span id of the table", [](Buffer& b) { b.toks[6].span = b.nspans - 1; }, nullptr},
      {"no span table", [](Buffer& b) { b.nspans = 0; }, "empty span table"},
      // Marks.
      {"punct character", [](Buffer& b) { b.toks[4].ch = 'x'; },
       "token 4: not a punctuation character"},
      {"mark NUL", [](Buffer& b) { b.toks[4].ch = '\0'; }, "token 4: not a punctuation character"},
      {"mark outside ASCII", [](Buffer& b) { b.toks[4].ch = static_cast<char>(0xBA); },
       "token 4: not a punctuation character"},
      {"punct spacing", [](Buffer& b) { b.toks[4].flag = 2; }, "token 4: unknown spacing"},
      {"punct text", [](Buffer& b) { b.toks[4].len = 1; },
       "token 4: text set on a punctuation mark"},
      {"mark with group fields", [](Buffer& b) { b.toks[4].close = 1; },
       "token 4: group fields set on a leaf"},
      // Groups.
      {"delimiter", [](Buffer& b) { b.toks[2].flag = 4; }, "token 2: unknown delimiter"},
      {"group with text", [](Buffer& b) { b.toks[5].len = 1; }, "token 5: text set on a group"},
      {"group with a character", [](Buffer& b) { b.toks[5].ch = '('; },
       "token 5: character set on a group"},
      {"group one past the end", [](Buffer& b) { b.toks[2].size += 1; },
       "token 2: group extends past its parent"},
      {"outer group size at the maximum", [](Buffer& b) { b.toks[2].size = UINT32_MAX; },
       "token 2: group extends past its parent"},
      {"inner group one past its parent", [](Buffer& b) { b.toks[5].size = 2; },
       "token 5: group extends past its parent"},
      {"leaf made a group past its parent",
       [](Buffer& b) {
         // `{ a ⟨new⟩ ( u8 ) }`: three tokens claimed where two follow.
         b.toks[4] = PurgifyToken{};
         // Starting from a zeroed token drops the colon's character, which a group may not carry,
         // so the size is the only thing wrong.
         b.toks[4].kind = PURGIFY_KIND_GROUP;
         // The group would end at 4 + 1 + 3 = 8, while the enclosing brace ends at 7.
         b.toks[4].size = 3;
       },
       "token 4: group extends past its parent"},
      {"last token a group claiming one more", [](Buffer& b) { b.toks[6] = b.toks[5]; },
       "token 6: group extends past its parent"},
      // `a: () u8`: well formed, does not parse.
      {"empty inner group before a sibling", [](Buffer& b) { b.toks[5].size = 0; }, nullptr},
      // Identifiers and literals.
      {"leaf with group size", [](Buffer& b) { b.toks[3].size = 1; },
       "token 3: group fields set on a leaf"},
      {"identifier flag", [](Buffer& b) { b.toks[3].flag = 1; },
       "token 3: flag or character set on an identifier or literal"},
      {"identifier with a character", [](Buffer& b) { b.toks[1].ch = ':'; },
       "token 1: flag or character set on an identifier or literal"},
      {"empty identifier", [](Buffer& b) { b.toks[3].len = 0; },
       "token 3: empty identifier or literal text"},
      // Text ranges.
      {"text past the buffer",
       [](Buffer& b) { b.toks[6].off = static_cast<std::uint32_t>(b.text.size()); },
       "token 6: text range outside the buffer"},
      {"text one byte too long",
       [](Buffer& b) {
         // Offset plus length comes to the text size plus one, the smallest overrun there is.
         b.toks[6].len = static_cast<std::uint32_t>(b.text.size()) - b.toks[6].off + 1;
       },
       "token 6: text range outside the buffer"},
      {"text offset overflowing", [](Buffer& b) { b.toks[3].off = UINT32_MAX; },
       "token 3: text range outside the buffer"},
      {"text length overflow", [](Buffer& b) { b.toks[6].len = UINT32_MAX; },
       "token 6: text range outside the buffer"},
  };
  const std::string prefix = "internal error in purgify_derive: malformed token buffer: ";
  for (const Case& c : cases) {
    // Built anew for each row, so the damage does not pile up.
    Buffer b(base);
    // The rows write to indexes up to 6 without a check of their own. If the base ever lexed to
    // fewer tokens, they would write outside the vector, so this stops first.
    ASSERT_EQ(b.toks.size(), 7u);
    c.spoil(b);
    for (std::uint32_t derive : {PURGIFY_DERIVE_PURGIFY, PURGIFY_DERIVE_PURGIFY_ON_DROP}) {
      Answer a = call_abi(derive, b);
      // Accepted means only that the buffer is well formed. The row with `a: () u8` still fails to
      // parse, and that too is answered with tokens.
      if (c.message == nullptr) {
        EXPECT_EQ(a.status, PURGIFY_STATUS_TOKENS) << c.what << ": " << a.text;
      } else {
        EXPECT_EQ(a.status, PURGIFY_STATUS_INTERNAL_ERROR) << c.what;
        // The message is the same for both derives, as it speaks of the buffer and not of what is
        // derived.
        EXPECT_EQ(a.text, prefix + c.message) << c.what;
      }
    }
  }
}

// Identifier and literal texts that the lexer never makes reach the core
// through the C ABI unchecked: they must give an answer, not a crash.
TEST(CAbi, TextsTheLexerNeverMakes) {
  const std::string_view literals[] = {"\"",
                                       "r",
                                       "r#",
                                       "r#\"",
                                       "r#\"x\"",
                                       "\"\\",
                                       "\"\\u{110000}\"",
                                       "\"\\x80\"",
                                       "b\"x",
                                       "\"x\"\xff",
                                       "\"\xff\"",
                                       "'",
                                       std::string_view("\"a\0b\"", 5)};
  for (std::string_view lit : literals) {
    Buffer b("#[purgify(bound = X)] struct S<T> { a: T }");
    // Token 6 is the stand-in `X`: make it a literal with this text.
    ASSERT_EQ(b.toks[6].kind, PURGIFY_KIND_IDENT);
    // Identifiers and literals obey the same buffer rules, so changing the kind alone leaves the
    // token well formed and the text is what gets tested.
    b.toks[6].kind = PURGIFY_KIND_LITERAL;
    // The offset must be taken before the append below: the old end of the text is where the new
    // bytes will start.
    b.toks[6].off = static_cast<std::uint32_t>(b.text.size());
    b.toks[6].len = static_cast<std::uint32_t>(lit.size());
    b.text.append(lit);
    for (std::uint32_t derive : {PURGIFY_DERIVE_PURGIFY, PURGIFY_DERIVE_PURGIFY_ON_DROP}) {
      Answer a = call_abi(derive, b);
      // An internal error here would mean that the buffer check or the answer check objected,
      // instead of the derive dealing with the text.
      EXPECT_NE(a.status, PURGIFY_STATUS_INTERNAL_ERROR) << lit << ": " << a.text;
      // Purgify cannot read it as the bound option's string; PurgifyOnDrop
      // does not read options.
      EXPECT_EQ(a.status,
                derive == PURGIFY_DERIVE_PURGIFY ? PURGIFY_STATUS_STOP : PURGIFY_STATUS_TOKENS)
          << lit << ": " << a.text;
    }
  }
  // Names with spaces, NULs or invalid UTF-8 are copied, not interpreted; the
  // answer that holds them is then refused, as the compiler would refuse it.
  struct Name {
    // The name put in place of the field's name, and the words that the refusal must end with.
    std::string_view text;
    std::string_view why;
  };
  // The names with a NUL carry explicit lengths, 3 for the name and 31 for the message that quotes
  // it. The name that is not UTF-8 is not quoted in its message.
  const Name names[] = {
      {"a b", "`a b` is not a valid identifier"},
      {std::string_view("a\0b", 3), std::string_view("`a\0b` is not a valid identifier", 31)},
      {"\xff\xfe", "text is not UTF-8"},
      {"1x", "`1x` is not a valid identifier"}};
  for (const Name& name : names) {
    Buffer b("struct S { a: u8 }");
    // Token 3 is the field name `a`, which both derives copy into their answer. As above, the
    // offset is the end of the text before it grows.
    b.toks[3].off = static_cast<std::uint32_t>(b.text.size());
    b.toks[3].len = static_cast<std::uint32_t>(name.text.size());
    b.text.append(name.text);
    for (std::uint32_t derive : {PURGIFY_DERIVE_PURGIFY, PURGIFY_DERIVE_PURGIFY_ON_DROP}) {
      Answer a = call_abi(derive, b);
      // The input passes its own check. The refusal comes from the check of the answer, hence the
      // prefix `malformed answer` and not `malformed token buffer`.
      EXPECT_EQ(a.status, PURGIFY_STATUS_INTERNAL_ERROR);
      const std::string prefix = "internal error in purgify_derive: malformed answer: token ";
      // The token number after the prefix is left out, since it depends on where in the answer the
      // name first lands.
      EXPECT_EQ(a.text.rfind(prefix, 0), 0u) << a.text;
      // The length is compared first because the subtraction is unsigned: for a text shorter than
      // why it would wrap, and compare would throw.
      EXPECT_TRUE(a.text.size() >= name.why.size() &&
                  a.text.compare(a.text.size() - name.why.size(), name.why.size(), name.why) == 0)
          << a.text;
    }
  }
}

TEST(CAbi, RefusesBadCallsAndFreesSafely) {
  Buffer b("struct S;");
  // Handed over unset: the call has to fill it and may not rely on what it held before.
  PurgifyOutput out;
  purgify_derive_expand(2, b.toks.data(), b.toks.size(), b.text.data(), b.text.size(), b.nspans,
                        &out);
  EXPECT_EQ(out.status, PURGIFY_STATUS_INTERNAL_ERROR);
  // The text comes as a pointer and a length, and it is copied into a string before the output is
  // freed.
  EXPECT_EQ(std::string(out.text, out.text_len),
            "internal error in purgify_derive: unknown derive 2");
  // Freed before out is used again, since the next call overwrites its fields and the owner of
  // this answer would be lost.
  purgify_derive_free(&out);

  purgify_derive_expand(PURGIFY_DERIVE_PURGIFY, nullptr, 3, b.text.data(), b.text.size(), b.nspans,
                        &out);
  // A null pointer is refused because the count says 3. Further down the same null with a count of
  // 0 is a valid, empty input.
  EXPECT_EQ(std::string(out.text, out.text_len),
            "internal error in purgify_derive: malformed token buffer: null buffer");
  purgify_derive_free(&out);
  // A text past 32 bits is refused before it is read.
  purgify_derive_expand(PURGIFY_DERIVE_PURGIFY, b.toks.data(), b.toks.size(), b.text.data(),
                        std::size_t{UINT32_MAX} + 1, b.nspans, &out);
  // The claimed length is 4294967296, which cut down to 32 bits would be 0 and pass for an empty
  // text. It has to be caught at full width.
  EXPECT_EQ(std::string(out.text, out.text_len),
            "internal error in purgify_derive: malformed token buffer: input too large");
  purgify_derive_free(&out);
  // Freeing leaves the output empty, with no owner, so a second call finds nothing to release.
  purgify_derive_free(&out);  // already empty
  purgify_derive_free(nullptr);
  // With no output to write to there is nowhere to put an answer, so the call must simply return.
  purgify_derive_expand(PURGIFY_DERIVE_PURGIFY, nullptr, 0, nullptr, 0, 1, nullptr);

  // An empty input does not parse: compile-error tokens.
  purgify_derive_expand(PURGIFY_DERIVE_PURGIFY, nullptr, 0, nullptr, 0, 1, &out);
  // The span count is 1 because a count of 0 is refused as an empty span table, even when there
  // are no tokens.
  EXPECT_EQ(out.status, PURGIFY_STATUS_TOKENS);
  // The error travels as tokens for the caller to emit, so an empty stream would hide it.
  EXPECT_GT(out.ntoks, 0u);
  purgify_derive_free(&out);
}

}  // namespace
}  // namespace purgify::entry
