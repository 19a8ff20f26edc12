// Bound inference: which generic type parameters the field types name.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/pod_array.hpp"
#include "syntax/tree/token.hpp"
#include "syntax/tree/tree.hpp"

namespace purgify::attrs {

// An identifier copied out of the derive input: its text (a raw identifier
// keeps `r#`) and its span.
struct Ident {
  std::string text;
  syntax::SpanId span = syntax::kCallSite;
};

// Collects, in order of first use and without repeats, the type parameters of
// `input_generics` that a walked type names by a path of exactly one segment.
// Generic arguments of a path are never entered, so `Vec<T>` finds nothing.
// An Expr::Verbatim (an expression of a form the parser does not know, see
// syntax/parse/parse_verbatim.cpp) holds tokens only and so names no parameter.
struct BoundAccumulator {
  BoundAccumulator(const syntax::Tree& tree, const syntax::Node* generics)
      : tree_(&tree), input_generics(generics) {}

  // Walks the type in source order and tests every path it reaches.
  void visit_type(const syntax::Node* ty);
  // The test at one path; nothing inside the path is walked.
  void visit_path(const syntax::Node* path);

 private:
  // A type parameter by name (the first declared one wins), and whether a
  // path named it yet: each path is one look-up in a small open-addressing
  // table, not a scan of the list.
  struct Param {
    std::string_view name;  // a free table entry has none
    syntax::TokenIndex ident{};
    bool found = false;
  };
  void index_params();
  // The parameter's entry, or the free entry where it would go.
  Param& entry(std::string_view name);

  const syntax::Tree* tree_;
  PodArray<Param> table_;  // a power of two in size, at most half full
  bool indexed_ = false;

 public:
  const syntax::Node* input_generics;  // NodeKind::Generics, read only
  std::vector<Ident> found_params;     // each entry copies the declared identifier
};

}  // namespace purgify::attrs
