// The C ABI's promise to answer every failure of the core (allocation
// failure, any exception) with an internal error instead of crashing the
// compiler: every allocation point of one expansion is made to fail in turn.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "alloc_switch.hpp"
#include "c_abi_fixture.hpp"
#include "entry/c_abi.h"
#include "syntax/tree/token.hpp"
#include "tools/render.hpp"

namespace purgify {
namespace {

using testing::AllocSwitch;
using testing::Buffer;
using testing::Failure;
using testing::g_alloc;

constexpr std::string_view kInternal = "internal error in purgify_derive: ";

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
    syntax::TokenStream ts;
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
const char kGenericKey[] =
    "#[purgify(drop, bound = \"T: Copy, 'a: 'b,\")] pub struct Key<'a, 'b, T: Clone = u8, const "
    "N: usize = 4> where T: Default { bytes: [u8; N], #[purgify(skip)] n: &'a T, t: (T, &'b u8) }";
const char* const kInputs[] = {
    kGenericKey,
    "enum E<T> { A(u8, #[purgify(skip)] u16), B { x: T }, #[purgify(skip)] C, D = 1 << 2 }",
    "union U { a: u8, b: [u16; 4] }",
    "struct S { #[purgify(skip skip)] a: u8 }",
    "struct S; stray",
};

TEST(AllocFailure, EveryAllocationFailureIsAnInternalError) {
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

TEST(AllocFailure, HugeTokenCountIsOutOfMemoryNotARead) {
  // A token count near the 32-bit limit: room for it cannot be had, and the
  // buffer (one token long) must not be read past its end.
  Buffer b("struct S;");
  AllocSwitch sw;
  sw.kind = Failure::BadAlloc;
  sw.cap = std::size_t{1} << 30;
  Answer a = call(PURGIFY_DERIVE_PURGIFY, b, sw, UINT32_MAX);
  EXPECT_EQ(a.status, PURGIFY_STATUS_INTERNAL_ERROR);
  EXPECT_EQ(a.text, std::string(kInternal) + "out of memory");
  // Past 32 bits the count is refused before anything is allocated.
  a = call(PURGIFY_DERIVE_PURGIFY, b, sw, std::size_t{UINT32_MAX} + 1);
  EXPECT_EQ(a.text, std::string(kInternal) + "malformed token buffer: input too large");
}

}  // namespace
}  // namespace purgify
