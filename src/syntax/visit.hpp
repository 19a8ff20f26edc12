// Walking a syntax tree in source order with a replaceable path handler.
#pragma once

#include <utility>
#include <vector>

#include "syntax/tree.hpp"

namespace purgify::syntax {

// Walks `node` and everything below it in slot order. Every Path node that
// the walk reaches goes to `on_path` instead of being entered, so a path's
// generic arguments are never walked. Tokens are not visited, and neither is
// a `use<..>` capture list, which names parameters rather than types.
//
// The walk keeps its own stack: a long operator chain in an array length
// makes a tree as deep as the chain is long, deeper than the parser's
// nesting limit, and that must not exhaust the thread's stack.
template <class OnPath>
void walk(const Node* node, OnPath&& on_path) {
  if (node == nullptr) return;
  std::vector<std::pair<const Slot*, const Slot*>> stack;  // ranges left to visit
  auto enter = [&](const Node* n) {
    if (n->kind == NodeKind::Path) {
      on_path(n);
    } else if (n->kind != NodeKind::PreciseCapture && n->nslots != 0) {
      stack.emplace_back(n->slots, n->slots + n->nslots);
    }
  };
  enter(node);
  while (!stack.empty()) {
    auto& top = stack.back();
    if (top.first == top.second) {
      stack.pop_back();
      continue;
    }
    const Slot& s = *top.first++;
    if (s.tag == Slot::Tag::Node) {
      enter(s.node);  // may grow the stack: `top` is not used after this
    } else if (s.tag == Slot::Tag::List && s.count != 0) {
      stack.emplace_back(s.items, s.items + s.count);
    }
  }
}

}  // namespace purgify::syntax
