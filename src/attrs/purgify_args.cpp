/*
 * Sorts an attribute by its path and form, and parses the arguments of a matching list into
 * items_. A failed parse leaves its message in error_, from which stop_unparsable builds the stop,
 * so that call belongs right after the read that failed, before another read resets the message.
 */
#include "attrs/purgify_args.hpp"

#include <string>
#include <utility>

#include "base/stop.hpp"
#include "syntax/tree/dump.hpp"
#include "syntax/tree/paths.hpp"

namespace purgify::attrs {

using syntax::Node;
using syntax::NodeKind;
namespace slot = syntax::slot;

PurgifyArgs::Read PurgifyArgs::read(const Node* attr) {
  const Node* meta = attr->child(slot::Attribute::meta);
  if (meta == nullptr || !meta->is(NodeKind::MetaList)) return Read::Other;
  if (!syntax::path_is_ident(tree_.stream(), meta->child(slot::MetaList::path), "purgify")) {
    return Read::Other;
  }
  error_ = syntax::Error{};
  if (!syntax::parse_meta_list(tree_, meta->token(slot::MetaList::delimiter), items_, error_)) {
    return Read::Unparsable;
  }
  return Read::Items;
}

void PurgifyArgs::stop_unparsable(const Node* attr, Shown shown) const {
  std::string m = "error parsing attribute: ";
  syntax::debug_dump(tree_, shown == Shown::Attribute ? attr : attr->child(slot::Attribute::meta),
                     m);
  m += " (";
  m += error_.message;
  m += ')';
  // The stop stands at the attribute's first token, even when only the content is shown.
  stop(StopKind::Unparsable, std::move(m), tree_.stream()[attr->first].span);
}

}  // namespace purgify::attrs
