// Walking a syntax tree in source order with a replaceable path handler.
#pragma once

#include "syntax/tree/tree.hpp"

namespace purgify::syntax {

// Walks `node` and everything below it in slot order. Every Path node that
// the walk reaches goes to `on_path(context, path)` instead of being entered,
// so a path's generic arguments are never walked. Tokens are not visited, and
// neither is a `use<..>` capture list, which names parameters rather than
// types.
//
// The walk keeps its own stack: a long operator chain in an array length
// makes a tree as deep as the chain is long, deeper than the parser's
// nesting limit, and that must not exhaust the thread's stack.
void walk(const Node* node, void (*on_path)(void* context, const Node* path), void* context);

// The same with any callable: only this adapter is compiled per caller.
template <class OnPath>
void walk(const Node* node, OnPath&& on_path) {
  auto* fn = &on_path;
  walk(
      node, [](void* f, const Node* path) { (*static_cast<decltype(fn)>(f))(path); },
      const_cast<void*>(static_cast<const void*>(fn)));
}

}  // namespace purgify::syntax
