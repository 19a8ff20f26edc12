// Cases found by fuzzing and by the limit tests, and the C ABI's promise to
// answer every failure of the core (allocation failure, any exception, a
// malformed buffer) with an internal error instead of crashing the compiler.
//
// This file replaces the global operator new for the whole test binary: a
// thread-local switch makes allocations fail on demand, so every allocation
// point of one expansion can be made to fail in turn.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "c_abi_fixture.hpp"
#include "derive_fixture.hpp"
#include "entry/c_abi.h"
#include "entry/entry.hpp"
#include "syntax/lex/lexer.hpp"
#include "syntax/tree/render.hpp"
#include "syntax/tree/token.hpp"

namespace {

// What a failing allocation throws.
enum class Failure { None, BadAlloc, Runtime, Int };

struct AllocSwitch {
  Failure kind = Failure::None;
  long countdown = -1;      // allocations left before the failing one; -1 = off
  bool persistent = false;  // keep failing after the first failure
  std::size_t cap = 0;      // when non-zero, any larger request fails
  long count = 0;           // allocations made while armed
};
thread_local AllocSwitch g_alloc;

// A std::exception that needs no allocation of its own.
struct Injected : std::exception {
  const char* what() const noexcept override { return "injected failure"; }
};

[[noreturn]] void fail_allocation() {
  Failure kind = g_alloc.kind;
  if (!g_alloc.persistent) g_alloc = AllocSwitch{};
  switch (kind) {
    case Failure::Runtime: throw Injected();
    case Failure::Int: throw 42;
    default: throw std::bad_alloc();
  }
}

void* allocate(std::size_t n) {
  if (g_alloc.kind != Failure::None) {
    ++g_alloc.count;
    if (g_alloc.cap != 0 && n > g_alloc.cap) fail_allocation();
    if (g_alloc.countdown == 0) fail_allocation();
    if (g_alloc.countdown > 0) --g_alloc.countdown;
  }
  if (void* p = std::malloc(n == 0 ? 1 : n)) return p;
  throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t n) { return allocate(n); }
void* operator new[](std::size_t n) { return allocate(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace purgify {
namespace {

using syntax::TokenStream;

constexpr std::string_view kInternal = "internal error in purgify_derive: ";

using testing::Buffer;

struct Answer {
  int status = -1;
  std::string text;  // message, or the rendered tokens
  bool owned = false;
};

// Calls the C ABI with the allocation switch as given, then disarms it.
Answer call(std::uint32_t derive, const Buffer& b, AllocSwitch sw = {},
            std::size_t ntoks_override = 0) {
  PurgifyOutput out;
  g_alloc = sw;
  purgify_derive_expand(derive, b.toks.data(), ntoks_override ? ntoks_override : b.toks.size(),
                        b.text.data(), b.text.size(), b.nspans, &out);
  g_alloc = AllocSwitch{};
  Answer a;
  a.status = out.status;
  a.owned = out.owner != nullptr;
  if (out.status == PURGIFY_STATUS_TOKENS) {
    TokenStream ts;
    ts.toks.resize(out.ntoks);
    if (out.ntoks != 0) std::memcpy(ts.toks.data(), out.toks, out.ntoks * sizeof(PurgifyToken));
    ts.text.assign(out.text, out.text_len);
    a.text = syntax::render(ts);
  } else {
    a.text.assign(out.text, out.text_len);
  }
  purgify_derive_free(&out);
  return a;
}

// How many allocations one call makes.
long allocations(std::uint32_t derive, const Buffer& b) {
  g_alloc = AllocSwitch{};
  g_alloc.kind = Failure::BadAlloc;  // armed, but never failing
  PurgifyOutput out;
  purgify_derive_expand(derive, b.toks.data(), b.toks.size(), b.text.data(), b.text.size(),
                        b.nspans, &out);
  long n = g_alloc.count;
  g_alloc = AllocSwitch{};
  purgify_derive_free(&out);
  return n;
}

// Inputs that reach every stage: generics and a where clause, options,
// bounds, skip markers, a stop, and a parse failure.
const char* const kInputs[] = {
    "#[purgify(drop, bound = \"T: Copy, 'a: 'b,\")] pub struct Key<'a, 'b, T: Clone = u8, const "
    "N: usize = 4> where T: Default { bytes: [u8; N], #[purgify(skip)] n: &'a T, t: (T, &'b u8) }",
    "enum E<T> { A(u8, #[purgify(skip)] u16), B { x: T }, #[purgify(skip)] C, D = 1 << 2 }",
    "union U { a: u8, b: [u16; 4] }",
    "struct S { #[purgify(skip skip)] a: u8 }",
    "struct S; stray",
};

TEST(Regression, EveryAllocationFailureIsAnInternalError) {
  struct Mode {
    const char* what;
    Failure kind;
    bool persistent;
    std::string message;  // expected text after the prefix
  };
  const Mode modes[] = {
      {"bad_alloc", Failure::BadAlloc, false, "out of memory"},
      {"bad_alloc, memory stays exhausted", Failure::BadAlloc, true, "out of memory"},
      {"std::exception", Failure::Runtime, false, "injected failure"},
      {"an exception of no std type", Failure::Int, false, "unexpected exception"},
      // The message cannot be allocated either: the static text serves.
      {"std::exception, then nothing allocates", Failure::Runtime, true, "out of memory"},
  };
  for (const char* input : kInputs) {
    Buffer b(input);
    for (std::uint32_t derive : {PURGIFY_DERIVE_PURGIFY, PURGIFY_DERIVE_PURGIFY_ON_DROP}) {
      Answer normal = call(derive, b);
      ASSERT_NE(normal.status, PURGIFY_STATUS_INTERNAL_ERROR) << input << ": " << normal.text;
      long n = allocations(derive, b);
      ASSERT_GT(n, 0);
      for (const Mode& m : modes) {
        for (long k = 0; k <= n; ++k) {
          AllocSwitch sw;
          sw.kind = m.kind;
          sw.countdown = k;
          sw.persistent = m.persistent;
          Answer a = call(derive, b, sw);
          if (k == n) {
            // Past the last allocation nothing fails.
            EXPECT_EQ(a.status, normal.status) << input << " / " << m.what;
            EXPECT_EQ(a.text, normal.text) << input << " / " << m.what;
            continue;
          }
          ASSERT_EQ(a.status, PURGIFY_STATUS_INTERNAL_ERROR)
              << input << " / " << m.what << " / allocation " << k << ": " << a.text;
          EXPECT_EQ(a.text, std::string(kInternal) + m.message)
              << input << " / " << m.what << " / allocation " << k;
          // Only the static fallback message is unowned.
          EXPECT_EQ(a.owned, !m.persistent) << m.what << " / allocation " << k;
        }
      }
    }
  }
}

TEST(Regression, HugeSizeFieldIsOutOfMemoryNotARead) {
  // A token count near the 32-bit limit: room for it cannot be had, and the
  // buffer (one token long) must not be read past its end.
  Buffer b("struct S;");
  AllocSwitch sw;
  sw.kind = Failure::BadAlloc;
  sw.cap = std::size_t{1} << 30;
  Answer a = call(PURGIFY_DERIVE_PURGIFY, b, sw, UINT32_MAX);
  EXPECT_EQ(a.status, PURGIFY_STATUS_INTERNAL_ERROR);
  EXPECT_EQ(a.text, std::string(kInternal) + "out of memory");
  // Past 32 bits the sizes are refused before anything is allocated.
  a = call(PURGIFY_DERIVE_PURGIFY, b, sw, std::size_t{UINT32_MAX} + 1);
  EXPECT_EQ(a.text, std::string(kInternal) + "malformed token buffer: input too large");
  PurgifyOutput out;
  purgify_derive_expand(PURGIFY_DERIVE_PURGIFY, b.toks.data(), b.toks.size(), b.text.data(),
                        std::size_t{UINT32_MAX} + 1, b.nspans, &out);
  EXPECT_EQ(std::string(out.text, out.text_len),
            std::string(kInternal) + "malformed token buffer: input too large");
  purgify_derive_free(&out);
}

// Malformed buffers beyond the per-field checks: group sizes at the edges,
// offsets that overflow, marks and groups with stray fields.
TEST(Regression, MalformedBuffersAreRefused) {
  // struct(0) S(1) {(2) a(3) :(4) ((5) u8(6) )  }
  const std::string base = "struct S { a: (u8) }";
  struct Case {
    const char* what;
    std::function<void(Buffer&)> spoil;
    const char* message;  // nullptr: accepted
  };
  const Case cases[] = {
      {"outer group size at the maximum", [](Buffer& b) { b.toks[2].size = UINT32_MAX; },
       "token 2: group extends past its parent"},
      {"inner group one past its parent", [](Buffer& b) { b.toks[5].size = 2; },
       "token 5: group extends past its parent"},
      {"last token a group claiming one more", [](Buffer& b) { b.toks[6] = b.toks[5]; },
       "token 6: group extends past its parent"},
      // `a: () u8`: well formed, does not parse.
      {"empty inner group before a sibling", [](Buffer& b) { b.toks[5].size = 0; }, nullptr},
      {"text offset overflowing", [](Buffer& b) { b.toks[3].off = UINT32_MAX; },
       "token 3: text range outside the buffer"},
      {"text one byte too long",
       [](Buffer& b) {
         b.toks[6].len = static_cast<std::uint32_t>(b.text.size()) - b.toks[6].off + 1;
       },
       "token 6: text range outside the buffer"},
      {"literal with a character", [](Buffer& b) { b.toks[1].ch = ':'; },
       "token 1: flag or character set on an identifier or literal"},
      {"group with text", [](Buffer& b) { b.toks[5].len = 1; }, "token 5: text set on a group"},
      {"group with a character", [](Buffer& b) { b.toks[5].ch = '('; },
       "token 5: character set on a group"},
      {"open span out of range", [](Buffer& b) { b.toks[5].open = b.nspans; },
       "token 5: span id out of range"},
      {"mark NUL", [](Buffer& b) { b.toks[4].ch = '\0'; }, "token 4: not a punctuation character"},
      {"mark outside ASCII", [](Buffer& b) { b.toks[4].ch = static_cast<char>(0xBA); },
       "token 4: not a punctuation character"},
      {"mark with group fields", [](Buffer& b) { b.toks[4].close = 1; },
       "token 4: group fields set on a leaf"},
      {"kind past the last", [](Buffer& b) { b.toks[6].kind = 4; }, "token 6: unknown token kind"},
      {"last span id of the table", [](Buffer& b) { b.toks[6].span = b.nspans - 1; }, nullptr},
  };
  for (const Case& c : cases) {
    Buffer b(base);
    ASSERT_EQ(b.toks.size(), 7u);
    c.spoil(b);
    for (std::uint32_t derive : {PURGIFY_DERIVE_PURGIFY, PURGIFY_DERIVE_PURGIFY_ON_DROP}) {
      Answer a = call(derive, b);
      if (c.message == nullptr) {
        EXPECT_EQ(a.status, PURGIFY_STATUS_TOKENS) << c.what << ": " << a.text;
      } else {
        EXPECT_EQ(a.status, PURGIFY_STATUS_INTERNAL_ERROR) << c.what;
        EXPECT_EQ(a.text, std::string(kInternal) + "malformed token buffer: " + c.message)
            << c.what;
      }
    }
  }
}

// Identifier and literal texts that the lexer never makes reach the core
// through the C ABI unchecked: they must give an answer, not a crash.
TEST(Regression, TextsTheLexerNeverMakes) {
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
    ASSERT_TRUE(b.toks[6].kind == static_cast<std::uint8_t>(syntax::TokenKind::Ident));
    b.toks[6].kind = static_cast<std::uint8_t>(syntax::TokenKind::Literal);
    b.toks[6].off = static_cast<std::uint32_t>(b.text.size());
    b.toks[6].len = static_cast<std::uint32_t>(lit.size());
    b.text.append(lit);
    for (std::uint32_t derive : {PURGIFY_DERIVE_PURGIFY, PURGIFY_DERIVE_PURGIFY_ON_DROP}) {
      Answer a = call(derive, b);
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
    std::string_view text;
    std::string_view why;
  };
  const Name names[] = {
      {"a b", "`a b` is not a valid identifier"},
      {std::string_view("a\0b", 3), std::string_view("`a\0b` is not a valid identifier", 31)},
      {"\xff\xfe", "text is not UTF-8"},
      {"1x", "`1x` is not a valid identifier"}};
  for (const Name& name : names) {
    Buffer b("struct S { a: u8 }");
    b.toks[3].off = static_cast<std::uint32_t>(b.text.size());
    b.toks[3].len = static_cast<std::uint32_t>(name.text.size());
    b.text.append(name.text);
    for (std::uint32_t derive : {PURGIFY_DERIVE_PURGIFY, PURGIFY_DERIVE_PURGIFY_ON_DROP}) {
      Answer a = call(derive, b);
      EXPECT_EQ(a.status, PURGIFY_STATUS_INTERNAL_ERROR);
      const std::string prefix = std::string(kInternal) + "malformed answer: token ";
      EXPECT_EQ(a.text.rfind(prefix, 0), 0u) << a.text;
      EXPECT_TRUE(a.text.size() >= name.why.size() &&
                  a.text.compare(a.text.size() - name.why.size(), name.why.size(), name.why) == 0)
          << a.text;
    }
  }
}

// Building a long stream from many small appends reallocated on every call
// (an exact reserve per append), which made long outputs quadratic.
TEST(Regression, SmallAppendsGrowTheStreamGeometrically) {
  TokenStream one;
  one.ident("x");
  TokenStream out;
  std::size_t reallocations = 0;
  const syntax::Token* data = nullptr;
  for (int i = 0; i < 100000; ++i) {
    out.append(one);
    if (out.toks.data() != data) {
      ++reallocations;
      data = out.toks.data();
    }
  }
  EXPECT_LT(reallocations, 64u);
  EXPECT_EQ(out.size(), 100000u);
}

// Bound inference looks parameters up by name: the first declared one of a
// name wins, each is listed once, in order of first use.
TEST(Regression, InferredBoundsByNameKeepFirstDeclarationAndOrder) {
  testing::Lexed lexed("struct S<A, B, A> { x: B, y: A, z: (A, B), w: C }");
  entry::EntryResult r = entry::derive_purgify(lexed.tokens);
  ASSERT_EQ(r.kind, entry::EntryResult::Kind::Tokens) << r.message;
  std::string text = syntax::render(r.tokens, &lexed.map);
  EXPECT_NE(text.find("where@- B@1:13 :@- Purgify@- ,@- A@1:10 :@- Purgify@- {"), std::string::npos)
      << text;
}

// A const argument is one token tree: tokens after it are an error, not
// part of it, so copied bounds never hold a brace group in the impl header's
// own level, where it would read as the impl's body.
TEST(Regression, ConstArgumentsEndAfterTheirBlock) {
  testing::Lexed lexed("struct S<T: Tr<{ 1 } truct S {} #[a] pub>>(T);");
  for (auto run : {entry::derive_purgify, entry::derive_purgify_on_drop}) {
    entry::EntryResult r = run(lexed.tokens);
    ASSERT_EQ(r.kind, entry::EntryResult::Kind::Tokens);
    EXPECT_TRUE(r.tokens.is_ident(5_tok, "compile_error")) << syntax::render(r.tokens);
  }
}

}  // namespace
}  // namespace purgify
