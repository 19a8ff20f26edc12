// The type grammar: paths, generic arguments, every type form, bounds, the
// failures with their messages and positions, and the nesting limit.
#include <gtest/gtest.h>

#include <string>

#include "parse_helpers.hpp"
#include "syntax/parse/parse_internal.hpp"
#include "tools/parse_streams.hpp"
#include "tools/render.hpp"

namespace purgify::syntax {
namespace {

using testing::Fragment;
using testing::parse_fragment;
using testing::shape;

struct TypeCase {
  const char* text;
  // Expected picture of the tree: node names with their parts in parentheses, so `&'a mut T` gives
  // `Reference('a, mut, Path(T))`. Expressions stay as tokens in `Expr[...]`. Some tokens leave no
  // trace here: trailing commas, the `?` of `?Sized` and the `~` of `~const`.
  const char* shape;
};

// Each type parses whole; its root range writes back every token with its
// span, and every node's range holds its parts.
void expect_types(const TypeCase* cases, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    const TypeCase& c = cases[i];
    auto parsed = parse_fragment(c.text, Fragment::Type);
    // A failed parse leaves no tree worth comparing, so this ends the helper. The cases after it
    // in the table then do not run.
    ASSERT_TRUE(parsed->ok) << c.text << ": " << parsed->error_text();
    EXPECT_EQ(shape(*parsed->tree, parsed->node), c.shape) << c.text;
    // The picture drops some tokens, so `(A, B)` and `(A, B,)` look the same in it. Comparing the
    // text of the root range with the whole token list catches a node that ends one token early.
    EXPECT_EQ(parsed->text(parsed->node, true), render(parsed->tokens, &parsed->map)) << c.text;
    testing::expect_nested_ranges(*parsed->tree, parsed->node);
  }
}

TEST(ParseType, Paths) {
  // The argument forms are told apart by syntax alone. Literals, negated literals and braced
  // blocks become `ConstArg`, but a bare `N` stays a `Path`, since it could name a type or a
  // constant. After `=`, a type gives `AssocType` and an expression gives `AssocConst`; a `:`
  // gives `Constraint`. With `as`, the qualified self is followed by the trait path and the item
  // as one path, `Tr::X`; without it the path starts at `::X`. `dyn` before `::` is an ordinary
  // path segment.
  static const TypeCase kCases[] = {
      {"u8", "Path(u8)"},
      {"::std::vec::Vec<u8>", "Path(::std::vec::Vec<Path(u8)>)"},
      {"self::a::B", "Path(self::a::B)"},
      {"super::super::B", "Path(super::super::B)"},
      {"crate::B", "Path(crate::B)"},
      {"Self::Item", "Path(Self::Item)"},
      {"Self", "Path(Self)"},
      {"r#struct", "Path(r#struct)"},
      {"Größe<Ähre>", "Path(Größe<Path(Ähre)>)"},
      {"Vec::<u8>", "Path(Vec::<Path(u8)>)"},
      {"HashMap<K, V,>", "Path(HashMap<Path(K), Path(V)>)"},
      {"Vec<Vec<Vec<u8>>>", "Path(Vec<Path(Vec<Path(Vec<Path(u8)>)>)>)"},
      {"a::B<'a, 'static>", "Path(a::B<'a, 'static>)"},
      {"A<3, -1, 'c', \"s\", { N + 1 }, N>",
       "Path(A<ConstArg(Expr[3]), ConstArg(Expr[- 1]), ConstArg(Expr['c']), ConstArg(Expr[\"s\"]), "
       "ConstArg(Expr[{ N + 1 }]), Path(N)>)"},
      {"A<true, false>", "Path(A<ConstArg(Expr[true]), ConstArg(Expr[false])>)"},
      {"Iterator<Item = u8>", "Path(Iterator<AssocType(Item, Path(u8))>)"},
      {"LendingIter<Item<'a> = &'a u8>",
       "Path(LendingIter<AssocType(Item, <'a>, Reference('a, Path(u8)))>)"},
      {"Tr<N = 3>", "Path(Tr<AssocConst(N, Expr[3])>)"},
      {"Tr<N = { 1 + 2 }>", "Path(Tr<AssocConst(N, Expr[{ 1 + 2 }])>)"},
      {"Iterator<Item: Clone + 'a>", "Path(Iterator<Constraint(Item, TraitBound(Clone), 'a)>)"},
      {"Tr<Assoc<T>: Send>", "Path(Tr<Constraint(Assoc, <Path(T)>, TraitBound(Send))>)"},
      {"Fn(A, B) -> C", "Path(Fn(Path(A), Path(B)) -> Path(C))"},
      {"FnMut()", "Path(FnMut())"},
      {"a::Fn(u8,)", "Path(a::Fn(Path(u8)))"},
      {"<T as Tr>::X", "Path(QSelf(Path(T), as), Tr::X)"},
      {"<T as a::Tr<u8>>::X::Y", "Path(QSelf(Path(T), as), a::Tr<Path(u8)>::X::Y)"},
      {"<T>::X", "Path(QSelf(Path(T)), ::X)"},
      {"<<T as A>::B as C>::D", "Path(QSelf(Path(QSelf(Path(T), as), A::B), as), C::D)"},
      {"<[u8]>::Output", "Path(QSelf(Slice(Path(u8))), ::Output)"},
      {"dyn::Tr", "Path(dyn::Tr)"},
      {"union", "Path(union)"},
  };
  expect_types(kCases, std::size(kCases));
}

TEST(ParseType, PointersArraysTuples) {
  // `&&` counts as two references, and a lifetime or `mut` after it belongs to the inner one. The
  // comma alone separates `(T)`, a `Paren`, from `(T,)`, a one-element `Tuple`. Macro arguments do
  // not show in the picture, so for them only the range check in `expect_types` sees the group.
  static const TypeCase kCases[] = {
      {"&T", "Reference(Path(T))"},
      {"&'a mut T", "Reference('a, mut, Path(T))"},
      {"&&T", "Reference(Reference(Path(T)))"},
      {"&&'a mut &mut T", "Reference(Reference('a, mut, Reference(mut, Path(T))))"},
      {"*const T", "Ptr(const, Path(T))"},
      {"*mut *const u8", "Ptr(mut, Ptr(const, Path(u8)))"},
      {"[T]", "Slice(Path(T))"},
      {"[T; 4]", "Array(Path(T), Expr[4])"},
      {"[[u8; 2]; N]", "Array(Array(Path(u8), Expr[2]), Expr[N])"},
      {"[u8; { N + 1 }]", "Array(Path(u8), Expr[{ N + 1 }])"},
      {"()", "Tuple"},
      {"(T,)", "Tuple(Path(T))"},
      {"(A, B)", "Tuple(Path(A), Path(B))"},
      {"(A, B,)", "Tuple(Path(A), Path(B))"},
      {"(T)", "Paren(Path(T))"},
      {"((T))", "Paren(Paren(Path(T)))"},
      {"(dyn A + Send)", "Paren(TraitObject(dyn, TraitBound(A), TraitBound(Send)))"},
      {"!", "Never"},
      {"_", "Infer(_)"},
      {"m!(a b)", "Macro(Macro(m))"},
      {"a::m![x]", "Macro(Macro(a::m))"},
      {"m! { }", "Macro(Macro(m))"},
  };
  expect_types(kCases, std::size(kCases));
}

TEST(ParseType, FunctionPointers) {
  // Argument names are optional and `_` counts as one. `...` may carry a name or attributes, and a
  // comma may follow it. `extern` without a string still yields an `Abi` node. In `fn(fn(u8)) ->
  // fn() -> u8` the second arrow belongs to the returned `fn()`.
  static const TypeCase kCases[] = {
      {"fn()", "BareFn(fn)"},
      {"fn(u8) -> u8", "BareFn(fn, BareFnArg(Path(u8)), ReturnType(Path(u8)))"},
      {"unsafe extern \"C\" fn(x: A, _: B, ...) -> R",
       "BareFn(unsafe, Abi(extern, \"C\"), fn, BareFnArg(x, Path(A)), BareFnArg(_, Path(B)), "
       "BareVariadic, ReturnType(Path(R)))"},
      {"extern fn(args: ...)", "BareFn(Abi(extern), fn, BareVariadic(args))"},
      {"extern \"C\" fn(u8, ...,)",
       "BareFn(Abi(extern, \"C\"), fn, BareFnArg(Path(u8)), BareVariadic)"},
      {"for<'a> fn(&'a u8) -> &'a u8",
       "BareFn(BoundLifetimes(for, LifetimeParam('a)), fn, BareFnArg(Reference('a, Path(u8))), "
       "ReturnType(Reference('a, Path(u8))))"},
      {"fn(#[cfg(x)] a: u8, #[attr] ...)",
       "BareFn(fn, BareFnArg(# [ cfg ( x ) ], a, Path(u8)), BareVariadic(# [ attr ]))"},
      {"fn() -> !", "BareFn(fn, ReturnType(Never))"},
      {"fn(fn(u8)) -> fn() -> u8",
       "BareFn(fn, BareFnArg(BareFn(fn, BareFnArg(Path(u8)))), "
       "ReturnType(BareFn(fn, ReturnType(Path(u8)))))"},
  };
  expect_types(kCases, std::size(kCases));
}

TEST(ParseType, TraitObjectsAndImplTrait) {
  // Without `dyn`, a `+` or a leading `for<...>` turns what would be a plain path into a
  // `TraitObject`; a lone `Tr` stays a `Path`. Parentheses around a first bound are absorbed, so
  // `(Tr) + Send` has no `Paren`. A return type in a bound takes no `+`: in `impl Fn() -> u8 +
  // Send` the `Send` is a second bound of the `impl`. A trailing `+` is accepted.
  static const TypeCase kCases[] = {
      {"dyn Tr", "TraitObject(dyn, TraitBound(Tr))"},
      {"dyn A + B + 'a", "TraitObject(dyn, TraitBound(A), TraitBound(B), 'a)"},
      {"dyn 'a + A", "TraitObject(dyn, 'a, TraitBound(A))"},
      {"dyn for<'a> Fn(&'a u8)",
       "TraitObject(dyn, TraitBound(BoundLifetimes(for, LifetimeParam('a)), "
       "Fn(Reference('a, Path(u8)))))"},
      {"dyn (A) + B", "TraitObject(dyn, TraitBound(A), TraitBound(B))"},
      {"Tr + Send", "TraitObject(TraitBound(Tr), TraitBound(Send))"},
      {"Tr + Send +", "TraitObject(TraitBound(Tr), TraitBound(Send))"},
      {"'a + Tr", "TraitObject('a, TraitBound(Tr))"},
      {"(Tr) + Send", "TraitObject(TraitBound(Tr), TraitBound(Send))"},
      {"(?Sized) + Send", "TraitObject(TraitBound(Sized), TraitBound(Send))"},
      {"for<'a> Tr<'a>", "TraitObject(TraitBound(BoundLifetimes(for, LifetimeParam('a)), Tr<'a>))"},
      {"impl Tr", "ImplTrait(impl, TraitBound(Tr))"},
      {"impl Iterator<Item = u8> + use<'a, T> + 'a",
       "ImplTrait(impl, TraitBound(Iterator<AssocType(Item, Path(u8))>), "
       "PreciseCapture(use, 'a, T), 'a)"},
      {"impl ?Sized + ~const Drop + const Tr + async Fn()",
       "ImplTrait(impl, TraitBound(Sized), TraitBound(const, Drop), TraitBound(const, Tr), "
       "TraitBound(async, Fn()))"},
      {"impl Fn() -> u8 + Send", "ImplTrait(impl, TraitBound(Fn() -> Path(u8)), TraitBound(Send))"},
      {"impl for<'a> Fn(&'a u8)",
       "ImplTrait(impl, TraitBound(BoundLifetimes(for, LifetimeParam('a)), "
       "Fn(Reference('a, Path(u8)))))"},
      {"&dyn Tr", "Reference(TraitObject(dyn, TraitBound(Tr)))"},
      {"&(dyn A + B)", "Reference(Paren(TraitObject(dyn, TraitBound(A), TraitBound(B))))"},
      {"Box<dyn Fn(u8) -> u8 + Send + 'static>",
       "Path(Box<TraitObject(dyn, TraitBound(Fn(Path(u8)) -> Path(u8)), TraitBound(Send), "
       "'static)>)"},
      {"Box<Tr + Send>", "Path(Box<TraitObject(TraitBound(Tr), TraitBound(Send))>)"},
      {"&'a (dyn Fn() + 'a)", "Reference('a, Paren(TraitObject(dyn, TraitBound(Fn()), 'a)))"},
  };
  expect_types(kCases, std::size(kCases));
}

// The three path styles: arguments without `::` only in types, turbofish
// only in expressions, none at all in attribute and visibility paths.
TEST(ParsePath, Styles) {
  struct Case {
    PathStyle style;
    const char* text;
    const char* path;  // picture of the path (with its qualified self)
    const char* rest;  // tokens left after it
  };
  // The same `<` is read differently by style: in `a::B<T>(x)` it opens arguments, while in the
  // expression `a::b < c` and the `Mod` path `a::b<T>` the path ends before it. Likewise `(`
  // belongs to `Fn(u8)` in a type but is left over after `f` in an expression.
  static const Case kCases[] = {
      {PathStyle::Expr, "Vec::<u8>::new", "Vec::<Path(u8)>::new", ""},
      {PathStyle::Expr, "a::b < c", "a::b", "< c"},
      {PathStyle::Expr, "f(x)", "f", "( x )"},
      {PathStyle::Expr, "<T as Tr>::f::<u8>", "QSelf(Path(T), as) Tr::f::<Path(u8)>", ""},
      {PathStyle::Expr, "<[T]>::len", "QSelf(Slice(Path(T))) ::len", ""},
      {PathStyle::Type, "a::B<T>(x)", "a::B<Path(T)>", "( x )"},
      {PathStyle::Type, "Fn(u8) -> u8 + Send", "Fn(Path(u8)) -> Path(u8)", "+ Send"},
      {PathStyle::Mod, "a::b<T>", "a::b", "< T >"},
      {PathStyle::Mod, "crate::m", "crate::m", ""},
  };
  for (const Case& c : kCases) {
    SourceMap map(c.text);
    TokenStream ts;
    ASSERT_TRUE(testing::lex_text(c.text, map, ts));
    Tree tree(ts);
    Error err;
    std::string got;
    std::string rest;
    // Leftover tokens are no error here, unlike in the whole-type parses above, because the
    // callback decides what to consume. The results are copied into strings inside it, since the
    // parser and its position are only at hand there.
    bool ok = run_parser(tree, err, [&](Parser& p) {
      Slot qself;
      const Node* path = parse_qpath(p, c.style, qself);
      // A plain path leaves `qself` empty. Otherwise its picture goes in front with one space, as
      // in `QSelf(Slice(Path(T))) ::len`.
      if (!qself.empty()) got = shape(tree, qself.node) + " ";
      got += shape(tree, path);
      // Rendering puts a space between tokens, so the `(x)` left from `f(x)` is compared as `( x
      // )`.
      rest = render(ts, p.pos(), ts.end());
    });
    ASSERT_TRUE(ok) << c.text << ": " << testing::describe(err, map);
    EXPECT_EQ(got, c.path) << c.text;
    EXPECT_EQ(rest, c.rest) << c.text;
  }
}

// A `$t:ty` fragment arrives as an invisible group.
TEST(ParseType, InvisibleGroups) {
  TokenStream ts;
  // The returned index must be handed to `close_group` to end this same group.
  syntax::TokenIndex g = ts.open_group(Delimiter::None);
  ts.ident("Vec");
  ts.punct('<');
  ts.ident("u8");
  ts.punct('>');
  ts.close_group(g);
  Tree tree(ts);
  const Node* ty = nullptr;
  Error err;
  ASSERT_TRUE(parse_type_stream(tree, ty, err));
  EXPECT_EQ(shape(tree, ty), "Group(Path(Vec<Path(u8)>))");
  EXPECT_EQ(ty->first, 0_tok);
  // Ranges are half open, so `last` equals the end of the stream. This has to be checked before
  // more tokens are appended below, as they move the end.
  EXPECT_EQ(ty->last, ts.end());

  // `$t::Assoc` continues the group's path.
  ts.op("::");
  ts.ident("Assoc");
  // The stream has grown, so a new tree is built over it and `ty` is pointed at that tree's root.
  Tree tree2(ts);
  ASSERT_TRUE(parse_type_stream(tree2, ty, err));
  // No `Group` node remains: the path inside the group and the `::Assoc` after it merge into a
  // single `Path`.
  EXPECT_EQ(shape(tree2, ty), "Path(Vec<Path(u8)>::Assoc)");

  // `&$t` and a group in a generic argument.
  TokenStream ts3;
  ts3.ident("Box");
  ts3.punct('<');
  ts3.punct('&');
  syntax::TokenIndex g3 = ts3.open_group(Delimiter::None);
  ts3.ident("dyn");
  ts3.ident("Tr");
  ts3.close_group(g3);
  ts3.punct('>');
  Tree tree3(ts3);
  ASSERT_TRUE(parse_type_stream(tree3, ty, err));
  // With nothing continuing it, the group keeps its own `Group` node, here between the reference
  // and the trait object.
  EXPECT_EQ(shape(tree3, ty), "Path(Box<Reference(Group(TraitObject(dyn, TraitBound(Tr))))>)");
}

// Positions are line and column counted from 1: in `u8 u16` the second word is at `1:4`. `@-`
// means the input ran out and no token is left to point at.
struct FailCase {
  const char* text;
  const char* error;  // message @ position of its start
};

TEST(ParseType, Failures) {
  // Running out inside a delimited group points at its closing delimiter, so `[u8;]` reports
  // `1:5`; angle brackets are no such group, and `Vec<u8` reports `@-`. One trailing comma is
  // fine, but `Vec<u8,,>` fails at the second one, where a type must start. Tokens left after a
  // complete type give `unexpected token`, which is how the `+` in `&dyn A + B` is refused; `&(dyn
  // A + B)` parses.
  static const FailCase kCases[] = {
      {"", "unexpected end of input, expected type @-"},
      {"&", "unexpected end of input, expected type @-"},
      {"&'a", "unexpected end of input, expected type @-"},
      {"u8 u16", "unexpected token @1:4"},
      {",", "expected type @1:1"},
      {"*T", "expected `mut` or `const` keyword in raw pointer type @1:2"},
      {"Vec<u8 u16>", "expected `,` @1:8"},
      {"Vec<u8,,>", "expected type @1:8"},
      {"Vec<u8", "unexpected end of input, expected `,` @-"},
      {"(u8 u16)", "expected `,` @1:5"},
      {"(A, B C)", "expected `,` @1:7"},
      {"[u8 4]", "expected `;` @1:5"},
      {"[u8;]", "unexpected end of input, expected expression @1:5"},
      {"a::", "unexpected end of input, expected identifier @-"},
      {"a::<", "unexpected end of input, expected type @-"},
      {"<T as Tr>", "unexpected end of input, expected `::` @-"},
      {"<T as Tr>::", "unexpected end of input, expected identifier @-"},
      {"<T Tr>::X", "expected `>` @1:4"},
      {"::", "unexpected end of input, expected identifier @-"},
      {"Fn(u8) ->", "unexpected end of input, expected type @-"},
      {"fn(u8,,)", "expected type @1:7"},
      {"fn(..., u8)", "unexpected token @1:9"},
      {"extern \"C\" u8", "expected `fn` @1:12"},
      {"unsafe", "unexpected end of input, expected `fn` @-"},
      {"m!", "unexpected end of input, expected one of `(`, `[`, `{` @-"},
      // A lifetime alone is no type; with `dyn`, `impl` or `+` it is one
      // (the compiler's later checks refuse those without a trait).
      {"'a", "at least one trait is required for an object type @1:1"},
      {"impl", "unexpected end of input, expected identifier @-"},
      {"for<'a> dyn Fn()", "expected `fn` or a trait path after `for<...>` @1:9"},
      {"for<'a> [u8]", "expected `fn` or a trait path after `for<...>` @1:9"},
      {"use<'a>", "expected type @1:1"},
      {"dyn Tr + use<T,", "unexpected end of input, expected lifetime or identifier @-"},
      // `+` does not join after `&`: the compiler rejects `&dyn A + B` too.
      {"&dyn A + B", "unexpected token @1:8"},
      {"&A + B", "unexpected token @1:4"},
      {"fn() -> A + B", "unexpected token @1:11"},
  };
  for (const FailCase& c : kCases) {
    auto parsed = parse_fragment(c.text, Fragment::Type);
    EXPECT_FALSE(parsed->ok) << c.text;
    EXPECT_EQ(parsed->error_text(), c.error) << c.text;
  }
}

// Deep nesting is a clean error at the token where the limit is passed,
// whatever the construct.
TEST(ParseType, NestingLimit) {
  // Must stay above `kMaxNesting`, or no input here would reach the limit and the expected span id
  // below would not exist.
  constexpr int kDepth = 10000;
  {
    // Ten thousand parentheses, built directly; each gets its own span id.
    TokenStream ts;
    std::vector<TokenIndex> open;
    for (int i = 0; i < kDepth; ++i) {
      // Ids start at 1 and rise inward, so the id equals the depth of the parenthesis.
      SpanId id = static_cast<SpanId>(i + 1);
      // The same id fills all three span arguments, so an error names the group whichever of them
      // it uses.
      open.push_back(ts.open_group(Delimiter::Parenthesis, id, id, id));
    }
    ts.ident("u8");
    // Groups nest, so the innermost, opened last, has to be closed first.
    for (auto it = open.rbegin(); it != open.rend(); ++it) ts.close_group(*it);
    Tree tree(ts);
    const Node* ty = nullptr;
    Error err;
    EXPECT_FALSE(parse_type_stream(tree, ty, err));
    ASSERT_FALSE(err.message.empty());
    EXPECT_EQ(err.message, "nesting too deep");
    // One level per parenthesis: the group past the limit carries the error.
    EXPECT_EQ(err.start, static_cast<SpanId>(kMaxNesting + 1));
  }
  {
    // Every recursive form: prefixes that each open one level.
    struct Deep {
      const char* open;
      const char* inner;
      const char* close;
    };
    // Each `open` adds at least one level; `Tr<Item: Tr<` adds two, one through the constraint and
    // one through its bound. `[u8; ` nests through the array length, so its recursion runs through
    // an expression instead of a type. The tuple form closes with `,)` to differ from the plain
    // parentheses tested above.
    static const Deep kForms[] = {
        {"Vec<", "u8", ">"},        {"&", "u8", ""},           {"*const ", "u8", ""},
        {"fn() -> ", "u8", ""},     {"[", "u8", "]"},          {"(", "u8", ",)"},
        {"dyn Tr<", "u8", ">"},     {"impl Fn(", "u8", ")"},   {"<", "T", " as Tr>::X"},
        {"for<'a> fn(", "u8", ")"}, {"Tr<Item = ", "u8", ">"}, {"Tr<Item: Tr<", "u8", ">>"},
        {"[u8; ", "0", "]"},
    };
    for (const Deep& d : kForms) {
      std::string text;
      // Opening and closing parts are repeated equally often around one `inner`: three rounds of
      // `[` would give `[[[u8]]]`. The text is therefore balanced, and depth is the only reason to
      // fail.
      for (int i = 0; i < kDepth; ++i) text += d.open;
      text += d.inner;
      for (int i = 0; i < kDepth; ++i) text += d.close;
      auto parsed = parse_fragment(text, Fragment::Type);
      EXPECT_FALSE(parsed->ok) << d.open;
      ASSERT_FALSE(parsed->error.message.empty()) << d.open;
      EXPECT_EQ(parsed->error.message, "nesting too deep") << d.open;
      // The limit is hit at a real token, so the error must carry that token's span and not fall
      // back to the call site. The exact column is left open because forms differ in levels per
      // repeat.
      EXPECT_NE(parsed->error.start, kCallSite) << d.open;
    }
  }
  {
    // The limit holds inside a derive input as well, through bounds.
    std::string text = "struct S<T: ";
    for (int i = 0; i < kDepth; ++i) text += "Tr<";
    // The repeated `>` closes every `Tr<`; the one in the last string closes the generics of `S`.
    text += "u8" + std::string(kDepth, '>') + "> { a: T }";
    auto parsed = testing::parse_input(text);
    EXPECT_FALSE(parsed->ok);
    EXPECT_EQ(parsed->error.message, "nesting too deep");
  }
}

// Where-predicate lists over a whole stream, as a bound string gives them.
TEST(ParsePredicateList, Lists) {
  struct Case {
    const char* text;
    const char* shapes;  // predicates joined by " | "
    // Kept apart because the shapes show no comma: `T: Clone` and `T: Clone,` have equal pictures
    // and differ only in this flag.
    bool trailing_comma;
  };
  // Empty and blank input are valid and give no predicates. `T:` with no bounds is a valid
  // predicate too. A lifetime on the left gives `PredicateLifetime`, whose bounds are lifetimes;
  // anything else is read as a type. A leading `for<'x>` belongs to the predicate itself and not
  // to its first bound.
  static const Case kCases[] = {
      {"", "", false},
      {"   ", "", false},
      {"T: Clone", "PredicateType(Path(T), TraitBound(Clone))", false},
      {"T: Clone,", "PredicateType(Path(T), TraitBound(Clone))", true},
      {"T: Clone, U: Default,",
       "PredicateType(Path(T), TraitBound(Clone)) | PredicateType(Path(U), TraitBound(Default))",
       true},
      {"'a: 'b + 'c", "PredicateLifetime('a, 'b, 'c)", false},
      {"for<'x> F: Fn(&'x u8)",
       "PredicateType(BoundLifetimes(for, LifetimeParam('x)), Path(F), "
       "TraitBound(Fn(Reference('x, Path(u8)))))",
       false},
      {"T:", "PredicateType(Path(T))", false},
      {"Vec<T>: Into<u8> + ?Sized",
       "PredicateType(Path(Vec<Path(T)>), TraitBound(Into<Path(u8)>), TraitBound(Sized))", false},
      {"<T as Tr>::X: Copy", "PredicateType(Path(QSelf(Path(T), as), Tr::X), TraitBound(Copy))",
       false},
  };
  for (const Case& c : kCases) {
    auto parsed = parse_fragment(c.text, Fragment::Predicates);
    ASSERT_TRUE(parsed->ok) << c.text << ": " << parsed->error_text();
    std::string shapes;
    for (const Node* pred : parsed->predicates.predicates) {
      // The separator goes in only between predicates, so a single one is compared without it and
      // an empty list gives an empty string.
      if (!shapes.empty()) shapes += " | ";
      shapes += shape(*parsed->tree, pred);
    }
    EXPECT_EQ(shapes, c.shapes) << c.text;
    EXPECT_EQ(parsed->predicates.trailing_comma, c.trailing_comma) << c.text;
  }
}

TEST(ParsePredicateList, Failures) {
  // After a comma the list may end or another predicate must start, so in `T: Clone,,` the second
  // comma is where a type was expected. In `'a: T` the bounds accept lifetimes only; they end
  // empty before `T`, and the list then wants a comma at `1:5`.
  static const FailCase kCases[] = {
      {",", "expected type @1:1"},
      {"T: Clone,,", "expected type @1:10"},
      {"T", "unexpected end of input, expected `:` @-"},
      {"T: Clone U: Copy", "expected `,` @1:10"},
      {"'a: T", "expected `,` @1:5"},
      {"T: 3", "expected identifier @1:4"},
  };
  for (const FailCase& c : kCases) {
    auto parsed = parse_fragment(c.text, Fragment::Predicates);
    EXPECT_FALSE(parsed->ok) << c.text;
    EXPECT_EQ(parsed->error_text(), c.error) << c.text;
    // A failure leaves no partial result: in `T: Clone,,` the first predicate is complete, yet the
    // list comes back empty.
    EXPECT_TRUE(parsed->predicates.predicates.empty()) << c.text;
  }
}

}  // namespace
}  // namespace purgify::syntax
