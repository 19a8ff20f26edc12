// Syntax the compiler's parser accepts, nightly forms and forms that only
// later checks refuse, in every position of a derive input that can hold
// them; one table per grammar area. Each case parses into nodes the parser
// knows (no verbatim fallback), and both derives expand it: the output
// renders and lexes back to itself, every token with a span names an input
// token of the same text (a field's binding: an input token), and where an
// expansion copies the position (a where clause, a parameter's bounds) the
// construct stands in it with its spans.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "derive_fixture.hpp"
#include "entry/entry.hpp"
#include "parse_helpers.hpp"
#include "tools/render.hpp"

namespace purgify::syntax {
namespace {

using testing::find_node;
using testing::nodes_in;
using testing::parse_input;

// A position: the derive input with `@` where the construct goes, and
// whether the expansions copy the tokens there.
struct Position {
  const char* input;
  bool copied;
};

std::string place(std::string_view input, std::string_view construct) {
  std::string out(input);
  out.replace(out.find('@'), 1, construct);
  return out;
}

// Text of every token, by span: what a copied token may read. A doc
// comment's tokens share its span.
std::unordered_multimap<SpanId, std::string> texts_by_span(const TokenStream& ts) {
  std::unordered_multimap<SpanId, std::string> out;
  for (syntax::TokenIndex i{0}; i < ts.end(); ++i) {
    const Token& t = ts[i];
    if (t.kind != TokenKind::Group) out.emplace(t.span, render(ts, i, i + 1));
  }
  return out;
}

bool names_input_token(const std::unordered_multimap<SpanId, std::string>& inputs, SpanId span,
                       const std::string& text) {
  auto [b, e] = inputs.equal_range(span);
  for (auto it = b; it != e; ++it) {
    if (it->second == text) return true;
  }
  return false;
}

void expect_expansions(std::string_view text, const Position& pos) {
  auto parsed = parse_input(text);
  ASSERT_TRUE(parsed->ok) << text << ": " << parsed->error_text();
  EXPECT_EQ(find_node(parsed->root(), NodeKind::ExprVerbatim), nullptr) << text;
  EXPECT_EQ(parsed->text(parsed->root(), true), render(parsed->stream(), &parsed->map)) << text;
  testing::expect_nested_ranges(parsed->tree(), parsed->root());

  testing::Lexed lexed(text);
  const auto inputs = texts_by_span(lexed.tokens);
  for (auto run : {entry::derive_purgify, entry::derive_purgify_on_drop}) {
    entry::EntryResult r = run(lexed.tokens);
    ASSERT_EQ(r.kind, entry::EntryResult::Kind::Tokens) << text << ": " << r.message;
    ASSERT_FALSE(r.tokens.is_ident(5_tok, "compile_error")) << text;
    const std::string rendered = render(r.tokens);
    EXPECT_EQ(testing::canon(rendered), rendered) << text;
    for (syntax::TokenIndex i{0}; i < r.tokens.end(); ++i) {
      const Token& t = r.tokens[i];
      if (t.kind == TokenKind::Group || t.span == kCallSite) continue;
      const std::string token = render(r.tokens, i, i + 1);
      // A named field's binding is made, with the span of the field's name.
      const bool binding = token.rfind("__purgify_field_", 0) == 0;
      EXPECT_TRUE(binding ? inputs.count(t.span) != 0 : names_input_token(inputs, t.span, token))
          << text << ": " << token;
    }
    if (pos.copied) {
      // The copied part: the where clause, or the generics' parameters.
      const Node* generics = parsed->root()->child(slot::DeriveInput::generics);
      const Node* wc = generics->child(slot::Generics::where_clause);
      const Node* part = wc != nullptr ? wc : nodes_in(generics->list(slot::Generics::params))[0];
      std::string expected = parsed->text(part, true);
      EXPECT_NE(render(r.tokens, &lexed.map).find(expected), std::string::npos)
          << text << "\n  " << expected << "\n  " << render(r.tokens, &lexed.map);
    }
  }
}

void expect_table(const std::vector<Position>& positions, const std::vector<const char*>& cases) {
  for (const char* c : cases) {
    for (const Position& pos : positions) expect_expansions(place(pos.input, c), pos);
  }
}

// Expressions, and items inside blocks, in every place an expression stands.
const std::vector<Position> kExprPositions = {
    {"struct S { a: [u8; @] }", false},           {"struct S(A<{ @ }>);", false},
    {"struct S<const N: usize = { @ }>;", false}, {"enum E { A = @, B(u8) }", false},
    {"struct S { a: u8 = @, b: u16 }", false},    {"struct S where [u8; @]: Sized { a: u8 }", true},
    {"struct S<T: Tr<{ @ }>>(T);", true},
};

TEST(NewerSyntax, Expressions) {
  expect_table(
      kExprPositions,
      {
          // Items in blocks, with every qualifier combination.
          "{ const async unsafe extern \"C\" fn f() {} 1 }",
          "{ async extern \"C\" fn f() {} async unsafe extern \"C\" fn g() {} 1 }",
          "{ const async fn f() {} const unsafe extern \"C\" fn g() {} 1 }",
          "{ gen fn f() {} async gen fn g() {} 1 }",
          "{ macro m($x:expr) { $x } pub macro n { () => {} } 1 }",
          "{ const trait T {} const unsafe trait U {} impl const T for S {} 1 }",
          "{ unsafe impl const T for S {} impl<T: [const] Tr> const X for S<T> {} 1 }",
          // A brace macro statement continued by a method call.
          "{ m! {}.len() }",
          "{ m! {}.len() + 1 }",
          "{ m! {}? }",
          // Inline const blocks as generic arguments.
          "{ let x: Foo<const { N + 1 }> = y; 1 }",
          // Generator blocks; `gen { a }` stays a struct literal.
          "gen move {}",
          "async gen {}",
          "async gen move {}",
          "{ let _ = gen { yield 1; }; 1 }",
          "{ gen { a } }",
          // Never patterns, arms without a body, `mut ref` bindings.
          "match x { ! }",
          "match x { Some(!), None => 1 }",
          "match x { ! if y }",
          "match x { mut ref y => 1 }",
          "match x { (mut ref mut y, !) }",
          "{ let mut ref x = 1; 1 }",
          // `use` closures and `.use`.
          "use || x",
          "{ let y = async use || 1; let z = move || x.use; 1 }",
          "builtin # offset_of(S, a.b)",
          "{ let x: unsafe<'a> &'a u8 = y; 1 }",
          // Pinned borrows, also in patterns; `&pin` alone borrows `pin`.
          "{ let y = &pin mut x; let z = &pin const x; let w = &&pin mut *x; 1 }",
          "{ let a = &pin; let b = &mut pin; 1 }",
          "match x { &pin mut y => 1, &pin const z => 2 }",
          // `super let`.
          "{ super let x = 1; super let (a, b): (u8, u8) = (1, 2); #[a] super let c; 1 }",
          // Guard patterns inside parentheses, tuples, slices and tuple structs.
          "match x { (y if y > 0) | (y if y < 0) if true => 1, _ => 2 }",
          "match x { (a if a, b) => 1, [c if c > 0, ..] => 2, Some(d if d) | None => 3 }",
          "match x { S { a: b if b, c: (d if d) } => 1 }",
          "{ let (x if x) = 1; let f = |(y if y)| 1; 1 }",
          // Postfix `match`, chained and continued; as a statement it
          // needs no `;`.
          "x.match { _ => 1 }.match { _ => 2 }",
          "x.y.match { _ => 1 }.len() + 1",
          "{ x.match { _ => 1 } 1 }",
          // Items with newer qualifiers after a visibility.
          "{ pub const trait T {} pub const unsafe trait U {} pub const X: u8 = 1; 1 }",
          "{ pub(crate) const async fn f() {} pub const _: u8 = 1; pub const Y<T>: u8 = 1; 1 }",
          // Turbofish paths of macros, in expressions and statements.
          "{ a::<u8>::m!(); a::<u8>::m! {} b::c::<u8, u16>::n![] }",
          // Try blocks with their type, `do yeet`, `async gen` closures.
          "try bikeshed Option<u8> { 1 }",
          "{ try bikeshed Result<u8, E> { 1 } }",
          "{ do yeet; do yeet 1 }",
          "{ let f = async gen move || {}; let g = async gen || {}; 1 }",
          // `static` items with a safety qualifier, delegations.
          "{ unsafe static X: u8 = 1; pub unsafe static mut Y: u8 = 1; 1 }",
          "{ reuse a::b; reuse Tr::{a, b}; reuse self::f { x } 1 }",
      });
}

// Types in every place a type stands.
const std::vector<Position> kTypePositions = {
    {"struct S { a: @ }", false},
    {"struct S(Box<@>);", false},
    {"struct S<T = @>(T);", false},
    {"struct S where @: Sized;", true},
    {"struct S<T>(T) where T: Tr<@>;", true},
    {"struct S { a: [u8; { let _x: @; 1 }] }", false},
};

TEST(NewerSyntax, Types) {
  expect_table(kTypePositions, {
                                   "dyn 'a",
                                   "dyn 'a + 'static",
                                   "impl 'a + 'static",
                                   "impl 'a",
                                   "'a + 'b",
                                   "impl use<'a>",
                                   "dyn use<'a>",
                                   "fn(mut x: u8)",
                                   "fn(&x: u8, &&y: u8, _: u8, mut z: u8)",
                                   "unsafe<'a> &'a u8",
                                   "unsafe<> u8",
                                   "impl [const] Tr",
                                   "dyn [const] Tr + Send",
                                   "dyn for<'a> [const] Tr<'a>",
                                   "T::method(..)",
                                   "<T as Tr>::method(..)",
                                   "Foo<const { N + 1 }>",
                                   "impl Tr<method(..): Send>",
                                   "dyn Tr<method(): Send>",
                                   "&'static pin mut u8",
                                   "&pin const u8",
                                   "&pin mut dyn Tr",
                                   "&'static pin",
                                   "a::<u8>::m!()",
                                   "a<u8>::m![]",
                                   // Trait objects without `dyn` whose first
                                   // bound has a modifier; negative bounds.
                                   "?Sized + Send",
                                   "~const Tr + Send",
                                   "const Tr",
                                   "async Fn() -> u8",
                                   "(?Sized,)",
                                   "(u8, ?Sized + Send)",
                                   "(?Sized + Send)",
                                   "dyn !Send + 'a",
                                   "<?Sized + Send>::X",
                                   "<async Fn() as Tr>::X",
                                   "impl Tr<X = ?Sized + Send>",
                                   "fn() -> ?Sized",
                                   // A lifetime before a `+` that belongs to
                                   // the enclosing bounds.
                                   "dyn Fn() -> 'a + Send",
                                   "impl Fn() -> 'a + 'b +",
                               });
}

// Bounds of parameters and where predicates.
const std::vector<Position> kBoundPositions = {
    {"struct S<T: @>(T);", true},
    {"struct S<T>(T) where T: @;", true},
    {"enum E<T> where T: @, { A(T) }", true},
    {"struct S<T>(T) where Box<T>: Tr<A: @>;", true},
};

const std::vector<Position> kWherePositions = {
    {"struct S<T> where @ { a: T }", true},
    {"struct S<T>(T) where @;", true},
    {"enum E<T> where @, { A(T) }", true},
    {"struct S<T>(T) where T: Copy, @;", true},
};

TEST(NewerSyntax, BoundsAndWhereClauses) {
  expect_table(kBoundPositions, {
                                    "[const] Tr",
                                    "[const] Tr + 'a + [const] U",
                                    "[const] async Fn()",
                                    "for<'a> [const] Tr<'a>",
                                    "Tr<const { 1 }>",
                                    "Tr<method(..): Send>",
                                    "Tr<method(): Send>",
                                    "~const Tr",
                                });
  expect_table(kWherePositions, {
                                    "T::Item = u8",
                                    "T = u8",
                                    "<T as Tr>::Item == u8",
                                    "#[cfg(x)] T: Copy",
                                    "/// doc\n T: Copy",
                                    "#[cfg(x)] 'a: 'b",
                                    "#[a] for<'a> T: Tr<'a>",
                                    "T::method(..): Send",
                                    "<T as Tr>::method(..): Send",
                                    "for<'a> T::method(..): Send",
                                    "unsafe<'a> &'a T: Copy",
                                    "T: [const] Tr",
                                    "Foo<const { N }>: Copy",
                                });
}

// Field forms, as whole inputs.
TEST(NewerSyntax, Fields) {
  expect_table({{"@", false}}, {
                                   "struct S { a: u8 = 1 }",
                                   "struct S { a: u8 = 1, b: u16 }",
                                   "struct S { pub a: u8 = 1 + 2, b: [u8; 2] = [0; 2], }",
                                   "struct S(u8 = 1);",
                                   "struct S(pub u8 = 1, u16);",
                                   "enum E { A { a: u8 = 1 }, B(u8 = 2) }",
                                   "enum E { A { a: u8 = 1 } = 3 }",
                                   "struct S { unsafe a: u8 }",
                                   "struct S { pub unsafe a: u8 }",
                                   "enum E { A { unsafe a: u8 } }",
                                   "struct S { #[a] pub(crate) unsafe a: u8 = const { 1 } }",
                                   "struct S<T> { a: T = T::X }",
                                   "struct S { a: u8 = gen move {}, b: u8 = || {} }",
                                   // Attribute values are expressions.
                                   "#[doc = concat!(\"a\", \"b\")] struct S { #[a = 1 + 2] a: u8 }",
                                   "#[a = b::<u8>::m!()] #[c = |x, y| x] enum E { #[d = -1] A }",
                               });
  // Unions stop, and their message shows the new slots only where filled.
  for (auto run : {entry::derive_purgify, entry::derive_purgify_on_drop}) {
    testing::Lexed u("union U { unsafe a: u8 = 1, b: u16 }");
    entry::EntryResult r = run(u.tokens);
    ASSERT_EQ(r.kind, entry::EntryResult::Kind::Stop);
    EXPECT_NE(r.message.find("ty: Type::Path { qself: None, path: Path { leading_colon: None, "
                             "segments: [PathSegment { ident: Ident(u8), arguments: None }] } }, "
                             "unsafe_token: Some(Unsafe), eq_token: Some(Eq), default_value: "
                             "Some(Expr::Lit { attrs: None, lit: 1 }) }"),
              std::string::npos)
        << r.message;
    EXPECT_NE(
        r.message.find("ident: Some(Ident(b)), colon_token: Some(Colon), ty: Type::Path { "
                       "qself: None, path: Path { leading_colon: None, segments: [PathSegment "
                       "{ ident: Ident(u16), arguments: None }] } } }"),
        std::string::npos)
        << r.message;
  }
}

// A default value is kept in the tree; the expansions copy names and
// types, never it.
TEST(NewerSyntax, DefaultValuesStayInTheTree) {
  auto parsed = parse_input("struct S { a: u8 = 1 + 2, b: u16 }");
  ASSERT_TRUE(parsed->ok) << parsed->error_text();
  const Node* field = find_node(parsed->root(), NodeKind::Field);
  EXPECT_EQ(parsed->text(field), "a : u8 = 1 + 2");
  EXPECT_EQ(parsed->text(field->child(slot::Field::ty)), "u8");
  EXPECT_EQ(parsed->text(field->child(slot::Field::default_value)), "1 + 2");
  testing::Parsed p("struct S { a: u8 = 1 + 2, b: u16 }");
  EXPECT_EQ(render(entry::derive_purgify(p.lexed.tokens).tokens).find("1 + 2"), std::string::npos);
}

// Marks copied next to new neighbours get the spacing those call for, so
// the output lexes back to itself; marks whose neighbours stay keep theirs.
TEST(NewerSyntax, CopiedMarksFitTheirNewNeighbours) {
  struct Case {
    const char* input;
    const char* type_generics;  // the impl's `for S<...>` with spans
  };
  const Case cases[] = {
      {"struct S<#[a]'a>;", "S@1:8 <@1:9 '@1:14a@1:15 >@1:16 {@-"},
      {"struct S<#[a]T, 'b>(&'b T);", "S@1:8 <@1:9 '@1:17b@1:18 ,@- T@1:14 ,@1:15 >@1:19"},
      {"struct S<T>;", "S@1:8 <@1:9 T@1:10 >@1:11 {@-"},
      {"struct S<T>(T) where T: A<B>;", "S@1:8 <@1:9 T@1:10 >@1:11 where@1:16"},
  };
  for (const Case& c : cases) {
    testing::Lexed lexed(c.input);
    for (auto run : {entry::derive_purgify, entry::derive_purgify_on_drop}) {
      entry::EntryResult r = run(lexed.tokens);
      ASSERT_EQ(r.kind, entry::EntryResult::Kind::Tokens) << c.input;
      const std::string rendered = render(r.tokens);
      EXPECT_EQ(testing::canon(rendered), rendered) << c.input;
      EXPECT_NE(render(r.tokens, &lexed.map).find(c.type_generics), std::string::npos)
          << c.input << ": " << render(r.tokens, &lexed.map);
    }
  }
  // `>` before `::` stays joint, as the input's `>` before `;` was.
  testing::Lexed unit("struct S<T>;");
  EXPECT_NE(render(entry::derive_purgify_on_drop(unit.tokens).tokens)
                .find("impl < T >:: purgify :: PurgifyOnDrop for S < T > {}"),
            std::string::npos);
}

// The nodes the newer forms make, as compact pictures (testing::shape).
TEST(NewerSyntax, TreeShapes) {
  using testing::Fragment;
  struct Shape {
    Fragment what;
    const char* text;
    const char* shape;
  };
  const Shape shapes[] = {
      {Fragment::Type, "unsafe<'a> &'a u8",
       "UnsafeBinder(unsafe, LifetimeParam('a), Reference('a, Path(u8)))"},
      {Fragment::Type, "fn(mut x: u8)", "BareFn(fn, BareFnArg(Path(u8), PatIdent(mut, x)))"},
      {Fragment::Type, "T::method(..)", "Path(T::method())"},
      {Fragment::Type, "impl [const] Tr + 'a", "ImplTrait(impl, TraitBound(Tr), 'a)"},
      {Fragment::Type, "Foo<const { N }>", "Path(Foo<ConstArg(Expr[const { N }])>)"},
      {Fragment::Type, "dyn 'a", "TraitObject(dyn, 'a)"},
      {Fragment::Type, "&'a pin mut u8", "Reference('a, mut, Path(u8), pin)"},
      {Fragment::Type, "&pin const u8", "Reference(Path(u8), pin, const)"},
      {Fragment::Type, "&pin", "Reference(Path(pin))"},
      {Fragment::Type, "a::<u8>::m!()", "Macro(Macro(a::<Path(u8)>::m))"},
      {Fragment::Type, "?Sized + Send", "TraitObject(TraitBound(Sized), TraitBound(Send))"},
      {Fragment::Type, "async Fn()", "TraitObject(TraitBound(async, Fn()))"},
      {Fragment::Type, "(?Sized,)", "Tuple(TraitObject(TraitBound(Sized)))"},
      {Fragment::Type, "(?Sized)", "TraitObject(TraitBound(Sized))"},
      {Fragment::Type, "dyn !Send", "TraitObject(dyn, TraitBound(Send))"},
  };
  for (const Shape& c : shapes) {
    auto f = testing::parse_fragment(c.text, c.what);
    ASSERT_TRUE(f->ok) << c.text << ": " << f->error_text();
    EXPECT_EQ(testing::shape(*f->tree, f->node), c.shape) << c.text;
    EXPECT_EQ(f->text(f->node), render(f->tokens)) << c.text;
  }
  // Predicates of a where clause (a bound string keeps to the plain forms).
  const char* const predicates[][2] = {
      {"T::Item = u8", "PredicateEq(Path(T::Item), Path(u8))"},
      {"#[cfg(x)] T: Copy", "PredicateType(Path(T), TraitBound(Copy), # [ cfg ( x ) ])"},
      {"#[a] 'a: 'b", "PredicateLifetime('a, 'b, # [ a ])"},
  };
  for (const auto& c : predicates) {
    auto parsed = parse_input(std::string("struct S where ") + c[0] + ";");
    ASSERT_TRUE(parsed->ok) << c[0] << ": " << parsed->error_text();
    const Node* clause = find_node(parsed->root(), NodeKind::WhereClause);
    ASSERT_NE(clause, nullptr) << c[0];
    std::vector<const Node*> list = nodes_in(clause->list(slot::WhereClause::predicates));
    ASSERT_EQ(list.size(), 1u) << c[0];
    EXPECT_EQ(testing::shape(parsed->tree(), list[0]), c[1]) << c[0];
    EXPECT_EQ(parsed->text(list[0]), testing::canon(c[0])) << c[0];
  }
  const char* const exprs[][2] = {
      {"async gen move {}", "Expr::Gen"}, {"gen { a }", "Expr::Struct"},
      {"use || x", "Expr::Closure"},      {"builtin # offset_of(S, a)", "Expr::Builtin"},
      {"match x { ! }", "Expr::Match"},   {"x.match { _ => 1 }", "Expr::Match"},
      {"&pin mut x", "Expr::Reference"},  {"try bikeshed T { 1 }", "Expr::TryBlock"},
      {"do yeet 1", "Expr::Yeet"},        {"async gen || {}", "Expr::Closure"},
  };
  for (const auto& c : exprs) {
    auto f = testing::parse_fragment(c[0], Fragment::Expr);
    ASSERT_TRUE(f->ok) << c[0] << ": " << f->error_text();
    EXPECT_EQ(kind_info(f->node->kind).display, std::string_view(c[1])) << c[0];
  }
  auto arm = testing::parse_fragment("match x { Err(!), Ok(mut ref y) => 1 }", Fragment::Expr);
  ASSERT_TRUE(arm->ok) << arm->error_text();
  std::vector<const Node*> arms = nodes_in(arm->node->list(slot::ExprMatch::arms));
  ASSERT_EQ(arms.size(), 2u);
  EXPECT_EQ(arms[0]->kind, NodeKind::ArmWithoutBody);
  EXPECT_EQ(arms[1]->kind, NodeKind::Arm);
  EXPECT_EQ(testing::shape(*arm->tree, arms[0]->child(slot::Arm::pat)),
            "PatTupleStruct(Err, PatNever)");
  EXPECT_EQ(testing::shape(*arm->tree, arms[1]->child(slot::Arm::pat)),
            "PatTupleStruct(Ok, PatIdent(ref, y, mut))");
  // A guard pattern, a pinned pattern and `super let` are nodes of their own.
  auto guard = testing::parse_fragment("match x { (y if y > 0) => 1 }", Fragment::Expr);
  ASSERT_TRUE(guard->ok) << guard->error_text();
  const Node* arm0 = nodes_in(guard->node->list(slot::ExprMatch::arms))[0];
  EXPECT_EQ(testing::shape(*guard->tree, arm0->child(slot::Arm::pat)),
            "PatParen(PatGuard(PatIdent(y), if, Expr[y > 0]))");
  auto pin = testing::parse_fragment("match x { &pin mut y => 1 }", Fragment::Expr);
  ASSERT_TRUE(pin->ok) << pin->error_text();
  EXPECT_EQ(testing::shape(*pin->tree, nodes_in(pin->node->list(slot::ExprMatch::arms))[0]->child(
                                           slot::Arm::pat)),
            "PatReference(mut, PatIdent(y), pin)");
  auto local = testing::parse_fragment("{ super let x = 1; x }", Fragment::Expr);
  ASSERT_TRUE(local->ok) << local->error_text();
  const Node* stmt = find_node(local->node, NodeKind::StmtLocal);
  ASSERT_NE(stmt, nullptr);
  EXPECT_TRUE(stmt->has(slot::StmtLocal::super_token));
  EXPECT_EQ(local->text(stmt), "super let x = 1 ;");
}

}  // namespace
}  // namespace purgify::syntax
