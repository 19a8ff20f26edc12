// Generics of a derive input as written into impls: the split into impl
// generics, type generics and where clause, and an editable copy whose where
// clause can grow.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/pod_array.hpp"
#include "syntax/parse/parser.hpp"
#include "syntax/tree/token.hpp"

namespace purgify::expand {

struct GenericsSplit {
  syntax::TokenStream impl_generics;  // after `impl`: `<'a, T: Clone, const N: usize>`
  syntax::TokenStream type_generics;  // after the type's name: `<'a, T, N>`
  syntax::TokenStream where_clause;   // `where ...`, or nothing when no predicates
};

// A copy of a derive input's generics. Parameters stay as the input wrote
// them; only the where clause can change.
class GenericsCopy {
 public:
  explicit GenericsCopy(const syntax::DeriveInput& input);

  // Gives the copy a where clause (a `where` with the call-site span) if it
  // has none.
  void ensure_where_clause();
  // Appends one predicate (its tokens as given), with a call-site `,` before
  // it unless the list is empty or already ends with a comma.
  void append_predicate(const syntax::TokenStream& predicate);
  void append_predicate(const syntax::TokenStream& from, syntax::TokenIndex begin,
                        syntax::TokenIndex end);
  GenericsSplit split() const;

 private:
  const syntax::DeriveInput* input_;
  bool has_where_ = false;
  syntax::TokenStream where_keyword_;
  syntax::TokenStream predicates_;  // predicates and commas as they stand
  bool empty_ = true;               // no predicate yet
  bool ends_with_comma_ = false;
  PodArray<syntax::TokenIndex> seams_;  // in predicates_: where a token got a new neighbour
};

// The split of the input's own generics.
GenericsSplit split_generics(const syntax::DeriveInput& input);

// Generated code joins pieces copied from the input, so a copied mark may get
// a neighbour it did not have there. At each seam (an index into `out`,
// ascending, on the top level that starts at `begin`) the mark ending the
// tree before it gets the spacing its new neighbour calls for: joint only
// before a mark it joins, so that the output renders and lexes back to
// itself (`S<#[a] 'a>` makes the type generics `<'a>` with an alone `<`).
// Marks before a new mark keep their spacing. With `group_follows`, the end
// of `out` is a seam before a group (the braces of an impl body).
void fit_seams(syntax::TokenStream& out, syntax::TokenIndex begin, const syntax::TokenIndex* seams,
               std::size_t nseams, bool group_follows);

}  // namespace purgify::expand
