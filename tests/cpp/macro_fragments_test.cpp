// Type definitions made by `macro_rules!`: every fragment the macro
// substitutes arrives in an invisible group (`$( ... )` in these sources),
// in any position where the compiler takes that fragment. The derives read
// through the groups, answer exactly what they answer for the same tokens
// without them, and keep the groups of the parts they copy.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "c_abi_fixture.hpp"
#include "entry/entry.hpp"
#include "invisible_groups.hpp"
#include "stop_messages.hpp"
#include "syntax/parse/parser.hpp"
#include "tools/render.hpp"

namespace purgify::entry {
namespace {

using syntax::Delimiter;
using syntax::TokenStream;
using testing::AbiAnswer;
using testing::Buffer;
using testing::call_abi;
using testing::flattened;
using testing::Fragments;
using testing::invisible_groups;

struct Case {
  const char* source;
  // Invisible groups in the output of Purgify and of PurgifyOnDrop.
  int purgify_groups;
  int on_drop_groups;
  // False where the group makes the tokens mean more than they do without
  // it (an expression where a literal or block is due, a type as the
  // qualified self of a path): only the output's groups are compared then.
  bool plain = true;
};

// The fragment kinds by position; `$(a)` stands for a fragment holding `a`.
constexpr Case kCases[] = {
    // The type's name and its visibility ($i:ident, $v:vis).
    {"struct $(K) { a: u8 }", 0, 0},
    {"$(pub) struct K { a: u8 }", 0, 0},
    {"$(pub(crate)) struct K { a: u8 }", 0, 0},
    {"$() struct K(u8);", 0, 0},
    {"enum $(E) { A }", 0, 0},
    {"union $(U) { a: u8 }", 0, 0},
    // Lifetime parameters, their bounds, `for<...>` ($l:lifetime).
    {"struct K<$('a)> { c: &$('a) mut [u8] }", 2, 4},
    {"struct K<'b, $('a): 'b> { c: &'a u8, d: &'b u8 }", 2, 4},
    {"struct K<'b, 'a: $('b)> { c: &'a u8, d: &'b u8 }", 1, 2},
    {"struct K<'a, 'b: $('a) + $('static)> { c: &'a u8, d: &'b u8 }", 2, 4},
    {"struct K<F: for<$('a)> Fn(&$('a) u8)> { f: F }", 2, 4},
    // Where clauses: lifetime and type predicates, `for<...>`.
    {"struct K<'a, 'b> where $('a): 'b { c: &'a u8, d: &'b u8 }", 1, 2},
    {"struct K<'a, 'b> where 'a: $('b) { c: &'a u8, d: &'b u8 }", 1, 2},
    {"struct K<F> where for<$('a)> F: Fn(&$('a) u8) { f: F }", 2, 4},
    {"struct K<T> where $(T): $(Clone), $(Vec<T>): Default { t: T }", 3, 6},
    // Type parameters: name, bounds, `?Sized`, defaults ($i, $p:path, $t:ty).
    {"struct K<$(T)> { t: T }", 0, 0},
    {"struct K<T: $(Clone)> { t: T }", 1, 2},
    {"struct K<T: $(Clone) + $(core::fmt::Debug)> { t: T }", 2, 4},
    {"struct K<T: ?$(Sized)> { t: Box<T> }", 1, 2},
    {"struct K<T: $(?Sized)> { t: Box<T> }", 1, 2},
    {"struct K<T = $(u8)> { t: T }", 0, 0},
    {"struct K<T: Clone = $(Vec<u8>)> { t: T }", 0, 0},
    // Const parameters: type and default ($t, $e:expr, $lit:literal, $b:block).
    {"struct K<const N: $(usize)> { a: [u8; N] }", 1, 2},
    {"struct K<const N: usize = $(3)> { a: [u8; N] }", 0, 0},
    {"struct K<const N: usize = $(1 + 2)> { a: [u8; N] }", 0, 0, false},
    {"struct K<const N: usize = $({ 2 * 2 })> { a: [u8; N] }", 0, 0},
    {"struct K<const N: usize = $(M)> { a: [u8; N] }", 0, 0},
    // Fields: names, types, visibility; bound inference through the group.
    {"struct K { $(a): u8, $(b): $(u16) }", 0, 0},
    {"struct K<T> { a: $(T), b: $($(T)) }", 0, 0},
    {"struct K<T> { a: Vec<$(T)>, b: $(Vec)<T>, c: $(Option)::<T> }", 0, 0},
    {"struct K<T: Tr> { a: $(T)::Out, b: $(<T as Tr>::Out), c: $(<T as Tr>::Out)::More }", 0, 0},
    {"struct K<T> { a: $([T])::Out, b: $(&'static T)::Out<u8>::More }", 0, 0, false},
    {"struct K<'a, T> { a: &$('a) $(T), b: [$(T); $(4)], c: ($(T), $(u8)) }", 0, 0},
    {"struct K { a: [u8; $(N * 2)], b: [u8; $(N) * 2], c: Foo<$(3)>, d: Foo<$({ N })> }", 0, 0},
    {"struct K { a: Box<dyn Iterator<$(Item) = u8>>, b: Box<dyn Tr<$(Assoc): Copy>> }", 0, 0},
    {"struct K { a: fn($(x): u8), b: fn($(mut y): u8), c: fn($(_): u8) -> $(u8) }", 0, 0},
    {"struct K { a: fn($((x, y)): u8), b: fn(#[a] $(&z): u8, $([w]): u16) }", 0, 0, false},
    {"struct K { $(pub) a: u8, $(pub(crate)) b: u8, $() c: u8 }", 0, 0},
    {"struct K($(pub) u8, $() $(u16));", 0, 0},
    {"struct K { a: $(m!()), b: $(std::string::String) }", 0, 0},
    {"struct K<T: $(Fn)(u8) + $(Into)<u8> + $(core)::fmt::Debug> { a: $(m)!(x), b: $(a::m)![] }", 3,
     6},
    {"struct K { a: Box<$(Tr) + Send>, b: Box<$(a::Tr<u8>) + $('static)>, c: &$(Tr) }", 0, 0},
    // Variants and discriminants ($i, $e, $lit).
    {"enum E { $(A)(u8), $(B) { x: u8 }, $(C) }", 0, 0},
    {"enum E { A = $(1), B = $(1 + 1), C = $(-3), D = $(N) }", 0, 0},
    // Attributes: `#[$m]`, `#[$p(..)]`, items of `#[purgify(..)]`, values.
    {"struct K { #[$(purgify(skip))] a: u8, b: u8 }", 0, 0},
    {"struct K { #[$(purgify)(skip)] a: u8, b: u8 }", 0, 0},
    {"struct K { #[purgify($(skip))] a: u8, b: u8 }", 0, 0},
    {"enum E { #[purgify($(skip))] A(u8), B(u8) }", 0, 0},
    {"#[purgify($(bound = \"T: Copy\"))] struct K<T> { t: T }", 0, 0},
    {"#[purgify($(drop))] struct K { a: u8 }", 0, 0},
    {"#[doc = $(\"x\")] #[$(derive(Clone))] struct K { #[doc = $(concat!(\"a\"))] a: u8 }", 0, 0},
    {"#[purgify($(bound = \"T: Purgify\"))] #[doc = $(\"made\")] struct K<T: Purgify> { "
     "#[$(purgify(skip))] a: P, #[$(purgify)(skip)] b: P, #[purgify($(skip))] c: P, "
     "#[doc = $(\"made\")] e: Vec<T> }",
     0, 0},
    // A whole item from `$i:item`, and the parts of a definition.
    {"$(#[purgify(skip)] struct K { a: u8 })", 0, 0},
    {"$(#[doc = \"k\"]) $(struct) K $({ a: u8 })", 0, 0},
    // Fragments that forward fragments: groups inside groups.
    {"struct $($(K))<$($('a)), $($(T)): $($(Clone))> { c: &$($('a)) $($(T)) }", 6, 12},
    // Misuse stops as without the groups.
    {"struct K { #[purgify($(skip), skip)] a: u8 }", 0, 0},
    {"#[purgify($(skip))] struct K { a: u8 }", 0, 0},
    {"struct K { #[purgify($(other))] a: u8 }", 0, 0},
};

std::string show(const TokenStream& ts, const testing::Fragments& f) {
  return syntax::render(ts, &f.map());
}

// True when the output's invisible group is one of the input's, spans and all.
bool copied_from(const syntax::Token& g, const TokenStream& input) {
  for (const syntax::Token& t : input.toks) {
    if (t.is_group(Delimiter::None) && t.open == g.open && t.close == g.close && t.span == g.span) {
      return true;
    }
  }
  return false;
}

TEST(MacroFragments, ReadThroughInEveryPosition) {
  for (const Case& c : kCases) {
    Fragments f(c.source);
    TokenStream plain = flattened(f.tokens);
    syntax::DeriveInput parsed;
    syntax::Error err;
    ASSERT_TRUE(syntax::parse_derive_input(f.tokens, parsed, err))
        << c.source << ": " << err.message;
    Buffer buffer(f.tokens, f.map().count());
    for (Derive d : {Derive::Purgify, Derive::PurgifyOnDrop}) {
      const char* name = d == Derive::Purgify ? "Purgify" : "PurgifyOnDrop";
      EntryResult expected = run_derive(d, c.plain ? plain : f.tokens);
      AbiAnswer a = call_abi(static_cast<std::uint32_t>(d), buffer);
      if (expected.kind == EntryResult::Kind::Stop) {
        EXPECT_EQ(a.status, PURGIFY_STATUS_STOP) << name << " " << c.source;
        EXPECT_EQ(a.text, expected.message) << name << " " << c.source;
        continue;
      }
      ASSERT_EQ(a.status, PURGIFY_STATUS_TOKENS) << name << " " << c.source << ": " << a.text;
      EXPECT_EQ(show(flattened(a.tokens), f), show(flattened(expected.tokens), f))
          << name << " " << c.source;
      int groups = d == Derive::Purgify ? c.purgify_groups : c.on_drop_groups;
      EXPECT_EQ(invisible_groups(a.tokens), groups) << name << " " << c.source;
      for (const syntax::Token& t : a.tokens.toks) {
        if (t.is_group(Delimiter::None)) {
          EXPECT_TRUE(copied_from(t, f.tokens)) << name << " " << c.source;
        }
      }
    }
  }
}

// An empty invisible group (an empty `$v:vis`, or one a fuzzer makes) in
// any position: the derives answer, and never read past it or stop on it.
TEST(MacroFragments, EmptyGroupsAnywhere) {
  const char* sources[] = {
      "struct K { a: [u8; N $()] }",
      "enum E { A = 1 $(), B = $() }",
      "struct K { a: u8 = 1 $() }",
      "struct K<T $()>(T);",
      "struct K<T: Clone $()> { a: T $() }",
      "struct K where T: $() { a: u8 }",
      "struct K { a: u8, $() }",
      "struct K $();",
      "#[doc $()] struct K;",
      "#[purgify(skip $())] struct K;",
      "struct K { a: fn($()) -> $() }",
      "$() $($()) struct $($() K $()) { $() }",
  };
  for (const char* src : sources) {
    Fragments f(src);
    Buffer buffer(f.tokens, f.map().count());
    for (std::uint32_t d : {PURGIFY_DERIVE_PURGIFY, PURGIFY_DERIVE_PURGIFY_ON_DROP}) {
      AbiAnswer a = call_abi(d, buffer);
      EXPECT_TRUE(a.status == PURGIFY_STATUS_TOKENS || a.status == PURGIFY_STATUS_STOP)
          << src << ": " << a.text;
    }
  }
}

// A `$lit:literal` fragment in `bound = ...` is an expression in a group,
// not a string literal: the option's form is wrong, as for `bound = ("..")`.
TEST(MacroFragments, BoundValueInAGroupIsNoStringLiteral) {
  for (const char* src : {"#[purgify(bound = $(\"T: Copy\"))] struct K<T> { t: T }",
                          "#[purgify(bound = $($(\"\")))] struct K;"}) {
    Fragments f(src);
    EntryResult r = run_derive(Derive::Purgify, f.tokens);
    ASSERT_EQ(r.kind, EntryResult::Kind::Stop) << src;
    EXPECT_EQ(r.message, kBoundForm) << src;
    EXPECT_EQ(run_derive(Derive::PurgifyOnDrop, f.tokens).kind, EntryResult::Kind::Tokens) << src;
  }
}

}  // namespace
}  // namespace purgify::entry
