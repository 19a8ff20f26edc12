#include "attrs/purgify_attrs.hpp"

#include <string>
#include <string_view>
#include <utility>

#include "attrs/option_table.hpp"
#include "attrs/purgify_args.hpp"
#include "base/stop.hpp"
#include "syntax/tree/dump.hpp"

namespace purgify::attrs {

using purgify::stop;
using syntax::Node;
using syntax::NodeKind;
using syntax::Slot;
using syntax::TokenStream;
namespace slot = syntax::slot;

namespace {

// The bound's effect, once its form is checked: the bounds that its string
// literal `value` holds, or a stop where they do not parse.
void read_bound(PurgifyAttrs& attrs, const syntax::DeriveInput& input, const OptionValue& value,
                const Node* item) {
  const TokenStream& ts = input.stream();
  const syntax::TokenIndex tok = value.token;
  // An empty value is an empty list, whatever suffix the literal carries.
  if (value.literal.value.empty()) {
    attrs.user_bounds.emplace();
    return;
  }
  Bounds bounds;
  syntax::Error err;
  if (!parse_bounds(ts.text_of(tok), ts[tok].span, bounds, err)) {
    // The message shows the literal as a node of its own, which lives here:
    // the input's tree is not written to.
    Slot token = Slot::token(tok);
    static_assert(slot::LitStr::token == 0, "a LitStr is its one token");
    const Node literal{NodeKind::LitStr, 1, tok, tok + 1, &token};
    stop(StopKind::BadBounds,
         "error parsing bounds: " + syntax::debug_dump(*input.tree, &literal) + " (" + err.message +
             ")",
         span_of(ts, item));
  }
  attrs.user_bounds = std::move(bounds);
}

}  // namespace

PurgifyAttrs PurgifyAttrs::parse(const syntax::DeriveInput& input, AttrRecord& record) {
  PurgifyAttrs attrs;
  BoundAccumulator acc(*input.tree, input.root->child(slot::DeriveInput::generics));
  OptionsReader options{attrs, acc};
  walk_attrs(input, record, &options);
  attrs.inferred_params = std::move(acc.found_params);
  return attrs;
}

// Each item is checked against its row (options.def), then has its effect;
// the marker's form and count are the skip test's.
void parse_meta(PurgifyAttrs& attrs, const syntax::DeriveInput& input, const Node* item,
                const Node* variant, const Node* field) {
  const Node* path = meta_path(item);
  const OptionRow* row = find_option(input.stream(), path);
  if (row == nullptr) stop_unknown(*input.tree, path);
  const auto bit = static_cast<std::uint8_t>(1U << static_cast<unsigned>(row->name));
  OptionValue value;
  check_use(*row, Reader::Options, place_of(variant, field), input.stream(), item,
            (attrs.options_read & bit) != 0, value);
  attrs.options_read |= bit;
  switch (row->name) {
    case OptionName::Drop: attrs.drop_flag = true; return;
    case OptionName::Bound: read_bound(attrs, input, value, item); return;
    case OptionName::Skip: return;
  }
}

}  // namespace purgify::attrs
