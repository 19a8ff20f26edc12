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
    index_params();
    indexed_ = true;
  }
  Param* param = find_param(name);
  if (param == nullptr || param->found) return;
  param->found = true;
  found_params.push_back(Ident{std::string(name), ts[param->ident].span});
}

namespace {

std::size_t hash_of(std::string_view s) {
  std::uint64_t h = 14695981039346656037ULL;  // FNV-1a
  for (char c : s) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ULL;
  return static_cast<std::size_t>(h);
}

}  // namespace

void BoundAccumulator::index_params() {
  const syntax::TokenStream& ts = tree_->stream();
  std::size_t count = 0;
  const Slot& params = input_generics->list(slot::Generics::params);
  for (const Slot& p : params) count += p.is_node() && p.node->is(NodeKind::TypeParam);
  if (count == 0) return;
  std::size_t size = 8;
  while (size < 2 * count) size *= 2;
  table_.assign(size, 0);
  params_.reserve(count);
  for (const Slot& p : params) {
    if (!p.is_node() || !p.node->is(NodeKind::TypeParam)) continue;
    std::uint32_t tok = p.node->token(slot::TypeParam::ident);
    std::string_view name = ts.text_of(tok);
    if (find_param(name) != nullptr) continue;
    std::size_t i = hash_of(name) & (size - 1);
    while (table_[i] != 0) i = (i + 1) & (size - 1);
    params_.push_back(Param{name, tok, false});
    table_[i] = static_cast<std::uint32_t>(params_.size());
  }
}

BoundAccumulator::Param* BoundAccumulator::find_param(std::string_view name) {
  if (table_.empty()) return nullptr;
  std::size_t mask = table_.size() - 1;
  for (std::size_t i = hash_of(name) & mask; table_[i] != 0; i = (i + 1) & mask) {
    Param& p = params_[table_[i] - 1];
    if (p.name == name) return &p;
  }
  return nullptr;
}

}  // namespace purgify::attrs
