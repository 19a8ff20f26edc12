/*
 * Checks every item of a list against its option row, keeping the marker in the caller's `mark`.
 */
#include "attrs/skip_marker.hpp"

namespace purgify::attrs {

using syntax::Node;

void add_skip_items(const PurgifyArgs& args, Place place, SkipMark& mark) {
  const syntax::TokenStream& ts = args.tree().stream();
  for (const Node* item : args.items()) {
    const Node* path = meta_path(item);
    const OptionRow* row = find_option(ts, path);
    if (row == nullptr) stop_unknown(args.tree(), path);
    OptionValue value;
    check_use(*row, Reader::SkipTest, place, ts, item, mark.marked, value);
    // Set only after the check: for `skip, skip` the first check gets false, the second true.
    if (row->name == OptionName::Skip) mark = {true, span_of(ts, item)};
  }
}

}  // namespace purgify::attrs
