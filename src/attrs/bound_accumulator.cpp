#include "attrs/bound_accumulator.hpp"

namespace purgify::attrs {

using syntax::Node;
using syntax::NodeKind;
using syntax::Slot;
namespace slot = syntax::slot;

namespace {

template <class OnPath>
void walk_node(const Node* n, OnPath& on_path);

template <class OnPath>
void walk_slot(const Slot& s, OnPath& on_path) {
  if (s.tag == Slot::Tag::Node) {
    walk_node(s.node, on_path);
  } else if (s.tag == Slot::Tag::List) {
    for (const Slot& item : s) walk_slot(item, on_path);
  }
}

// The standard walk, with a path handed to `on_path` instead of entered. A
// `use<..>` capture list names parameters, not types, so it finds nothing.
template <class OnPath>
void walk_node(const Node* n, OnPath& on_path) {
  if (n == nullptr) return;
  switch (n->kind) {
    case NodeKind::Path: on_path(n); return;
    case NodeKind::PreciseCapture: return;
    default: break;
  }
  for (std::uint16_t i = 0; i < n->nslots; ++i) walk_slot(n->slots[i], on_path);
}

}  // namespace

void BoundAccumulator::visit_type(const Node* ty) {
  auto on_path = [this](const Node* path) { visit_path(path); };
  walk_node(ty, on_path);
}

void BoundAccumulator::visit_path(const Node* path) {
  const syntax::TokenStream& ts = tree_->stream();
  const Node* segment = nullptr;
  for (const Slot& s : path->list(slot::Path::segments)) {
    if (!s.is_node()) continue;  // separators, if the list keeps them
    if (segment != nullptr) return;
    segment = s.node;
  }
  if (segment == nullptr) return;
  std::string_view name = ts.text_of(segment->token(slot::PathSegment::ident));

  for (const Slot& p : input_generics->list(slot::Generics::params)) {
    if (!p.is_node() || !p.node->is(NodeKind::TypeParam)) continue;
    std::uint32_t tok = p.node->token(slot::TypeParam::ident);
    if (ts.text_of(tok) != name) continue;
    for (const Ident& found : found_params) {
      if (found.text == name) return;
    }
    found_params.push_back(Ident{std::string(name), ts[tok].span});
    return;
  }
}

}  // namespace purgify::attrs
