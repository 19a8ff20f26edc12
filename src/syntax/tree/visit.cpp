#include "syntax/tree/visit.hpp"

#include "base/pod_array.hpp"

namespace purgify::syntax {

namespace {

struct PendingSlots {
  const Slot* at;  // next slot to visit
  const Slot* end;
};

}  // namespace

void walk(const Node* node, void (*on_path)(void* context, const Node* path), void* context) {
  if (node == nullptr) return;
  PodArray<PendingSlots> stack;  // ranges left to visit
  auto enter = [&](const Node* n) {
    if (n->kind == NodeKind::Path) {
      on_path(context, n);
    } else if (n->kind != NodeKind::PreciseCapture && n->nslots != 0) {
      stack.push_back(PendingSlots{n->slots, n->slots + n->nslots});
    }
  };
  enter(node);
  while (!stack.empty()) {
    PendingSlots& top = stack.back();
    if (top.at == top.end) {
      stack.pop_back();
      continue;
    }
    const Slot& s = *top.at++;
    if (s.tag == Slot::Tag::Node) {
      enter(s.node);  // may grow the stack: `top` is not used after this
    } else if (s.tag == Slot::Tag::List && s.count != 0) {
      stack.push_back(PendingSlots{s.items, s.items + s.count});
    }
  }
}

}  // namespace purgify::syntax
