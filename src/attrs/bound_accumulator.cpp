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

  if (!indexed_) {
    for (const Slot& p : input_generics->list(slot::Generics::params)) {
      if (!p.is_node() || !p.node->is(NodeKind::TypeParam)) continue;
      std::uint32_t tok = p.node->token(slot::TypeParam::ident);
      params_.try_emplace(ts.text_of(tok), Param{tok, false});
    }
    indexed_ = true;
  }
  auto it = params_.find(name);
  if (it == params_.end() || it->second.found) return;
  it->second.found = true;
  found_params.push_back(Ident{std::string(name), ts[it->second.ident].span});
}

}  // namespace purgify::attrs
