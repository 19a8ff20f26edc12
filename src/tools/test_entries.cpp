/*
 * Runs single steps of the derive by setting up the reader, record or output stream that each one
 * needs. The attribute half classifies an attribute with PurgifyArgs before it looks at the items;
 * the expansion half passes an empty stream to an append function and returns it.
 */
#include "tools/test_entries.hpp"

#include "attrs/attr_walk.hpp"
#include "attrs/purgify_args.hpp"
#include "attrs/skip_marker.hpp"
#include "expand/fields.hpp"
#include "expand/generics.hpp"
#include "expand/on_drop.hpp"

namespace purgify::attrs {

PurgifyAttrs parse_options(const syntax::DeriveInput& input) {
  AttrRecord record(input);
  return PurgifyAttrs::parse(input, record);
}

void parse_attr(PurgifyAttrs& attrs, const syntax::DeriveInput& input, const syntax::Node* attr,
                const syntax::Node* variant, const syntax::Node* field) {
  PurgifyArgs args(input.stream());
  switch (args.read(attr)) {
    case PurgifyArgs::Read::Other: return;
    case PurgifyArgs::Read::Unparsable: args.stop_unparsable(attr, PurgifyArgs::Shown::Attribute);
    case PurgifyArgs::Read::Items: break;
  }
  // `attrs` is not reset here, so calls for several attributes build on one another.
  for (const syntax::Node* item : args.items()) parse_meta(attrs, input, item, variant, field);
}

bool attr_skip(const syntax::DeriveInput& input, const syntax::Slot& attrs, Place place) {
  PurgifyArgs args(input.stream());
  // One mark for the whole list, so items of a later attribute meet what earlier ones left in it.
  SkipMark mark;
  // A slot that is not a list gives a null range, so the loop body never runs.
  for (const syntax::Slot& a : attrs) {
    if (!a.is_node()) continue;
    switch (args.read(a.node)) {
      // Goes on to the next attribute, while `break` below leaves only the switch and reaches
      // add_skip_items.
      case PurgifyArgs::Read::Other: continue;
      case PurgifyArgs::Read::Unparsable: args.stop_unparsable(a.node, PurgifyArgs::Shown::Content);
      case PurgifyArgs::Read::Items: break;
    }
    add_skip_items(args, place, mark);
  }
  return mark.marked;
}

}  // namespace purgify::attrs

namespace purgify::expand {

// The method tokens are taken over, as the callers hand them on.
syntax::TokenStream generate_fields(
    const syntax::DeriveInput& input,
    syntax::TokenStream method) {  // NOLINT(performance-unnecessary-value-param)
  // With a record of its own, as the PurgifyOnDrop walk makes it.
  attrs::AttrRecord record(input);
  // Must come before append_fields, which takes the record this walk was given.
  attrs::walk_attrs(input, record, nullptr);
  syntax::TokenStream out;
  append_fields(out, input, method, record);
  return out;
}

syntax::TokenStream field_ident(std::size_t index, const syntax::DeriveInput& input,
                                const syntax::Node* field) {
  syntax::TokenStream out;
  append_field_ident(out, index, input, field);
  return out;
}

syntax::TokenStream impl_purgify_on_drop(const syntax::DeriveInput& input) {
  syntax::TokenStream out;
  append_on_drop_marker(out, input, split_generics(input));
  return out;
}

}  // namespace purgify::expand
