#include "attrs/bound_accumulator.hpp"

#include "syntax/visit.hpp"

namespace purgify::attrs {

using syntax::Node;
using syntax::NodeKind;
using syntax::Slot;
namespace slot = syntax::slot;

void BoundAccumulator::visit_type(const Node* ty) {
  syntax::walk(ty, [this](const Node* path) { visit_path(path); });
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
