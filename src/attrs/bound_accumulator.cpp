/*
 * Works out which declared type parameters the visited types name. visit_type hands each path that
 * the tree walk reaches to visit_path, which looks a single-segment name up in a hash table of the
 * parameters. The table is built at the first such path, and found_params grows when a parameter
 * is hit for the first time.
 */
#include "attrs/bound_accumulator.hpp"

#include "syntax/tree/visit.hpp"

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
    // A second segment ends the test: `T::Item` does not count as naming `T`.
    if (segment != nullptr) return;
    segment = s.node;
  }
  if (segment == nullptr) return;
  std::string_view name = ts.text_of(segment->token(slot::PathSegment::ident));

  // A flag and not a test for an empty table, which would count the parameters again at each path
  // when there are none.
  if (!indexed_) {
    index_params();
    indexed_ = true;
  }
  if (table_.empty()) return;
  Param& param = entry(name);
  if (param.name.data() == nullptr || param.found) return;
  param.found = true;
  // The span is that of the parameter's declaration, not of this use.
  found_params.push_back(Ident{std::string(name), ts[param.ident].span});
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
  // Five parameters need ten entries and get 16. The free half ends each probe in entry().
  std::size_t size = 8;
  while (size < 2 * count) size *= 2;
  table_.resize(size);
  for (const Slot& p : params) {
    if (!p.is_node() || !p.node->is(NodeKind::TypeParam)) continue;
    syntax::TokenIndex tok = p.node->token(slot::TypeParam::ident);
    std::string_view name = ts.text_of(tok);
    Param& e = entry(name);
    if (e.name.data() == nullptr) e = Param{name, tok, false};
  }
}

// Needs a table that is not empty, since the mask comes from its size. A probe wraps round: in a
// table of 8, entry 7 is followed by entry 0.
BoundAccumulator::Param& BoundAccumulator::entry(std::string_view name) {
  std::size_t mask = table_.size() - 1;
  std::size_t i = hash_of(name) & mask;
  while (table_[i].name.data() != nullptr && table_[i].name != name) i = (i + 1) & mask;
  return table_[i];
}

}  // namespace purgify::attrs
