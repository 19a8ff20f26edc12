#include "attrs/purgify_attrs.hpp"

#include <string>
#include <string_view>
#include <utility>

#include "attrs/field_list.hpp"
#include "attrs/purgify_args.hpp"
#include "base/stop.hpp"
#include "syntax/lex/literal.hpp"
#include "syntax/tree/dump.hpp"
#include "syntax/tree/paths.hpp"

namespace purgify::attrs {

using purgify::stop;
using syntax::Node;
using syntax::NodeKind;
using syntax::path_is_ident;
using syntax::Slot;
using syntax::TokenStream;
namespace slot = syntax::slot;

namespace {

const Node* meta_path(const Node* meta) {
  switch (meta->kind) {
    case NodeKind::MetaPath: return meta->child(slot::MetaPath::path);
    case NodeKind::MetaList: return meta->child(slot::MetaList::path);
    case NodeKind::MetaNameValue: return meta->child(slot::MetaNameValue::path);
    default: return nullptr;
  }
}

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

const char* container(const Node* variant) { return variant != nullptr ? "enum" : "struct"; }

[[noreturn]] void stop_on_field(std::string_view option, const Node* variant) {
  std::string m = "The #[purgify(";
  m += option;
  m += ")] attribute is not allowed on ";
  m += container(variant);
  m += " fields. Use it on the containing ";
  m += container(variant);
  m += " instead.";
  stop(std::move(m));
}

[[noreturn]] void stop_on_variant(std::string_view option) {
  std::string m = "The #[purgify(";
  m += option;
  m += ")] attribute is not allowed on enum variants. Use it on the containing enum instead.";
  stop(std::move(m));
}

void parse_bound(PurgifyAttrs& attrs, const syntax::DeriveInput& input, const Node* item) {
  const TokenStream& ts = input.stream();
  syntax::TokenIndex tok{};
  syntax::StringLiteral value;
  if (!item->is(NodeKind::MetaNameValue) ||
      !string_literal_token(ts, item->child(slot::MetaNameValue::value), tok) ||
      !syntax::read_string_literal(ts.text_of(tok), value)) {
    stop(
        "The #[purgify(bound)] attribute expects a name-value syntax with a string literal "
        "value.E.g. #[purgify(bound = \"T: MyTrait\")].");
  }
  // An empty value is an empty list, whatever suffix the literal carries.
  if (value.value.empty()) {
    attrs.user_bounds.emplace();
    return;
  }
  Bounds bounds;
  std::string message;
  if (!parse_bounds(ts.text_of(tok), ts[tok].span, bounds, message)) {
    // The message shows the literal as a node of its own, which lives here:
    // the input's tree is not written to.
    Slot token = Slot::token(tok);
    static_assert(slot::LitStr::token == 0, "a LitStr is its one token");
    const Node literal{NodeKind::LitStr, 1, tok, tok + 1, &token};
    stop("error parsing bounds: " + syntax::debug_dump(*input.tree, &literal) + " (" + message +
         ")");
  }
  attrs.user_bounds = std::move(bounds);
}

// parse_attr with the walk's parser: true when `attr` is `#[purgify(...)]`,
// whose items then stay in `args`.
bool read_attr(PurgifyAttrs& attrs, PurgifyArgs& args, const syntax::DeriveInput& input,
               const Node* attr, const Node* variant, const Node* field) {
  switch (args.read(attr)) {
    case PurgifyArgs::Read::Other: return false;
    case PurgifyArgs::Read::Unparsable: args.stop_unparsable(attr);
    case PurgifyArgs::Read::Items: break;
  }
  for (const Node* item : args.items()) parse_meta(attrs, input, item, variant, field);
  return true;
}

// Every option of a field's or variant's attributes, then what its skip
// markers come to: the options of all its attributes are read before a
// second marker is reported.
SkipMark read_list(PurgifyAttrs& attrs, PurgifyArgs& args, const syntax::DeriveInput& input,
                   const Slot& list, const Node* variant, const Node* field) {
  SkipMark mark = SkipMark::None;
  for (const Slot& a : list) {
    if (a.is_node() && read_attr(attrs, args, input, a.node, variant, field)) {
      mark = add_skip_markers(input.stream(), args.items(), mark);
    }
  }
  return mark;
}

// Options of every field, then the skip test, then the type of each field
// that stays.
void read_fields(PurgifyAttrs& attrs, SkipMarkers& markers, const syntax::DeriveInput& input,
                 BoundAccumulator& acc, const Node* fields, const Node* variant) {
  for (const Slot& f : field_list(fields)) {
    if (!f.is_node()) continue;
    const Node* field = f.node;
    SkipMark mark =
        read_list(attrs, markers.args(), input, field->list(slot::Field::attrs), variant, field);
    markers.record_field(field, mark);
    if (mark == SkipMark::None) acc.visit_type(field->child(slot::Field::ty));
  }
}

}  // namespace

PurgifyAttrs PurgifyAttrs::parse(const syntax::DeriveInput& input) {
  SkipMarkers markers(input);
  return parse(input, markers);
}

PurgifyAttrs PurgifyAttrs::parse(const syntax::DeriveInput& input, SkipMarkers& markers) {
  PurgifyAttrs attrs;
  PurgifyArgs& args = markers.args();
  const Node* root = input.root;
  BoundAccumulator acc(*input.tree, root->child(slot::DeriveInput::generics));

  for (const Slot& a : root->list(slot::DeriveInput::attrs)) {
    if (a.is_node()) read_attr(attrs, args, input, a.node, nullptr, nullptr);
  }

  const Node* data = root->child(slot::DeriveInput::data);
  switch (data->kind) {
    case NodeKind::DataStruct:
      read_fields(attrs, markers, input, acc, data->child(slot::DataStruct::fields), nullptr);
      break;
    case NodeKind::DataEnum:
      // A variant's own markers are the body's to judge; its fields feed
      // inference unless they carry their own.
      for (const Slot& v : data->list(slot::DataEnum::variants)) {
        if (!v.is_node()) continue;
        const Node* variant = v.node;
        markers.record_variant(
            variant,
            read_list(attrs, args, input, variant->list(slot::Variant::attrs), variant, nullptr));
        read_fields(attrs, markers, input, acc, variant->child(slot::Variant::fields), variant);
      }
      break;
    case NodeKind::DataUnion:
      // After the union's own options, before any of its fields.
      stop("Unsupported untagged union " + syntax::debug_dump(*input.tree, data));
    default: break;
  }

  markers.recorded_all();
  attrs.inferred_params = std::move(acc.found_params);
  return attrs;
}

void parse_attr(PurgifyAttrs& attrs, const syntax::DeriveInput& input, const Node* attr,
                const Node* variant, const Node* field) {
  PurgifyArgs args(input.stream());
  read_attr(attrs, args, input, attr, variant, field);
}

void parse_meta(PurgifyAttrs& attrs, const syntax::DeriveInput& input, const Node* item,
                const Node* variant, const Node* field) {
  const TokenStream& ts = input.stream();
  const Node* path = meta_path(item);

  if (path_is_ident(ts, path, "drop")) {
    if (attrs.drop_flag) stop("duplicate #[purgify] drop flags");
    if (field != nullptr) stop_on_field("drop", variant);
    if (variant != nullptr) stop_on_variant("drop");
    attrs.drop_flag = true;
    return;
  }
  if (path_is_ident(ts, path, "bound")) {
    if (attrs.user_bounds.has_value()) stop("duplicate #[purgify] bound flags");
    if (field != nullptr) stop_on_field("bound", variant);
    if (variant != nullptr) stop_on_variant("bound");
    parse_bound(attrs, input, item);
    return;
  }
  if (path_is_ident(ts, path, "skip")) {
    if (variant == nullptr && field == nullptr) {
      stop(
          "The #[purgify(skip)] attribute is not allowed on a `struct` or `enum`. Use it on a "
          "field or variant instead.");
    }
    return;
  }
  stop("unknown #[purgify] attribute type: " + syntax::debug_dump(*input.tree, path));
}

}  // namespace purgify::attrs
