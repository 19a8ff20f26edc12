#include "attrs/skip_marker.hpp"

#include <string>
#include <vector>

#include "base/stop.hpp"
#include "syntax/tree/dump.hpp"
#include "syntax/tree/paths.hpp"

namespace purgify::attrs {

using syntax::DeriveInput;
using syntax::Node;
using syntax::NodeKind;
using syntax::path_is_ident;
using syntax::Slot;
using syntax::TokenStream;
namespace slot = syntax::slot;

namespace {

constexpr const char kDuplicateSkip[] = "duplicate #[purgify] skip flags";

}  // namespace

bool attr_skip(const DeriveInput& input, const Slot& attrs) {
  const TokenStream& ts = input.stream();
  bool skip = false;
  for (const Slot& a : attrs) {
    if (!a.is_node()) continue;
    const Node* attr = a.node;
    const Node* meta = attr->child(slot::Attribute::meta);
    if (meta == nullptr || meta->kind != NodeKind::MetaList) continue;
    if (!path_is_ident(ts, meta->child(slot::MetaList::path), "purgify")) continue;
    syntax::Tree tree(ts);
    std::vector<const Node*> items;
    syntax::ParseError err;
    if (!syntax::parse_meta_list(tree, meta->token(slot::MetaList::delimiter), items, err)) {
      stop("error parsing attribute: " + syntax::debug_dump(*input.tree, meta) + " (" +
           (err.messages.empty() ? std::string() : err.first()) + ")");
    }
    for (const Node* item : items) {
      if (item->kind != NodeKind::MetaPath) continue;
      if (!path_is_ident(ts, item->child(slot::MetaPath::path), "skip")) continue;
      if (skip) stop(kDuplicateSkip);
      skip = true;
    }
  }
  return skip;
}

}  // namespace purgify::attrs
