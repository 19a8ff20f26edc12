// The derive-input grammar: attributes and meta items, visibility, generics,
// where clauses, every shape of struct, enum and union, node ranges, and the
// failures with their messages and positions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "parse_helpers.hpp"
#include "tools/render.hpp"

namespace purgify::syntax {
namespace {

using testing::nodes_in;
using testing::parse_input;
using testing::shape;

// One row of a table: `text` is a whole derive input, and `shape` is the picture expected for just
// the part that the running test picks out, not for the whole tree.
struct Case {
  const char* text;
  const char* shape;
};

// Parses every text and compares the picture of one part of it.
template <class Part>
void expect_parts(const Case* cases, std::size_t n, Part part) {
  // Each row is parsed on its own, so no state passes between rows. `part` gets the root and
  // returns the node to draw, which lets one loop serve visibility, fields, generics, where
  // clauses and data alike.
  for (std::size_t i = 0; i < n; ++i) {
    const Case& c = cases[i];
    auto parsed = parse_input(c.text);
    // This must be an ASSERT: a failed parse has a null root, which the `part` helpers would
    // dereference. In a helper function it returns only from `expect_parts`, so the remaining rows
    // are skipped while the calling test goes on to its next statement.
    ASSERT_TRUE(parsed->ok) << c.text << ": " << parsed->error_text();
    EXPECT_EQ(shape(parsed->tree(), part(parsed->root())), c.shape) << c.text;
    // Both sides are rendered with source positions, so equal strings mean that the root's range
    // spans the whole stream, including leading attributes and a closing `;`. A root that began
    // after its attributes or stopped early would still have the right shape above but fail here.
    EXPECT_EQ(parsed->text(parsed->root(), true), render(parsed->stream(), &parsed->map)) << c.text;
    testing::expect_nested_ranges(parsed->tree(), parsed->root());
  }
}

const Node* vis_of(const Node* root) { return root->child(slot::DeriveInput::vis); }
const Node* generics_of(const Node* root) { return root->child(slot::DeriveInput::generics); }
const Node* data_of(const Node* root) { return root->child(slot::DeriveInput::data); }
// The where clause hangs off the Generics node even for a tuple struct, where it is written after
// the fields. The result is null when the input has no `where`. Generics itself is present even
// for `struct S;`, so the first step needs no null check on a parsed root.
const Node* where_of(const Node* root) {
  return generics_of(root)->child(slot::Generics::where_clause);
}
const Node* first_field(const Node* root) { return testing::find_node(root, NodeKind::Field); }
// The search covers the whole tree rather than the root's own attribute list, so it also finds a
// doc comment sitting on a field when the struct itself has no attribute.
const Node* first_attr(const Node* root) { return testing::find_node(root, NodeKind::Attribute); }

// An absent visibility is still a node, `VisInherited`, not a null child. The path form keeps its
// `in` token in the picture, which tells `pub(in a::b)` apart from the short forms `crate`, `self`
// and `super`, where the word stands alone in the parentheses.
TEST(ParseItems, Visibility) {
  static const Case kCases[] = {
      {"struct S;", "VisInherited"},
      {"pub struct S;", "VisPublic(pub)"},
      {"pub(crate) struct S;", "VisRestricted(pub, crate)"},
      {"pub(self) struct S;", "VisRestricted(pub, self)"},
      {"pub(super) struct S;", "VisRestricted(pub, super)"},
      {"pub(in a::b) struct S;", "VisRestricted(pub, in, a::b)"},
      {"pub(in crate::m) struct S;", "VisRestricted(pub, in, crate::m)"},
      {"pub(in ::a) struct S;", "VisRestricted(pub, in, ::a)"},
  };
  expect_parts(kCases, std::size(kCases), vis_of);

  // On fields, `pub (...)` with anything but one of the short forms is a
  // public field of tuple type.
  static const Case kFields[] = {
      {"struct S(pub (A, B));", "Field(VisPublic(pub), Tuple(Path(A), Path(B)))"},
      {"struct S(pub (crate::A));", "Field(VisPublic(pub), Paren(Path(crate::A)))"},
      {"struct S(pub(crate) u8);", "Field(VisRestricted(pub, crate), Path(u8))"},
      {"struct S { pub(super) a: u8 }", "Field(VisRestricted(pub, super), a, Path(u8))"},
      {"struct S(pub(in a) (u8));", "Field(VisRestricted(pub, in, a), Paren(Path(u8)))"},
  };
  // Seeing `crate` after the parenthesis is not enough to choose: `pub (crate::A)` goes on after
  // the word, so it is a public field of parenthesized type, while `pub(crate) u8` is a restricted
  // one. In `pub(in a) (u8)` the first group belongs to the visibility and the second to the type.
  expect_parts(kFields, std::size(kFields), first_field);
}

// `$vis` from a macro arrives in an invisible group, empty when inherited.
TEST(ParseItems, VisibilityInInvisibleGroup) {
  // With `false` the group stays empty and must read as inherited; with `true` it holds a lone
  // `pub`. In both runs the parser has to step over the group and still find `struct` after it.
  for (bool pub : {false, true}) {
    // The stream is built token by token because an invisible group has no spelling in source
    // text, so `parse_input` can't produce one from a string.
    TokenStream ts;
    // The index returned here is what `close_group` needs later; whatever is pushed between the
    // two calls lies inside the group.
    syntax::TokenIndex g = ts.open_group(Delimiter::None);
    if (pub) ts.ident("pub");
    ts.close_group(g);
    ts.ident("struct");
    ts.ident("S");
    ts.punct(';');
    DeriveInput input;
    Error err;
    // The stream is moved into the parse, so `ts` is not read again; the picture below is drawn
    // from `input` alone. The ASSERT stops the test before a missing root could be used.
    ASSERT_TRUE(parse_derive_input(std::move(ts), input, err)) << err.message;
    EXPECT_EQ(shape(*input.tree, vis_of(input.root)), pub ? "VisPublic(pub)" : "VisInherited");
  }
}

// In a lifetime parameter's picture the first name is the parameter and the rest are its bounds,
// so `'a: 'b + 'c` gives `LifetimeParam('a, 'b, 'c)`. A colon with no bounds, as in `T:` or `'c:`,
// draws the same as no colon. The `?` of `?Sized` is not drawn. `Iterator<Item = Vec<u8>>>` checks
// that three adjacent `>` close three separate lists. A const default may be a literal, a negated
// literal, a block or a path, and is shown as its raw tokens.
TEST(ParseItems, Generics) {
  static const Case kCases[] = {
      {"struct S;", "Generics"},
      {"struct S<>;", "Generics"},
      {"struct S<'a>;", "Generics(LifetimeParam('a))"},
      {"struct S<'a: 'b + 'c, 'b, 'c:>;",
       "Generics(LifetimeParam('a, 'b, 'c), LifetimeParam('b), LifetimeParam('c))"},
      {"struct S<T>;", "Generics(TypeParam(T))"},
      {"struct S<T:>;", "Generics(TypeParam(T))"},
      {"struct S<T: Clone + ?Sized = u8>;",
       "Generics(TypeParam(T, TraitBound(Clone), TraitBound(Sized), Path(u8)))"},
      {"struct S<T: 'a + Tr<'a, X = u8>,>;",
       "Generics(TypeParam(T, 'a, TraitBound(Tr<'a, AssocType(X, Path(u8))>)))"},
      {"struct S<T: Iterator<Item = Vec<u8>>>;",
       "Generics(TypeParam(T, TraitBound(Iterator<AssocType(Item, Path(Vec<Path(u8)>))>)))"},
      {"struct S<F: for<'a> Fn(&'a u8) -> u8>;",
       "Generics(TypeParam(F, TraitBound(BoundLifetimes(for, LifetimeParam('a)), "
       "Fn(Reference('a, Path(u8))) -> Path(u8))))"},
      {"struct S<T = Vec<u8>>;", "Generics(TypeParam(T, Path(Vec<Path(u8)>)))"},
      {"struct S<const N: usize>;", "Generics(ConstParam(const, N, Path(usize)))"},
      {"struct S<const N: usize = 3>;", "Generics(ConstParam(const, N, Path(usize), Expr[3]))"},
      {"struct S<const N: i32 = -1>;", "Generics(ConstParam(const, N, Path(i32), Expr[- 1]))"},
      {"struct S<const N: usize = { 1 + 2 }>;",
       "Generics(ConstParam(const, N, Path(usize), Expr[{ 1 + 2 }]))"},
      {"struct S<const N: usize = M>;", "Generics(ConstParam(const, N, Path(usize), Expr[M]))"},
      {"struct S<const N: usize = a::M>;",
       "Generics(ConstParam(const, N, Path(usize), Expr[a :: M]))"},
      {"struct S<#[cfg(x)] T, #[a] 'a, #[b] #[c] const N: bool = true,>;",
       "Generics(TypeParam(# [ cfg ( x ) ], T), LifetimeParam(# [ a ], 'a), "
       "ConstParam(# [ b ], # [ c ], const, N, Path(bool), Expr[true]))"},
      {"struct S<'a, T: 'a, const N: usize, U = T>;",
       "Generics(LifetimeParam('a), TypeParam(T, 'a), ConstParam(const, N, Path(usize)), "
       "TypeParam(U, Path(T)))"},
      {"struct S<r#type, Größe>;", "Generics(TypeParam(r#type), TypeParam(Größe))"},
  };
  // None of these rows has a where clause, so the pictures hold parameters only, in source order
  // with lifetimes, types and consts mixed as written.
  expect_parts(kCases, std::size(kCases), generics_of);
}

// The clause can stand in front of braces, after the parentheses of a tuple struct, or before the
// `;` of a unit struct, and lands in the same slot each time. A bare `where` is valid and gives a
// node without predicates. A leading `for<'a>` belongs to the predicate, so it comes before the
// bounded type in the picture.
TEST(ParseItems, WhereClauses) {
  static const Case kCases[] = {
      {"struct S<T> where T: Clone { a: T }",
       "WhereClause(where, PredicateType(Path(T), "
       "TraitBound(Clone)))"},
      {"struct S<T> where T: Clone, { a: T }",
       "WhereClause(where, PredicateType(Path(T), TraitBound(Clone)))"},
      {"struct S where { a: u8 }", "WhereClause(where)"},
      {"struct S<T> where T:, { a: T }", "WhereClause(where, PredicateType(Path(T)))"},
      {"struct S<'a, 'b> where 'a: 'b + 'static, { a: &'a u8 }",
       "WhereClause(where, PredicateLifetime('a, 'b, 'static))"},
      {"struct S<F> where for<'a> F: Fn(&'a u8), F: Send + 'static { f: F }",
       "WhereClause(where, PredicateType(BoundLifetimes(for, LifetimeParam('a)), Path(F), "
       "TraitBound(Fn(Reference('a, Path(u8))))), PredicateType(Path(F), TraitBound(Send), "
       "'static))"},
      {"struct S<T> where Vec<T>: Clone, <T as Tr>::X: Copy { a: T }",
       "WhereClause(where, PredicateType(Path(Vec<Path(T)>), TraitBound(Clone)), "
       "PredicateType(Path(QSelf(Path(T), as), Tr::X), TraitBound(Copy)))"},
      {"struct S<T>(T) where T: Clone;",
       "WhereClause(where, PredicateType(Path(T), TraitBound(Clone)))"},
      {"struct S<T>(T) where T: Clone,;",
       "WhereClause(where, PredicateType(Path(T), TraitBound(Clone)))"},
      {"struct S<T> where T: Clone;",
       "WhereClause(where, PredicateType(Path(T), TraitBound(Clone)))"},
      {"enum E<T> where T: Clone { A(T) }",
       "WhereClause(where, PredicateType(Path(T), TraitBound(Clone)))"},
      {"union U<T> where T: Copy { a: T }",
       "WhereClause(where, PredicateType(Path(T), TraitBound(Copy)))"},
  };
  expect_parts(kCases, std::size(kCases), where_of);

  // The where clause's range ends after its trailing comma; each predicate's
  // range stops before the comma that follows it.
  auto parsed = parse_input("struct S<T, U>(T, U) where T: Clone, U: Into<T>,;");
  ASSERT_TRUE(parsed->ok) << parsed->error_text();
  const Node* wc = where_of(parsed->root());
  EXPECT_EQ(parsed->text(wc), "where T : Clone , U : Into < T >,");
  std::vector<const Node*> preds = nodes_in(wc->list(slot::WhereClause::predicates));
  // The count must hold before indexing, hence ASSERT. It also shows that the comma after
  // `Into<T>` ends the second predicate and does not start an empty third.
  ASSERT_EQ(preds.size(), 2u);
  EXPECT_EQ(parsed->text(preds[0]), "T : Clone");
  EXPECT_EQ(parsed->text(preds[1]), "U : Into < T >");
  // Although the clause is a child of Generics, its tokens lie outside the Generics range, which
  // stops at `>`. Here the fields `(T, U)` come between the two, so a range covering both would
  // swallow the fields. Code that rewrites the generics by range must handle the clause
  // separately.
  EXPECT_EQ(parsed->text(generics_of(parsed->root())), "< T , U >");
  // No clause at all gives a null child, unlike a bare `where`, which gives an empty node; callers
  // have to tell the two apart.
  EXPECT_EQ(generics_of(parse_input("struct S;")->root())->child(slot::Generics::where_clause),
            nullptr);
}

// The delimiter decides the kind of fields, not whether any exist: `{}` is FieldsNamed, `()` is
// FieldsUnnamed, and only a plain `;` is FieldsUnit. A trailing comma adds no field. Raw
// identifiers keep their `r#`. `union` is an ordinary name here, usable for the struct, a field
// and a type at once.
TEST(ParseItems, StructShapes) {
  static const Case kCases[] = {
      {"struct S;", "DataStruct(struct, FieldsUnit)"},
      {"struct S {}", "DataStruct(struct, FieldsNamed)"},
      {"struct S();", "DataStruct(struct, FieldsUnnamed)"},
      {"struct S { a: u8, pub b: T, }",
       "DataStruct(struct, FieldsNamed(Field(VisInherited, a, Path(u8)), "
       "Field(VisPublic(pub), b, Path(T))))"},
      {"struct S(pub u8, T,);",
       "DataStruct(struct, FieldsUnnamed(Field(VisPublic(pub), Path(u8)), "
       "Field(VisInherited, Path(T))))"},
      {"struct S { #[a] #[b(c)] x: [u8; 32] }",
       "DataStruct(struct, FieldsNamed(Field(# [ a ], # [ b ( c ) ], VisInherited, x, "
       "Array(Path(u8), Expr[32]))))"},
      {"struct S(#[a] &'static str);",
       "DataStruct(struct, FieldsUnnamed(Field(# [ a ], VisInherited, "
       "Reference('static, Path(str)))))"},
      {"struct r#struct { r#type: r#enum, r#fn: u8 }",
       "DataStruct(struct, FieldsNamed(Field(VisInherited, r#type, Path(r#enum)), "
       "Field(VisInherited, r#fn, Path(u8))))"},
      {"struct Größe { ähnlich: Straße, 名前: 型 }",
       "DataStruct(struct, FieldsNamed(Field(VisInherited, ähnlich, Path(Straße)), "
       "Field(VisInherited, 名前, Path(型))))"},
      {"struct union { union: union }",
       "DataStruct(struct, FieldsNamed(Field(VisInherited, union, Path(union))))"},
  };
  expect_parts(kCases, std::size(kCases), data_of);
}

// A discriminant comes last in the variant's picture, after the fields, and may follow any of the
// field kinds, as `A() = 3` shows. In `union union { union: union }` only the first word acts as
// the keyword, because a name follows it.
TEST(ParseItems, EnumAndUnionShapes) {
  static const Case kCases[] = {
      {"enum E {}", "DataEnum(enum)"},
      {"enum E { A }", "DataEnum(enum, Variant(A, FieldsUnit))"},
      {"enum E { A, B(u8, T), C { x: u8 }, }",
       "DataEnum(enum, Variant(A, FieldsUnit), Variant(B, FieldsUnnamed(Field(VisInherited, "
       "Path(u8)), Field(VisInherited, Path(T)))), Variant(C, FieldsNamed(Field(VisInherited, "
       "x, Path(u8)))))"},
      {"enum E { A = 1, #[a] B = 1 + 2 }",
       "DataEnum(enum, Variant(A, FieldsUnit, Expr[1]), Variant(# [ a ], B, FieldsUnit, "
       "Expr[1 + 2]))"},
      {"enum E { A() = 3, B {} }",
       "DataEnum(enum, Variant(A, FieldsUnnamed, Expr[3]), Variant(B, FieldsNamed))"},
      // A visibility on a variant is accepted and dropped, as the compiler's
      // parser does; the variant's range still covers it.
      {"enum E { pub A, pub(crate) B(u8) }",
       "DataEnum(enum, Variant(A, FieldsUnit), Variant(B, FieldsUnnamed(Field(VisInherited, "
       "Path(u8)))))"},
      {"enum r#enum { r#type, Größe(r#struct) }",
       "DataEnum(enum, Variant(r#type, FieldsUnit), Variant(Größe, "
       "FieldsUnnamed(Field(VisInherited, Path(r#struct)))))"},
      {"union U { a: u8, pub b: f32 }",
       "DataUnion(union, FieldsNamed(Field(VisInherited, a, Path(u8)), Field(VisPublic(pub), b, "
       "Path(f32))))"},
      {"union U {}", "DataUnion(union, FieldsNamed)"},
      {"union union { union: union }",
       "DataUnion(union, FieldsNamed(Field(VisInherited, union, Path(union))))"},
  };
  expect_parts(kCases, std::size(kCases), data_of);

  auto parsed = parse_input("enum E { pub A = 1 , B }");
  ASSERT_TRUE(parsed->ok);
  const Node* v = testing::find_node(parsed->root(), NodeKind::Variant);
  // The range starts at the dropped `pub`, so the token is still written back even though no
  // visibility node records it. It ends after the discriminant and leaves the separating comma
  // out.
  EXPECT_EQ(parsed->text(v), "pub A = 1");
  // The data range runs from the `enum` keyword through the closing brace, so it takes in the name
  // and the commas between variants.
  EXPECT_EQ(parsed->text(data_of(parsed->root())), "enum E { pub A = 1 , B }");
}

// A list written with parentheses, brackets or braces gives the same MetaList, and its arguments
// do not show in the picture. Doc comments arrive as `doc = "..."` with their inner spaces kept:
// `/// Docs.` becomes `" Docs."`. A keyword such as `type` is accepted as an attribute path
// without `r#`.
TEST(ParseItems, AttributesAndMeta) {
  static const Case kCases[] = {
      {"#[a] struct S;", "Attribute(AttrStyleOuter, MetaPath(a))"},
      {"#[a::b(c, d)] struct S;", "Attribute(AttrStyleOuter, MetaList(a::b))"},
      {"#[doc = \"x\"] struct S;", "Attribute(AttrStyleOuter, MetaNameValue(doc, Expr[\"x\"]))"},
      {"#[purgify[drop]] struct S;", "Attribute(AttrStyleOuter, MetaList(purgify))"},
      {"#[purgify{drop}] struct S;", "Attribute(AttrStyleOuter, MetaList(purgify))"},
      {"#[r#type] struct S;", "Attribute(AttrStyleOuter, MetaPath(r#type))"},
      {"#[type] struct S;", "Attribute(AttrStyleOuter, MetaPath(type))"},
      {"#[::a::b = 1 + 2] struct S;",
       "Attribute(AttrStyleOuter, MetaNameValue(::a::b, Expr[1 + 2]))"},
      {"#[cfg_attr(feature = \"x\", derive(Debug))] struct S;",
       "Attribute(AttrStyleOuter, MetaList(cfg_attr))"},
      {"/// Docs.\nstruct S;", "Attribute(AttrStyleOuter, MetaNameValue(doc, Expr[\" Docs.\"]))"},
      {"/** Block. */ struct S;",
       "Attribute(AttrStyleOuter, MetaNameValue(doc, Expr[\" Block. \"]))"},
      {"struct S { /// f\n a: u8 }", "Attribute(AttrStyleOuter, MetaNameValue(doc, Expr[\" f\"]))"},
  };
  auto attr_shape = [](const Node* root) {
    const Node* a = first_attr(root);
    return a;
  };
  for (const Case& c : kCases) {
    auto parsed = parse_input(c.text);
    ASSERT_TRUE(parsed->ok) << c.text << ": " << parsed->error_text();
    const Node* a = attr_shape(parsed->root());
    // The next statement reads two children of `a`, so a null must end the test here; in a test
    // body the ASSERT leaves the whole test, not just this row.
    ASSERT_NE(a, nullptr) << c.text;
    // The generic picture shows an attribute as its text; show its parts.
    std::string got = "Attribute(" + shape(parsed->tree(), a->child(slot::Attribute::style)) +
                      ", " + shape(parsed->tree(), a->child(slot::Attribute::meta)) + ")";
    EXPECT_EQ(got, c.shape) << c.text;
    testing::expect_nested_ranges(parsed->tree(), parsed->root());
  }

  // A list's tokens are kept raw: the group itself, in both slots.
  auto parsed = parse_input("#[m(a b, {c})] #[n] pub struct S;");
  ASSERT_TRUE(parsed->ok);
  std::vector<const Node*> attrs = nodes_in(parsed->root()->list(slot::DeriveInput::attrs));
  ASSERT_EQ(attrs.size(), 2u);
  const Node* meta = attrs[0]->child(slot::Attribute::meta);
  // Slots are specific to a node kind, so the kind is settled before any MetaList slot is read.
  ASSERT_TRUE(meta->is(NodeKind::MetaList));
  TokenIndex group = meta->token(slot::MetaList::delimiter);
  EXPECT_EQ(meta->token(slot::MetaList::tokens), group);
  // `next(group)` steps past the whole group, not to its first inner token, so the half-open range
  // holds both delimiters and the nested `{c}`.
  EXPECT_EQ(render(parsed->stream(), group, parsed->stream().next(group)), "( a b , { c } )");
  EXPECT_EQ(parsed->text(attrs[0]), "# [ m ( a b , { c } ) ]");
  EXPECT_EQ(parsed->text(attrs[1]), "# [ n ]");
}

// Meta lists inside `#[m(...)]`, as the attribute readers parse them.
TEST(ParseItems, MetaList) {
  // A row gives only what goes between the parentheses. The prefix `#[m(` takes four columns, so
  // the arguments start at column 5. In `skip skip` the second word begins five columns later,
  // hence `@1:10`. In `a =` the input ends at the closing parenthesis, which sits at column 8, and
  // the error points there.
  struct MetaCase {
    const char* args;
    const char* result;  // item pictures joined by " | ", or the error
  };
  static const MetaCase kCases[] = {
      {"", ""},
      {"skip", "MetaPath(skip)"},
      {"skip,", "MetaPath(skip)"},
      {"skip, bound = \"T: Clone\", drop(x), a::b",
       "MetaPath(skip) | MetaNameValue(bound, Expr[\"T: Clone\"]) | MetaList(drop) | "
       "MetaPath(a::b)"},
      {"skip skip", "expected `,` @1:10"},
      {",", "expected identifier @1:5"},
      {"skip,,", "expected identifier @1:10"},
      {"\"x\"", "expected identifier @1:5"},
      {"a =", "unexpected end of input, expected expression @1:8"},
      {"a::", "unexpected end of input, expected identifier @1:8"},
  };
  for (const MetaCase& c : kCases) {
    std::string text = std::string("#[m(") + c.args + ")] struct S;";
    auto parsed = parse_input(text);
    // The outer parse must succeed even for rows whose arguments are malformed, since it stores
    // the group without looking inside. Errors in the arguments appear only once `parse_meta_list`
    // runs.
    ASSERT_TRUE(parsed->ok) << text << ": " << parsed->error_text();
    const Node* meta = first_attr(parsed->root())->child(slot::Attribute::meta);
    std::vector<const Node*> items;
    Error err;
    std::string result;
    if (parse_meta_list(*parsed->input.tree, meta->token(slot::MetaList::tokens), items, err)) {
      for (const Node* item : items) {
        // The separator goes in front of every item but the first, so an empty list leaves the
        // result empty, as the first row expects.
        if (!result.empty()) result += " | ";
        result += shape(parsed->tree(), item);
      }
    } else {
      result = testing::describe(err, parsed->map);
      // A failure hands back no items, even when some were already read: in `skip,,` the first
      // `skip` is well formed, yet the list must be empty.
      EXPECT_TRUE(items.empty());
    }
    EXPECT_EQ(result, c.result) << text;
  }
}

// A position of `-` means the tokens ran out at the top level, where there is nothing left to
// point at. Running out inside a group points at its closing delimiter instead: `struct S { a: }`
// reports column 15, the brace.
struct FailCase {
  const char* text;
  const char* error;  // message @ position of its start
};

// The list of expected tokens depends on what has been read. After `struct S` it offers `where`,
// both field forms and `;`, but after `struct S(u8)` only `where` and `;`, and after a following
// `where` just `;`. `union {}` fails at its first token, because without a name after it `union`
// is not taken as the keyword. Angle brackets are not groups, so `struct S<T = >;` reports the `>`
// itself as a wrong token rather than an end of input.
TEST(ParseItems, Failures) {
  static const FailCase kCases[] = {
      {"", "unexpected end of input, expected one of: `struct`, `enum`, `union` @-"},
      {"pub", "unexpected end of input, expected one of: `struct`, `enum`, `union` @-"},
      {"fn f() {}", "expected one of: `struct`, `enum`, `union` @1:1"},
      {"union {}", "expected one of: `struct`, `enum`, `union` @1:1"},
      {"pub(crate) trait T {}", "expected one of: `struct`, `enum`, `union` @1:12"},
      {"struct", "unexpected end of input, expected identifier @-"},
      {"struct 3;", "expected identifier @1:8"},
      {"struct struct;", "expected identifier @1:8"},
      {"struct S",
       "unexpected end of input, expected one of: `where`, parentheses, curly "
       "braces, `;` @-"},
      {"struct S = 1;", "expected one of: `where`, parentheses, curly braces, `;` @1:10"},
      {"struct S(u8)", "unexpected end of input, expected one of: `where`, `;` @-"},
      {"struct S(u8) {}", "expected one of: `where`, `;` @1:14"},
      {"struct S(u8) where", "unexpected end of input, expected `;` @-"},
      {"struct S where T: X", "unexpected end of input, expected one of: curly braces, `;` @-"},
      {"struct S where (u8);", "expected `:` @1:20"},
      // Stray tokens after the definition.
      {"struct S; x", "unexpected token @1:11"},
      {"struct S {} ;", "unexpected token @1:13"},
      {"enum E {} {}", "unexpected token @1:11"},
      {"struct S(u8); struct T;", "unexpected token @1:15"},
      // Fields and variants.
      {"struct S { a u8 }", "expected `:` @1:14"},
      {"struct S { a: u8 b: u8 }", "expected `,` @1:18"},
      {"struct S { a: }", "unexpected end of input, expected type @1:15"},
      {"struct S { , }", "expected identifier @1:12"},
      {"struct S { #[a] }", "unexpected end of input, expected identifier @1:17"},
      {"struct S { pub }", "unexpected end of input, expected identifier @1:16"},
      {"struct S(u8 u16);", "expected `,` @1:13"},
      {"struct S(,);", "expected type @1:10"},
      {"enum E { A B }", "expected `,` @1:12"},
      {"enum E { A = }", "unexpected end of input, expected expression @1:14"},
      {"enum E { 3 }", "expected identifier @1:10"},
      {"enum E", "unexpected end of input, expected curly braces @-"},
      {"enum E;", "expected curly braces @1:7"},
      {"union U;", "expected curly braces @1:8"},
      {"union U(u8);", "expected curly braces @1:8"},
      {"union U { a }", "unexpected end of input, expected `:` @1:13"},
      // Generics.
      {"struct S<T U>;", "expected `,` @1:12"},
      {"struct S<3>;", "expected one of: lifetime, identifier, `const` @1:10"},
      {"struct S<T;", "expected `,` @1:11"},
      {"struct S<'a: T>;", "expected `,` @1:14"},
      {"struct S<const N>;", "expected `:` @1:17"},
      {"struct S<const N: usize = >;", "expected a literal, a block or a path @1:27"},
      {"struct S<T = >;", "expected type @1:14"},
      {"struct S<T: 3>;", "expected identifier @1:13"},
      {"struct S where T { }", "expected `:` @1:18"},
      {"struct S where 'a: T {}", "expected one of: curly braces, `;` @1:20"},
      // Attributes and visibility.
      {"#![doc = \"x\"] struct S;", "an inner attribute is not permitted in this context @1:1"},
      {"struct S { #![a] b: u8 }", "an inner attribute is not permitted in this context @1:12"},
      {"# struct S;", "expected square brackets @1:3"},
      {"#[] struct S;", "unexpected end of input, expected identifier @1:3"},
      {"#[a b] struct S;", "unexpected token @1:5"},
      {"#[a = ] struct S;", "unexpected end of input, expected expression @1:7"},
      {"#[a] #[1] struct S;", "expected identifier @1:8"},
      {"pub(in) struct S;", "unexpected end of input, expected identifier @1:7"},
      {"pub(in a b) struct S;", "unexpected token @1:10"},
      {"pub(crate) pub struct S;", "expected one of: `struct`, `enum`, `union` @1:12"},
  };
  for (const FailCase& c : kCases) {
    auto parsed = parse_input(c.text);
    EXPECT_FALSE(parsed->ok) << c.text;
    EXPECT_EQ(parsed->error_text(), c.error) << c.text;
    // A failed parse exposes no partial tree, including when the definition was complete and only
    // a stray token followed, as in `struct S; x`.
    EXPECT_EQ(parsed->root(), nullptr) << c.text;
  }
}

// Writing back a derive input copies its tokens: the root range holds every
// lexed token with its span, and each part's range holds exactly its own.
TEST(ParseItems, RangesWriteBackTheirTokens) {
  const char* text =
      "/// Docs\n"
      "#[derive(Purgify)] #[purgify(bound = \"T: Clone\")]\n"
      "pub(crate) struct Key<'a, T: Clone + 'a = u8, const N: usize = { 4 }>\n"
      "where\n"
      "    T: Default,\n"
      "    for<'b> &'b T: Into<u8>,\n"
      "{\n"
      "    pub bytes: [u8; N],\n"
      "    #[purgify(skip)] len: &'a <T as Tr>::Len,\n"
      "    r#type: fn(&T) -> Box<dyn Fn() + Send>,\n"
      "}\n";
  auto parsed = parse_input(text);
  ASSERT_TRUE(parsed->ok) << parsed->error_text();
  const Node* root = parsed->root();
  EXPECT_EQ(root->first, 0_tok);
  // Ranges are half-open: `first` is the first token and `last` is one past the final one, so the
  // root's `last` equals the stream's end.
  EXPECT_EQ(root->last, parsed->stream().end());
  TokenStream copy;
  // The copy is rendered with the same source map as the original, so the comparison covers the
  // spans carried along by `append` as well as the token text.
  copy.append(parsed->stream(), root->first, root->last);
  EXPECT_EQ(render(copy, &parsed->map), render(parsed->stream(), &parsed->map));
  testing::expect_nested_ranges(parsed->tree(), root);

  std::vector<const Node*> attrs = nodes_in(root->list(slot::DeriveInput::attrs));
  // The doc comment counts as an attribute, so it comes first, followed by `derive` and `purgify`.
  ASSERT_EQ(attrs.size(), 3u);
  EXPECT_EQ(parsed->text(attrs[0]), "# [ doc = \" Docs\" ]");
  EXPECT_EQ(parsed->text(attrs[2], true),
            "#@2:20 [@2:21 purgify@2:22 (@2:29 bound@2:30 =@2:36 \"T: Clone\"@2:38 ) ]");
  EXPECT_EQ(parsed->text(vis_of(root)), "pub ( crate )");
  std::vector<const Node*> params = nodes_in(generics_of(root)->list(slot::Generics::params));
  ASSERT_EQ(params.size(), 3u);
  EXPECT_EQ(parsed->text(params[0]), "'a");
  // A parameter's range includes its bounds and default but not the comma after it.
  EXPECT_EQ(parsed->text(params[1]), "T : Clone + 'a = u8");
  EXPECT_EQ(parsed->text(params[2]), "const N : usize = { 4 }");
  EXPECT_EQ(parsed->text(where_of(root)), "where T : Default , for < 'b > & 'b T : Into < u8 >,");

  // This chain relies on the input being a struct with braces: the slots of DataStruct and
  // FieldsNamed apply to those kinds only.
  std::vector<const Node*> fields =
      nodes_in(data_of(root)->child(slot::DataStruct::fields)->list(slot::FieldsNamed::named));
  ASSERT_EQ(fields.size(), 3u);
  EXPECT_EQ(parsed->text(fields[0]), "pub bytes : [ u8 ; N ]");
  // A field's range begins at its attributes and stops before the comma, so copying a field brings
  // its attributes along. To copy just the type, use the `ty` child, checked next.
  EXPECT_EQ(parsed->text(fields[1]), "# [ purgify ( skip ) ] len : & 'a < T as Tr >:: Len");
  EXPECT_EQ(parsed->text(fields[1]->child(slot::Field::ty)), "& 'a < T as Tr >:: Len");
  EXPECT_EQ(parsed->text(fields[2]), "r#type : fn ( & T ) -> Box < dyn Fn () + Send >");
}

}  // namespace
}  // namespace purgify::syntax
