// The verbatim fallback: in an array length, a discriminant, a field's
// default value and a const argument or default, a form the parser does not
// know is kept as an Expr::Verbatim of the position's tokens; everything
// else about the input parses and expands as before.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "attrs/bound_accumulator.hpp"
#include "derive_fixture.hpp"
#include "entry/entry.hpp"
#include "parse_helpers.hpp"
#include "syntax/tree/dump.hpp"
#include "tools/render.hpp"

namespace purgify::syntax {
namespace {

using testing::find_node;
using testing::parse_input;

struct Case {
  const char* input;
  const char* verbatim;  // the tokens the fallback keeps
};

// Forms of syntax this grammar does not know (postfix `loop`, `do bikeshed`,
// made-up operators).
constexpr Case kCases[] = {
    {"struct S { a: [u8; x.loop { _ => 1 }] }", "x . loop { _ => 1 }"},
    {"struct S { a: [u8; { do bikeshed 1 }] }", "{ do bikeshed 1 }"},
    {"struct S { a: [u8; 1 @@ 2], b: u16 }", "1 @@ 2"},
    {"struct S where [u8; x.loop {}]: Sized { a: u8 }", "x . loop {}"},
    {"enum E { A = do bikeshed 1, B(u8) }", "do bikeshed 1"},
    {"enum E { A = 1 <> 2 }", "1 <> 2"},
    {"struct S { a: u8 = x.loop {}, b: u16 }", "x . loop {}"},
    {"struct S(u8 = do bikeshed 1, u16);", "do bikeshed 1"},
    {"struct S(A<{ do bikeshed 1 }, u8>);", "{ do bikeshed 1 }"},
    {"struct S(A<N = { do bikeshed 1 }>);", "{ do bikeshed 1 }"},
    {"struct S(A<const { x.loop {} }>);", "const { x . loop {} }"},
    {"struct S<const N: usize = { do bikeshed 1 }>;", "{ do bikeshed 1 }"},
    {"struct S<T: Tr<{ x.loop {} }>>(T);", "{ x . loop {} }"},
};

TEST(Verbatim, UnknownFormsKeepTheirTokens) {
  for (const Case& c : kCases) {
    auto parsed = parse_input(c.input);
    ASSERT_TRUE(parsed->ok) << c.input << ": " << parsed->error_text();
    const Node* v = find_node(parsed->root(), NodeKind::ExprVerbatim);
    ASSERT_NE(v, nullptr) << c.input;
    EXPECT_EQ(parsed->text(v), c.verbatim) << c.input;
    testing::expect_nested_ranges(parsed->tree(), parsed->root());
    // The parts around it parse as they would without it.
    EXPECT_EQ(parsed->text(parsed->root(), true), render(parsed->stream(), &parsed->map));
    testing::Lexed lexed(c.input);
    for (auto run : {entry::derive_purgify, entry::derive_purgify_on_drop}) {
      entry::EntryResult r = run(lexed.tokens);
      ASSERT_EQ(r.kind, entry::EntryResult::Kind::Tokens) << c.input;
      EXPECT_FALSE(r.tokens.is_ident(5_tok, "compile_error")) << c.input;
    }
  }
}

// Every open position with a form this grammar does not know, where the
// position's end is found past `,`s of turbofish lists, closure bars and
// generic argument lists; `copied` when the expansions copy the tokens.
struct OpenCase {
  const char* input;
  const char* verbatim;
  NodeKind kind;
  bool copied;
};

const OpenCase kOpenCases[] = {
    // Discriminants and default values end at the `,` after them.
    {"enum E { A = do bikeshed f::<u8, u16>(x), B(u8) }", "do bikeshed f ::< u8 , u16 > ( x )",
     NodeKind::ExprVerbatim, false},
    {"enum E { A = do bikeshed <T as Tr<u8, u16>>::X, B(u8) }",
     "do bikeshed < T as Tr < u8 , u16 >>:: X", NodeKind::ExprVerbatim, false},
    {"enum E { A = do bikeshed x as Foo<u8, u16>, B(u8) }", "do bikeshed x as Foo < u8 , u16 >",
     NodeKind::ExprVerbatim, false},
    {"enum E { A = do bikeshed x < a, B(u8) }", "do bikeshed x < a", NodeKind::ExprVerbatim, false},
    {"enum E { A = do bikeshed x as &'a Foo<u8, u16>, B(u8) }",
     "do bikeshed x as & 'a Foo < u8 , u16 >", NodeKind::ExprVerbatim, false},
    {"enum E { A = do bikeshed |a| -> Foo<u8, u16> { a }, B(u8) }",
     "do bikeshed | a | -> Foo < u8 , u16 > { a }", NodeKind::ExprVerbatim, false},
    {"struct S { a: u8 = |a, b| do bikeshed a, b: u16 }", "| a , b | do bikeshed a",
     NodeKind::ExprVerbatim, false},
    {"struct S { a: u8 = move |a, b: Vec<u8>| a || do bikeshed b, b: u16 }",
     "move | a , b : Vec < u8 >| a || do bikeshed b", NodeKind::ExprVerbatim, false},
    {"struct S(u8 = || do bikeshed 1, u16);", "|| do bikeshed 1", NodeKind::ExprVerbatim, false},
    // An attribute's value runs to the end of its brackets.
    {"#[a = x.loop { _ => 1 }] struct S(u8);", "x . loop { _ => 1 }", NodeKind::ExprVerbatim,
     false},
    {"struct S { #[doc = do bikeshed 1, 2] a: u8 }", "do bikeshed 1 , 2", NodeKind::ExprVerbatim,
     false},
    // Types: a field's, a generic argument, a parameter's default, a const
    // parameter's type, a predicate's bounded type.
    {"struct S { a: &frob mut u8, b: u16 }", "& frob mut u8", NodeKind::TypeVerbatim, false},
    {"struct S { a: &frob mut u8 = 1, b: u16 }", "& frob mut u8", NodeKind::TypeVerbatim, false},
    {"struct S(Box<dyn* Tr>, u8);", "dyn * Tr", NodeKind::TypeVerbatim, false},
    {"struct S(A<u8, dyn* Tr, Item = u8>);", "dyn * Tr", NodeKind::TypeVerbatim, false},
    {"struct S<T = &frob mut Vec<u8>, U = u8>(T, U);", "& frob mut Vec < u8 >",
     NodeKind::TypeVerbatim, false},
    {"struct S<const N: &frob mut u8 = 1>;", "& frob mut u8", NodeKind::TypeVerbatim, true},
    {"struct S<T>(T) where &frob mut T: Tr;", "& frob mut T", NodeKind::TypeVerbatim, true},
    {"enum E<T> where dyn* Tr<T>: Sized, T: Copy { A(T) }", "dyn * Tr < T >",
     NodeKind::TypeVerbatim, true},
    // Types inside tuples, arrays, fn pointer and `Fn` parameters.
    {"struct S((u8, &frob mut u8));", "& frob mut u8", NodeKind::TypeVerbatim, false},
    {"struct S(fn(&frob mut u8, u16) -> u8);", "& frob mut u8", NodeKind::TypeVerbatim, false},
    {"struct S([&frob mut u8; 2]);", "& frob mut u8", NodeKind::TypeVerbatim, false},
    {"struct S<T: Fn(&frob mut u8) -> u8>(T);", "& frob mut u8", NodeKind::TypeVerbatim, true},
    // A qualified path's self type, up to `as` or `>`; a type bound to an
    // associated item, up to `,` or `>`.
    {"struct S(<&frob mut u8 as Tr<u8, u16>>::X, u8);", "& frob mut u8", NodeKind::TypeVerbatim,
     false},
    {"struct S { a: <safe fn() -> Vec<u8>>::X }", "safe fn () -> Vec < u8 >",
     NodeKind::TypeVerbatim, false},
    {"struct S(dyn Tr<X = &frob mut Vec<u8>, Y = u8>);", "& frob mut Vec < u8 >",
     NodeKind::TypeVerbatim, false},
    {"struct S<T: Tr<X = safe fn()>>(T);", "safe fn ()", NodeKind::TypeVerbatim, true},
    // A mark joint to the one before ends the position where the two make
    // no operator (`!>`, `!,`); a macro call's braces are part of it.
    {"struct S<T = safe fn() -> !>(T);", "safe fn () -> !", NodeKind::TypeVerbatim, false},
    {"struct S<T>(T) where T: Tr<safe fn() -> !>;", "safe fn () -> !", NodeKind::TypeVerbatim,
     true},
    {"struct S { a: safe fn() -> m! { a, b }, b: u8 }", "safe fn () -> m ! { a , b }",
     NodeKind::TypeVerbatim, false},
    {"struct S<T>(T) where T == safe fn() -> !, T: Copy;", "safe fn () -> !",
     NodeKind::TypeVerbatim, true},
    {"struct S<T>(T) where <safe extern \"C\" fn(T) as Tr>::X: Copy;", "safe extern \"C\" fn ( T )",
     NodeKind::TypeVerbatim, true},
    // Bounds of a parameter or a predicate, up to `,`, `>`, `=`, `{` or `;`.
    {"struct S<T: Tr + ~frob Tr2<u8, u16>, U>(T, U);", "Tr + ~ frob Tr2 < u8 , u16 >",
     NodeKind::BoundVerbatim, true},
    {"struct S<T: ~frob Tr = u8>(T);", "~ frob Tr", NodeKind::BoundVerbatim, true},
    {"struct S<T: ~frob Tr +, U>(T, U);", "~ frob Tr +", NodeKind::BoundVerbatim, true},
    {"struct S<T>(T) where T: ~frob Tr<u8>;", "~ frob Tr < u8 >", NodeKind::BoundVerbatim, true},
    {"struct S<T> where T: ~frob Tr, T: Copy { a: T }", "~ frob Tr", NodeKind::BoundVerbatim, true},
    // An associated item's constraint, up to `,` or `>`.
    {"struct S<T>(T) where T: Tr<X: ~frob Tr2<u8, u16>, Y = u8>;", "~ frob Tr2 < u8 , u16 >",
     NodeKind::BoundVerbatim, true},
    // Patterns of match arms, `let` statements and closure parameters fall
    // back on a word the grammar does not know there.
    {"struct S { a: [u8; match x { yield y => 1, _ => 2 }] }", "yield y", NodeKind::PatVerbatim,
     false},
    {"struct S { a: [u8; match x { yield y if y => 1 }] }", "yield y", NodeKind::PatVerbatim,
     false},
    {"struct S { a: [u8; { let yield y: u8 = 1; 1 }] }", "yield y", NodeKind::PatVerbatim, false},
    {"struct S { a: [u8; (|yield y, z| 1)(1, 2)] }", "yield y", NodeKind::PatVerbatim, false},
};

TEST(Verbatim, OpenPositionsFindTheirEnd) {
  for (const OpenCase& c : kOpenCases) {
    auto parsed = parse_input(c.input);
    ASSERT_TRUE(parsed->ok) << c.input << ": " << parsed->error_text();
    const Node* v = find_node(parsed->root(), c.kind);
    ASSERT_NE(v, nullptr) << c.input;
    EXPECT_EQ(parsed->text(v), c.verbatim) << c.input;
    testing::expect_nested_ranges(parsed->tree(), parsed->root());
    EXPECT_EQ(parsed->text(parsed->root(), true), render(parsed->stream(), &parsed->map));
    testing::Lexed lexed(c.input);
    for (auto run : {entry::derive_purgify, entry::derive_purgify_on_drop}) {
      entry::EntryResult r = run(lexed.tokens);
      ASSERT_EQ(r.kind, entry::EntryResult::Kind::Tokens) << c.input << ": " << r.message;
      EXPECT_FALSE(r.tokens.is_ident(5_tok, "compile_error")) << c.input;
      const std::string rendered = render(r.tokens);
      EXPECT_EQ(testing::canon(rendered), rendered) << c.input;
      EXPECT_EQ(rendered.find(c.verbatim) != std::string::npos, c.copied) << c.input << "\n"
                                                                          << rendered;
    }
  }
  // What follows a verbatim part is parsed as before: the next variant,
  // field and parameter.
  testing::Lexed e("enum E { A = do bikeshed f::<u8, u16>(x), B(u8) }");
  EXPECT_NE(render(entry::derive_purgify(e.tokens).tokens).find("E :: B ( __purgify_field_0 ) =>"),
            std::string::npos);
  testing::Lexed s("struct S<T: Tr + ~frob Tr2<u8, u16>, U>(T, U);");
  EXPECT_NE(render(entry::derive_purgify_on_drop(s.tokens).tokens).find("for S < T , U >"),
            std::string::npos);
}

TEST(Verbatim, PositionsEndAtTheirDelimiter) {
  // A discriminant or default ends at the first `,`: the next variant or
  // field stays one, with its own arm in the body.
  auto e = parse_input("enum E { A = x.loop { _ => 1 }, B(u8) }");
  ASSERT_TRUE(e->ok) << e->error_text();
  EXPECT_EQ(
      testing::nodes_in(find_node(e->root(), NodeKind::DataEnum)->list(slot::DataEnum::variants))
          .size(),
      2u);
  testing::Lexed lexed("enum E { A = x.loop { _ => 1 }, B(u8) }");
  std::string body = render(entry::derive_purgify(lexed.tokens).tokens);
  EXPECT_NE(body.find("E :: B ( __purgify_field_0 ) =>"), std::string::npos) << body;
  // A const argument is the one block that holds it.
  auto g = parse_input("struct S(A<{ x.loop {} }, u8>);");
  ASSERT_TRUE(g->ok) << g->error_text();
  EXPECT_EQ(g->text(find_node(g->root(), NodeKind::ExprVerbatim)), "{ x . loop {} }");
}

TEST(Verbatim, WhatDoesNotFallBack) {
  const char* const failing[][2] = {
      // Empty positions stay errors.
      {"struct S { a: [u8;] }", "unexpected end of input, expected expression @1:19"},
      {"enum E { A = }", "unexpected end of input, expected expression @1:14"},
      {"enum E { A = , B }", "expected expression @1:14"},
      {"struct S { a: u8 = }", "unexpected end of input, expected expression @1:20"},
      {"struct S<const N: usize = >;", "expected a literal, a block or a path @1:27"},
      {"struct S(A<,>);", "expected type @1:12"},
      // A generic argument is a type or one of the const forms: tokens
      // after it, or a start of neither, are errors.
      {"struct S(A<fn(u8 u8)>);", "expected `,` @1:18"},
      {"struct S(A<{ 1 } @>);", "expected `,` @1:18"},
      {"struct S(A<@x>);", "expected type @1:12"},
      // Copied bounds once held the tokens after such a block, so a brace
      // group stood in the impl header's own level and read as its body.
      {"struct S<T: Tr<{ 1 } truct S {} #[a] pub>>(T);", "expected `,` @1:22"},
      // Types, bounds and patterns do not fall back where the parser failed
      // inside a group or a `<...>` list whose position did not, where it
      // stopped before a word or a literal (a missing `,`), nor over marks
      // that no type holds outside a group.
      {"struct S { a: x.loop {} }", "expected `,` @1:16"},
      {"struct S<T: @>(T);", "expected identifier @1:13"},
      {"struct S(fn(u8 u8));", "expected `,` @1:16"},
      {"struct S(Vec<u8 u16>);", "expected `,` @1:17"},
      {"struct S(A<u8 @ u8>);", "expected `,` @1:15"},
      {"struct S { a: A<B }", "unexpected end of input, expected `,` @1:19"},
      {"struct S<T: Tr # x>(T);", "expected `,` @1:16"},
      {"struct S<T = 1>(T);", "expected type @1:14"},
      // Two joint marks make an operator, which ends no position, unless
      // the first ends a never type or a bound list (`-> !>`, `Tr +,`).
      {"struct S<T>(T) where T: Cop:;", "expected `;` @1:28"},
      {"struct S<T: Cop:>(T);", "expected `,` @1:16"},
  };
  for (const auto& c : failing) {
    auto parsed = parse_input(c[0]);
    EXPECT_FALSE(parsed->ok) << c[0];
    EXPECT_EQ(parsed->error_text(), c[1]) << c[0];
  }
  // The nesting limit is never hidden.
  std::string deep =
      "struct S { a: [u8; " + std::string(1000, '(') + "x.loop {}" + std::string(1000, ')') + "] }";
  auto parsed = parse_input(deep);
  EXPECT_FALSE(parsed->ok);
  EXPECT_EQ(parsed->error.message, "nesting too deep");
}

// Bound inference walks nodes, not tokens: a verbatim node names no
// parameter, and the rest of the type is walked as before.
TEST(Verbatim, BoundInferenceAndDump) {
  {
    testing::Parsed p("struct S<T, U> { a: &frob mut T, b: U }");
    attrs::BoundAccumulator acc(*p.input.tree, p.input.root->child(slot::DeriveInput::generics));
    for (const Node* f : testing::nodes_in(
             find_node(p.input.root, NodeKind::FieldsNamed)->list(slot::FieldsNamed::named))) {
      acc.visit_type(f->child(slot::Field::ty));
    }
    ASSERT_EQ(acc.found_params.size(), 1u);
    EXPECT_EQ(acc.found_params[0].text, "U");
    EXPECT_EQ(debug_dump(*p.input.tree, find_node(p.input.root, NodeKind::TypeVerbatim)),
              "Type::Verbatim { tokens: TokenStream [And, Ident(frob), Ident(mut), Ident(T)] }");
  }
  testing::Parsed p("struct S<T, U> { a: [T; x.loop { U => 1 }] }");
  const Node* field = find_node(p.input.root, NodeKind::Field);
  attrs::BoundAccumulator acc(*p.input.tree, p.input.root->child(slot::DeriveInput::generics));
  acc.visit_type(field->child(slot::Field::ty));
  ASSERT_EQ(acc.found_params.size(), 1u);
  EXPECT_EQ(acc.found_params[0].text, "T");

  const Node* v = find_node(p.input.root, NodeKind::ExprVerbatim);
  EXPECT_EQ(debug_dump(*p.input.tree, v),
            "Expr::Verbatim { attrs: [], tokens: TokenStream [Ident(x), Dot, Ident(loop), "
            "Group(Brace, [Ident(U), FatArrow, Literal(1)])] }");
}

}  // namespace
}  // namespace purgify::syntax
