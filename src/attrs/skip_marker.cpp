#include "attrs/skip_marker.hpp"

#include "syntax/tree/paths.hpp"

namespace purgify::attrs {

using syntax::Node;
using syntax::NodeKind;
using syntax::Slot;
namespace slot = syntax::slot;

void add_skip_items(const PurgifyArgs& args, Place place, SkipMark& mark) {
  const syntax::TokenStream& ts = args.tree().stream();
  for (const Node* item : args.items()) {
    const Node* path = meta_path(item);
    const OptionRow* row = find_option(ts, path);
    if (row == nullptr) stop_unknown(args.tree(), path);
    OptionValue value;
    check_use(*row, Reader::SkipTest, place, ts, item, mark.marked, value);
    if (row->name == OptionName::Skip) mark = {true, span_of(ts, item)};
  }
}

bool read_skip(PurgifyArgs& args, const Slot& attrs, Place place) {
  SkipMark mark;
  for (const Slot& a : attrs) {
    if (!a.is_node()) continue;
    switch (args.read(a.node)) {
      case PurgifyArgs::Read::Other: continue;
      case PurgifyArgs::Read::Unparsable: args.stop_unparsable(a.node, PurgifyArgs::Shown::Content);
      case PurgifyArgs::Read::Items: break;
    }
    add_skip_items(args, place, mark);
  }
  return mark.marked;
}

}  // namespace purgify::attrs
