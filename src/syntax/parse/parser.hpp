// Parsing token streams into syntax trees.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "syntax/tree/error.hpp"
#include "syntax/tree/token.hpp"
#include "syntax/tree/tree.hpp"

namespace purgify::syntax {

// A parsed type definition. Owns its tokens and its tree, each on the heap,
// so that moves keep the tree's reference to the tokens valid.
struct DeriveInput {
  TokenStream* tokens = nullptr;
  Tree* tree = nullptr;
  const Node* root = nullptr;  // NodeKind::DeriveInput

  DeriveInput() = default;
  DeriveInput(const DeriveInput&) = delete;
  DeriveInput& operator=(const DeriveInput&) = delete;
  DeriveInput(DeriveInput&& o) noexcept;
  DeriveInput& operator=(DeriveInput&& o) noexcept;
  ~DeriveInput();

  const TokenStream& stream() const { return *tokens; }
};

// Parses the whole stream as one struct, enum or union definition. Tokens
// left after it make the parse fail.
bool parse_derive_input(TokenStream tokens, DeriveInput& out, Error& err);

// Parses the contents of the group token `group` of `tree.stream()` as meta
// items separated by commas (an empty list and a trailing comma accepted).
bool parse_meta_list(Tree& tree, TokenIndex group, std::vector<const Node*>& items, Error& err);

// Where-clause predicates separated by commas, over the whole stream of
// `tree`: empty input gives an empty list, a trailing comma is kept, a
// leading or doubled comma fails ("expected `,`" where one is missing).
struct PredicateList {
  std::vector<const Node*> predicates;
  bool trailing_comma = false;
};
bool parse_predicate_list(Tree& tree, PredicateList& out, Error& err);

}  // namespace purgify::syntax
