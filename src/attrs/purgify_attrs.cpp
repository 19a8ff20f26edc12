#include "attrs/purgify_attrs.hpp"

#include <string>
#include <string_view>
#include <utility>

#include "attrs/option_table.hpp"
#include "attrs/purgify_args.hpp"
#include "base/stop.hpp"
#include "syntax/lex/literal.hpp"
#include "syntax/tree/dump.hpp"

namespace purgify::attrs {

using purgify::stop;
using syntax::Node;
using syntax::NodeKind;
using syntax::Slot;
using syntax::TokenStream;
namespace slot = syntax::slot;

namespace {

// The token of the string literal that the value expression consists of:
// false when the value is anything else, a macro's `$lit` fragment (a
// literal in an invisible group) too.
bool string_literal_token(const TokenStream& ts, const Node* value, syntax::TokenIndex& token) {
  syntax::TokenIndex i = value->first;
  syntax::TokenIndex end = value->last;
  if (i >= end || ts.next(i) != end || ts[i].kind != syntax::TokenKind::Literal) return false;
  if (syntax::classify_literal(ts.text_of(i)) != syntax::LiteralKind::Str) return false;
  token = i;
  return true;
}

void parse_bound(PurgifyAttrs& attrs, const syntax::DeriveInput& input, const OptionRow& row,
                 const Node* item) {
  const TokenStream& ts = input.stream();
  syntax::TokenIndex tok{};
  syntax::StringLiteral value;
  if (!item->is(NodeKind::MetaNameValue) ||
      !string_literal_token(ts, item->child(slot::MetaNameValue::value), tok) ||
      !syntax::read_string_literal(ts.text_of(tok), value)) {
    stop_malformed(row, span_of(ts, item));
  }
  // An empty value is an empty list, whatever suffix the literal carries.
  if (value.value.empty()) {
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

// The record's options are tested for a second one, then where they stand,
// then their form; the marker's form and count are the skip test's.
void parse_meta(PurgifyAttrs& attrs, const syntax::DeriveInput& input, const Node* item,
                const Node* variant, const Node* field) {
  const Node* path = meta_path(item);
  const OptionRow* row = find_option(input.stream(), path);
  if (row == nullptr) stop_unknown(*input.tree, path);
  const Place place = place_of(variant, field);
  const syntax::SpanId at = span_of(input.stream(), item);
  switch (row->name) {
    case OptionName::Drop:
      if (attrs.drop_flag) stop_duplicate(*row, at);
      if (!row->allowed(place)) stop_misplaced(*row, place, at);
      if (!item->is(NodeKind::MetaPath)) stop_malformed(*row, at);
      attrs.drop_flag = true;
      return;
    case OptionName::Bound:
      if (attrs.user_bounds.has_value()) stop_duplicate(*row, at);
      if (!row->allowed(place)) stop_misplaced(*row, place, at);
      parse_bound(attrs, input, *row, item);
      return;
    case OptionName::Skip:
      if (!row->allowed(place)) stop_misplaced(*row, place, at);
      return;
  }
}

}  // namespace purgify::attrs
