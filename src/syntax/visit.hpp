// Walking a syntax tree in source order with a replaceable path handler.
#pragma once

#include "syntax/tree.hpp"

namespace purgify::syntax {

// Walks `node` and everything below it in slot order. Every Path node that
// the walk reaches goes to `on_path` instead of being entered, so a path's
// generic arguments are never walked. Tokens are not visited.
template <class OnPath>
void walk(const Node* node, OnPath&& on_path);

namespace detail {
template <class OnPath>
void walk_slot(const Slot& s, OnPath& on_path) {
  if (s.tag == Slot::Tag::Node) {
    walk(s.node, on_path);
  } else if (s.tag == Slot::Tag::List) {
    for (const Slot& item : s) walk_slot(item, on_path);
  }
}
}  // namespace detail

template <class OnPath>
void walk(const Node* node, OnPath&& on_path) {
  if (node == nullptr) return;
  if (node->kind == NodeKind::Path) {
    on_path(node);
    return;
  }
  for (std::uint16_t i = 0; i < node->nslots; ++i) detail::walk_slot(node->slots[i], on_path);
}

}  // namespace purgify::syntax
