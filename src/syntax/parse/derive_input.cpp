// Ownership of a parsed type definition's tokens and tree.
#include "syntax/parse/parser.hpp"

namespace purgify::syntax {

DeriveInput::DeriveInput(DeriveInput&& o) noexcept : tokens(o.tokens), tree(o.tree), root(o.root) {
  o.tokens = nullptr;
  o.tree = nullptr;
  o.root = nullptr;
}

DeriveInput& DeriveInput::operator=(DeriveInput&& o) noexcept {
  if (this != &o) {
    delete tree;
    delete tokens;
    tokens = o.tokens;
    tree = o.tree;
    root = o.root;
    o.tokens = nullptr;
    o.tree = nullptr;
    o.root = nullptr;
  }
  return *this;
}

DeriveInput::~DeriveInput() {
  // The tree refers to the tokens: it goes first.
  delete tree;
  delete tokens;
}

}  // namespace purgify::syntax
