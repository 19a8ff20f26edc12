#include "expand/fields.hpp"

#include <string>
#include <string_view>
#include <vector>

#include "attrs/attr_walk.hpp"
#include "attrs/field_list.hpp"
#include "base/stop.hpp"
#include "syntax/tree/dump.hpp"

namespace purgify::expand {

using attrs::AttrRecord;
using attrs::field_list;
using syntax::Delimiter;
using syntax::DeriveInput;
using syntax::kNoToken;
using syntax::Node;
using syntax::NodeKind;
using syntax::Slot;
using syntax::SpanId;
using syntax::TokenIndex;
using syntax::TokenStream;
namespace slot = syntax::slot;

namespace {

// One arm of the match: `NAME` for a struct, `NAME :: VARIANT` for a variant.
struct Arm {
  TokenIndex variant;  // the variant's name token, or kNoToken
  const Node* fields;
};

// The pattern binds skipped fields too, and no call uses those bindings; the attribute keeps the
// compiler from warning about them.
void append_allow_attr(TokenStream& out) {
  out.punct('#');
  TokenIndex bracket = out.open_group(Delimiter::Bracket);
  out.ident("allow");
  TokenIndex paren = out.open_group(Delimiter::Parenthesis);
  out.ident("unused_variables");
  out.punct(',');
  out.ident("unused_assignments");
  out.close_group(paren);
  out.close_group(bracket);
}

void append_arm(TokenStream& out, const DeriveInput& input, const AttrRecord& record,
                const Arm& arm, const TokenStream& method) {
  const TokenStream& ts = input.stream();
  append_allow_attr(out);
  out.append_tree(ts, input.root->token(slot::DeriveInput::ident));
  if (arm.variant != kNoToken) {
    out.op("::");
    out.append_tree(ts, arm.variant);
  }
  const Slot list = field_list(arm.fields);
  if (arm.fields->kind != NodeKind::FieldsUnit) {
    Delimiter d =
        arm.fields->kind == NodeKind::FieldsNamed ? Delimiter::Brace : Delimiter::Parenthesis;
    TokenIndex pattern = out.open_group(d);
    std::size_t i = 0;
    for (const Slot& s : list) {
      if (!s.is_node()) continue;
      if (i != 0) out.punct(',');
      // `name: binding`, never the shorthand `name`: a constant, unit struct
      // or unit variant of that name in scope would make the pattern match
      // against it instead of binding the field.
      if (s.node->has(slot::Field::ident)) {
        out.append_tree(ts, s.node->token(slot::Field::ident));
        out.punct(':');
      }
      append_field_ident(out, i++, input, s.node);
    }
    out.close_group(pattern);
  }
  out.op("=>");
  TokenIndex block = out.open_group(Delimiter::Brace);
  bool first = true;
  std::size_t i = 0;
  for (const Slot& s : list) {
    if (!s.is_node()) continue;
    const Node* field = s.node;
    std::size_t index = i++;
    if (record.field_skipped(field)) continue;
    if (!first) out.punct(';');
    first = false;
    append_field_ident(out, index, input, field);
    out.punct('.');
    out.append(method);
    out.close_group(out.open_group(Delimiter::Parenthesis));
  }
  out.close_group(block);
}

}  // namespace

void append_fields(TokenStream& out, const DeriveInput& input, const TokenStream& method,
                   const AttrRecord& record) {
  const Node* data = input.root->child(slot::DeriveInput::data);

  // Every arm is known (and every variant's markers checked) before any is
  // written, so that the first problem in source order is the one reported.
  std::vector<Arm> arms;
  switch (data->kind) {
    case NodeKind::DataUnion:
      // This has to leave by exception: the case has no break and would run on into the struct's.
      stop(StopKind::Union,
           "Cannot generate fields for untagged union " + syntax::debug_dump(*input.tree, data),
           input.stream()[data->first].span);
    case NodeKind::DataStruct:
      arms.push_back({kNoToken, data->child(slot::DataStruct::fields)});
      break;
    case NodeKind::DataEnum:
      for (const Slot& s : data->list(slot::DataEnum::variants)) {
        if (!s.is_node()) continue;
        const Node* v = s.node;
        // A skipped variant gets no arm of its own and falls to the closing `_ => {}`.
        if (!record.variant_skipped(v)) {
          arms.push_back({v->token(slot::Variant::ident), v->child(slot::Variant::fields)});
        }
      }
      break;
    default: break;
  }

  out.ident("match");
  out.ident("self");
  TokenIndex body = out.open_group(Delimiter::Brace);
  for (std::size_t i = 0; i < arms.size(); ++i) {
    if (i != 0) out.punct(',');
    append_arm(out, input, record, arms[i], method);
  }
  // No comma is needed before `_`, because each arm body is a brace block. This arm also keeps the
  // match valid when no other was written, as for an enum whose variants are all skipped.
  out.ident("_");
  out.op("=>");
  out.close_group(out.open_group(Delimiter::Brace));
  out.close_group(body);
}

void append_field_ident(TokenStream& out, std::size_t index, const DeriveInput& input,
                        const Node* field) {
  // A named field's binding points at the field, so that the compiler's
  // messages about the call name it.
  const SpanId span = field->has(slot::Field::ident)
                          ? input.stream()[field->token(slot::Field::ident)].span
                          : syntax::kCallSite;
  // Formatted on the stack: every field is named twice, and the text is
  // longer than a short string holds.
  constexpr std::string_view kPrefix = "__purgify_field_";
  char text[kPrefix.size() + 20];
  kPrefix.copy(text, kPrefix.size());
  char digits[20];
  std::size_t n = 0;
  do {
    digits[n++] = static_cast<char>('0' + index % 10);
    index /= 10;
  } while (index != 0);
  std::size_t len = kPrefix.size();
  while (n != 0) text[len++] = digits[--n];
  out.ident(std::string_view(text, len), span);
}

}  // namespace purgify::expand
