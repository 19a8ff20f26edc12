#include "attrs/purgify_attrs.hpp"

#include <string>
#include <string_view>
#include <utility>

#include "attrs/skip_marker.hpp"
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

// The token index of the string literal that the value expression consists
// of, seen through invisible groups (a macro's `$lit` fragment), or -1.
long string_literal_value(const TokenStream& ts, const Node* value) {
  syntax::TokenIndex i = value->first;
  syntax::TokenIndex end = value->last;
  while (i < end && ts.next(i) == end && ts[i].is_group(syntax::Delimiter::None)) {
    end = ts.next(i);
    ++i;
  }
  if (i >= end || ts.next(i) != end || ts[i].kind != syntax::TokenKind::Literal) return -1;
  if (syntax::classify_literal(ts.text_of(i)) != syntax::LiteralKind::Str) return -1;
  return static_cast<long>(syntax::to_u32(i));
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
  long lit = -1;
  if (item->is(NodeKind::MetaNameValue)) {
    lit = string_literal_value(ts, item->child(slot::MetaNameValue::value));
  }
  syntax::StringLiteral value;
  const syntax::TokenIndex tok{static_cast<std::uint32_t>(lit)};
  if (lit < 0 || !syntax::read_string_literal(ts.text_of(tok), value)) {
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
    Node* node = input.tree->make(NodeKind::LitStr, tok);
    node->last = tok + 1;
    node->slots[slot::LitStr::token] = Slot::token(tok);
    stop("error parsing bounds: " + syntax::debug_dump(*input.tree, node) + " (" + message + ")");
  }
  attrs.user_bounds = std::move(bounds);
}

const Slot* field_list(const Node* fields) {
  if (fields == nullptr) return nullptr;
  switch (fields->kind) {
    case NodeKind::FieldsNamed: return &fields->list(slot::FieldsNamed::named);
    case NodeKind::FieldsUnnamed: return &fields->list(slot::FieldsUnnamed::unnamed);
    default: return nullptr;
  }
}

// Options of every field, then the skip test, then the type of each field
// that stays.
void parse_fields(PurgifyAttrs& attrs, const syntax::DeriveInput& input, BoundAccumulator& acc,
                  const Node* fields, const Node* variant) {
  const Slot* list = field_list(fields);
  if (list == nullptr) return;
  for (const Slot& f : *list) {
    if (!f.is_node()) continue;
    const Node* field = f.node;
    const Slot& field_attrs = field->list(slot::Field::attrs);
    for (const Slot& a : field_attrs) {
      if (a.is_node()) parse_attr(attrs, input, a.node, variant, field);
    }
    if (!attr_skip(input, field_attrs)) acc.visit_type(field->child(slot::Field::ty));
  }
}

}  // namespace

PurgifyAttrs PurgifyAttrs::parse(const syntax::DeriveInput& input) {
  PurgifyAttrs attrs;
  const Node* root = input.root;
  BoundAccumulator acc(*input.tree, root->child(slot::DeriveInput::generics));

  for (const Slot& a : root->list(slot::DeriveInput::attrs)) {
    if (a.is_node()) parse_attr(attrs, input, a.node, nullptr, nullptr);
  }

  const Node* data = root->child(slot::DeriveInput::data);
  switch (data->kind) {
    case NodeKind::DataStruct:
      parse_fields(attrs, input, acc, data->child(slot::DataStruct::fields), nullptr);
      break;
    case NodeKind::DataEnum:
      for (const Slot& v : data->list(slot::DataEnum::variants)) {
        if (!v.is_node()) continue;
        const Node* variant = v.node;
        for (const Slot& a : variant->list(slot::Variant::attrs)) {
          if (a.is_node()) parse_attr(attrs, input, a.node, variant, nullptr);
        }
        parse_fields(attrs, input, acc, variant->child(slot::Variant::fields), variant);
      }
      break;
    case NodeKind::DataUnion:
      // After the union's own options, before any of its fields.
      stop("Unsupported untagged union " + syntax::debug_dump(*input.tree, data));
    default: break;
  }

  attrs.inferred_params = std::move(acc.found_params);
  return attrs;
}

void parse_attr(PurgifyAttrs& attrs, const syntax::DeriveInput& input, const Node* attr,
                const Node* variant, const Node* field) {
  const Node* meta = attr->child(slot::Attribute::meta);
  if (meta == nullptr || !meta->is(NodeKind::MetaList)) return;
  if (!path_is_ident(input.stream(), meta->child(slot::MetaList::path), "purgify")) return;

  std::vector<const Node*> items;
  syntax::ParseError error;
  if (!syntax::parse_meta_list(*input.tree, meta->token(slot::MetaList::delimiter), items, error)) {
    stop("error parsing attribute: " + syntax::debug_dump(*input.tree, attr) + " (" +
         (error.messages.empty() ? std::string() : error.first()) + ")");
  }
  for (const Node* item : items) parse_meta(attrs, input, item, variant, field);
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
