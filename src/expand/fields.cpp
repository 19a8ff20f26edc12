#include "expand/fields.hpp"

#include <string>
#include <vector>

#include "expand/stop.hpp"
#include "syntax/dump.hpp"
#include "syntax/paths.hpp"

namespace purgify::expand {

using syntax::Delimiter;
using syntax::DeriveInput;
using syntax::Node;
using syntax::NodeKind;
using syntax::path_is_ident;
using syntax::Slot;
using syntax::TokenStream;
namespace slot = syntax::slot;

namespace {

constexpr const char kDuplicateSkip[] = "duplicate #[purgify] skip flags";

std::vector<const Node*> nodes_of(const Slot& list) {
  std::vector<const Node*> out;
  for (const Slot& s : list) {
    if (s.is_node()) out.push_back(s.node);
  }
  return out;
}

// The fields of a Fields::Named / Fields::Unnamed node (none for a unit).
std::vector<const Node*> fields_of(const Node* fields) {
  switch (fields->kind) {
    case NodeKind::FieldsNamed: return nodes_of(fields->list(slot::FieldsNamed::named));
    case NodeKind::FieldsUnnamed: return nodes_of(fields->list(slot::FieldsUnnamed::unnamed));
    default: return {};
  }
}

struct Arm {
  TokenStream head;
  const Node* fields;
};

void append_allow_attr(TokenStream& out) {
  out.punct('#');
  std::uint32_t bracket = out.open_group(Delimiter::Bracket);
  out.ident("allow");
  std::uint32_t paren = out.open_group(Delimiter::Parenthesis);
  out.ident("unused_variables");
  out.punct(',');
  out.ident("unused_assignments");
  out.close_group(paren);
  out.close_group(bracket);
}

void append_arm(TokenStream& out, const DeriveInput& input, const Arm& arm,
                const TokenStream& method) {
  std::vector<const Node*> fields = fields_of(arm.fields);
  append_allow_attr(out);
  out.append(arm.head);
  if (arm.fields->kind != NodeKind::FieldsUnit) {
    Delimiter d =
        arm.fields->kind == NodeKind::FieldsNamed ? Delimiter::Brace : Delimiter::Parenthesis;
    std::uint32_t pattern = out.open_group(d);
    for (std::size_t i = 0; i < fields.size(); ++i) {
      if (i != 0) out.punct(',');
      out.append(field_ident(i, input, fields[i]));
    }
    out.close_group(pattern);
  }
  out.op("=>");
  std::uint32_t block = out.open_group(Delimiter::Brace);
  bool first = true;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (attr_skip(input, fields[i]->list(slot::Field::attrs))) continue;
    if (!first) out.punct(';');
    first = false;
    out.append(field_ident(i, input, fields[i]));
    out.punct('.');
    out.append(method);
    out.close_group(out.open_group(Delimiter::Parenthesis));
  }
  out.close_group(block);
}

}  // namespace

// The method tokens are taken over, as the callers hand them on.
TokenStream generate_fields(const DeriveInput& input,
                            TokenStream method) {  // NOLINT(performance-unnecessary-value-param)
  const TokenStream& ts = input.stream();
  const Node* data = input.root->child(slot::DeriveInput::data);
  std::uint32_t name = input.root->token(slot::DeriveInput::ident);

  std::vector<Arm> arms;
  switch (data->kind) {
    case NodeKind::DataUnion:
      stop("Cannot generate fields for untagged union " + syntax::debug_dump(*input.tree, data));
    case NodeKind::DataStruct: {
      Arm arm{{}, data->child(slot::DataStruct::fields)};
      arm.head.append_tree(ts, name);
      arms.push_back(std::move(arm));
      break;
    }
    case NodeKind::DataEnum:
      for (const Node* v : nodes_of(data->list(slot::DataEnum::variants))) {
        const Node* fields = v->child(slot::Variant::fields);
        if (!attr_skip(input, v->list(slot::Variant::attrs))) {
          Arm arm{{}, fields};
          arm.head.append_tree(ts, name);
          arm.head.op("::");
          arm.head.append_tree(ts, v->token(slot::Variant::ident));
          arms.push_back(std::move(arm));
          continue;
        }
        // A skipped variant is never wiped, so a skip inside it is a second
        // marker for the same thing.
        for (const Node* f : fields_of(fields)) {
          if (attr_skip(input, f->list(slot::Field::attrs))) stop(kDuplicateSkip);
        }
      }
      break;
    default: break;
  }

  TokenStream out;
  out.ident("match");
  out.ident("self");
  std::uint32_t body = out.open_group(Delimiter::Brace);
  for (std::size_t i = 0; i < arms.size(); ++i) {
    if (i != 0) out.punct(',');
    append_arm(out, input, arms[i], method);
  }
  out.ident("_");
  out.op("=>");
  out.close_group(out.open_group(Delimiter::Brace));
  out.close_group(body);
  return out;
}

TokenStream field_ident(std::size_t index, const DeriveInput& input, const Node* field) {
  TokenStream out;
  if (field->has(slot::Field::ident)) {
    out.append_tree(input.stream(), field->token(slot::Field::ident));
  } else {
    out.ident("__purgify_field_" + syntax::decimal(index));
  }
  return out;
}

bool attr_skip(const DeriveInput& input, const Slot& attrs) {
  const TokenStream& ts = input.stream();
  bool skip = false;
  for (const Node* attr : nodes_of(attrs)) {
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

}  // namespace purgify::expand
