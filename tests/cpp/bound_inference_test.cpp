// Which type parameters the Purgify derive bounds: order of first use, no
// repeats, one-segment paths only, the declared identifier with its span.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "attrs/bound_accumulator.hpp"
#include "attrs/purgify_attrs.hpp"
#include "derive_fixture.hpp"
#include "entry/entry.hpp"
#include "syntax/lex/lexer.hpp"
#include "syntax/parse/parser.hpp"
#include "tools/render.hpp"
#include "tools/source_map.hpp"
#include "tools/test_entries.hpp"

namespace purgify::attrs {
namespace {

using syntax::Delimiter;
using syntax::TokenStream;

struct Parsed {
  syntax::SourceMap map;
  syntax::DeriveInput input;
};

void parse_tokens(TokenStream tokens, Parsed& out) {
  syntax::Error err;
  ASSERT_TRUE(syntax::parse_derive_input(std::move(tokens), out.input, err)) << err.message;
}

void parse_source(std::string_view src, Parsed& out) {
  out.map = syntax::SourceMap(src);
  TokenStream tokens;
  syntax::Error lex_err;
  ASSERT_TRUE(syntax::lex(src, out.map, tokens, lex_err)) << lex_err.message;
  parse_tokens(std::move(tokens), out);
}

std::string joined(const std::vector<Ident>& idents) {
  std::string out;
  for (const Ident& i : idents) {
    if (!out.empty()) out += ", ";
    out += i.text;
  }
  return out;
}

std::string inferred(std::string_view src) {
  Parsed p;
  parse_source(src, p);
  if (p.input.root == nullptr) return "<no parse>";
  return joined(parse_options(p.input).inferred_params);
}

struct Case {
  const char* source;
  const char* expected;  // listed parameters, ", "-joined
};

TEST(BoundInference, FieldsAndOrder) {
  const Case cases[] = {
      {"struct S<T> { a: T }", "T"},
      {"struct S<T>(T, u8);", "T"},
      {"struct S<T>;", ""},
      {"struct S<A, B> { x: B, y: A, z: B }", "B, A"},
      {"enum E<A, B> { X(B), Y { a: A, b: B } }", "B, A"},
      {"enum E<A, B> { }", ""},
      // Only fields without their own skip marker are walked; a variant's
      // marker does not count.
      {"struct S<T> { #[purgify(skip)] a: T }", ""},
      {"struct S<T, U> { #[purgify(skip)] a: U, b: T, c: U }", "T, U"},
      {"enum E<T> { #[purgify(skip)] V(T) }", "T"},
      {"struct S<T> { #[purgify] #[purgify = \"skip\"] #[purgify()] a: T }", "T"},
      // Field attributes are not walked.
      {"struct S<T> { #[T] #[doc = \"T\"] a: u8 }", ""},
      // Text alone decides.
      {"struct S<String> { a: String }", "String"},
      {"struct S<T> { a: u8, b: String }", ""},
      {"struct S<r#T> { a: r#T }", "r#T"},
      {"struct S<r#T> { a: T }", ""},
      // Lifetime and const parameters are never listed.
      {"struct S<'a, T, const N: usize> { a: [T; N], b: &'a u8 }", "T"},
      {"struct S<const T: usize> { a: T }", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(inferred(c.source), c.expected) << c.source;
}

TEST(BoundInference, TypeForms) {
  // Each row is the type of the one field of
  // `struct S<'a, T, U, A, B, R, const N: usize>`.
  const Case cases[] = {
      {"T", "T"},
      {"::T", "T"},
      {"T<u8>", "T"},
      {"self::T", ""},
      {"T::Out", ""},
      // Generic arguments are never entered.
      {"Vec<T>", ""},
      {"Option<T>", ""},
      {"Box<T>", ""},
      {"PhantomData<T>", ""},
      {"Box<dyn Fn(T)>", ""},
      {"Foo<'a, T, 3>", ""},
      {"dyn Iterator<Item = T>", ""},
      {"&'a T", "T"},
      {"&'a mut T", "T"},
      {"*const T", "T"},
      {"*mut T", "T"},
      {"[T]", "T"},
      {"[T; 4]", "T"},
      {"(u8, T)", "T"},
      {"(U, (T, U))", "U, T"},
      {"()", ""},
      {"(T)", "T"},
      // The qualified-self type, then the path.
      {"<T as Tr>::Out", "T"},
      {"<U as T>::Out", "U"},
      {"<U>::T", "U, T"},
      {"(<B as Tr>::Out, A)", "B, A"},
      // Function pointers: binder, arguments (attributes, then type), the
      // variadic part, the return type.
      {"fn(T) -> u8", "T"},
      {"fn(a: A, B) -> R", "A, B, R"},
      {"for<'x> unsafe extern \"C\" fn(&'x B, a: A) -> R", "B, A, R"},
      {"fn(#[A] u8, #[B] b: u8)", "A, B"},
      {"unsafe extern \"C\" fn(B, #[A] ...)", "B, A"},
      {"for<X: A> fn(X)", "A"},
      {"fn() -> !", ""},
      {"fn(T<A>) -> Vec<R>", "T"},
      // Trait objects and opaque types: binder, then the trait path.
      {"dyn A + B + 'a", "A, B"},
      {"dyn B + A", "B, A"},
      {"impl A + B", "A, B"},
      {"dyn for<'x> A<'x>", "A"},
      {"dyn A(B) -> R", "A"},
      {"dyn (A) + ?Sized", "A"},
      {"impl use<'a, T> + A", "A"},
      {"impl Tr<T>", ""},
      // Macros: the path is tested, the tokens are not.
      {"m!(T)", ""},
      {"T!()", "T"},
      {"a::T![U]", ""},
      // Array lengths.
      {"[u8; N]", ""},
      {"[u8; T]", "T"},
      {"[u8; Self::LEN]", ""},
      {"[u8; <T as Tr>::LEN]", "T"},
      {"[u8; <U>::T]", "U, T"},
      {"[u8; size_of::<T>()]", ""},
      {"[u8; { x.f::<T>() }]", "T"},
      {"[u8; x.f::<Vec<T>, U>()]", "U"},
      {"[u8; N as T]", "T"},
      {"[A; B + 1]", "A, B"},
      {"[u8; m!(T)]", ""},
      {"[u8; T!()]", "T"},
      {"[u8; T { x: U }.x]", "T, U"},
      {"[u8; { let f = |x: T| 0; 1 }]", "T"},
      {"[u8; match 1 { A => 1, T { .. } => 2 }]", "T"},
      {"[u8; #[A] 1]", "A"},
  };
  for (const Case& c : cases) {
    std::string src = "struct S<'a, T, U, A, B, R, const N: usize> { f: ";
    src += c.source;
    src += " }";
    EXPECT_EQ(inferred(src), c.expected) << c.source;
  }
}

TEST(BoundInference, MacroTypeFragment) {
  // `struct S<T> { a: ⟦T⟧ }` with the invisible group a `$t:ty` makes.
  TokenStream ts;
  ts.ident("struct");
  ts.ident("S");
  ts.punct('<');
  ts.ident("T");
  ts.punct('>');
  syntax::TokenIndex body = ts.open_group(Delimiter::Brace);
  ts.ident("a");
  ts.punct(':');
  syntax::TokenIndex group = ts.open_group(Delimiter::None);
  ts.ident("T");
  ts.close_group(group);
  ts.close_group(body);
  Parsed p;
  parse_tokens(std::move(ts), p);
  ASSERT_NE(p.input.root, nullptr);
  EXPECT_EQ(joined(parse_options(p.input).inferred_params), "T");
}

TEST(BoundInference, ListedIdentifierIsTheDeclaration) {
  const std::string_view src = "struct S<A, T>\n{ a: u8, b: T, c: (A, T) }";
  Parsed p;
  parse_source(src, p);
  ASSERT_NE(p.input.root, nullptr);
  std::vector<Ident> found = parse_options(p.input).inferred_params;
  ASSERT_EQ(joined(found), "T, A");
  syntax::LineColumn t = p.map.start_of(found[0].span);
  syntax::LineColumn a = p.map.start_of(found[1].span);
  EXPECT_EQ(t.line, 1u);
  EXPECT_EQ(t.column, 13u);
  EXPECT_EQ(a.line, 1u);
  EXPECT_EQ(a.column, 10u);
}

// Parameters are looked up by name: of two declared alike, the first is the
// one listed, and each name is bounded once, in order of first use.
TEST(BoundInference, SameNameDeclaredTwiceIsBoundOnceAsTheFirst) {
  testing::Lexed lexed("struct S<A, B, A> { x: B, y: A, z: (A, B), w: C }");
  entry::EntryResult r = entry::derive_purgify(lexed.tokens);
  ASSERT_EQ(r.kind, entry::EntryResult::Kind::Tokens) << r.message;
  std::string text = syntax::render(r.tokens, &lexed.map);
  EXPECT_NE(text.find("where@- B@1:13 :@- Purgify@- ,@- A@1:10 :@- Purgify@- {"), std::string::npos)
      << text;
}

TEST(BoundInference, AccumulatesAcrossVisits) {
  // One accumulator over several types keeps the first use of each.
  Parsed p;
  parse_source("struct S<A, B> { x: (B, A), y: B }", p);
  ASSERT_NE(p.input.root, nullptr);
  namespace slot = syntax::slot;
  const syntax::Node* generics = p.input.root->child(slot::DeriveInput::generics);
  BoundAccumulator acc(*p.input.tree, generics);
  const syntax::Node* data = p.input.root->child(slot::DeriveInput::data);
  const syntax::Node* fields = data->child(slot::DataStruct::fields);
  for (const syntax::Slot& f : fields->list(slot::FieldsNamed::named)) {
    if (f.is_node()) acc.visit_type(f.node->child(slot::Field::ty));
  }
  EXPECT_EQ(joined(acc.found_params), "B, A");
  EXPECT_EQ(acc.input_generics, generics);
}

}  // namespace
}  // namespace purgify::attrs
