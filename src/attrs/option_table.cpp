/*
 * Turns the rows of options.def into a constant table and judges each use of an option against its
 * row. A caller looks up the row by the path of an item, then hands both to the check, which
 * compares place, form and repetition in the order the row asks for. The first mismatch ends the
 * check through one of the stop functions, which take their message from the same row. The table
 * is the only shared state and is fixed at compile time, so whether a use is a repeat must come
 * from the caller.
 */
#include "attrs/option_table.hpp"

#include <string>
#include <utility>

#include "base/stop.hpp"
#include "syntax/lex/literal.hpp"
#include "syntax/tree/dump.hpp"
#include "syntax/tree/paths.hpp"

namespace purgify::attrs {

using syntax::Node;
using syntax::NodeKind;
namespace slot = syntax::slot;

namespace {

// Indexed by OptionName: the enum and these rows expand from the same options.def, so row n
// belongs to enumerator n as long as both keep the file's order.
constexpr OptionRow kRows[] = {
// clang-format off
#define PURGIFY_OPTION(name, word, places, form, reader, order, duplicate, on_type, on_field, \
                       on_variant, malformed)                                                 \
  {OptionName::name, word, places, form, reader, order,                                       \
   duplicate, on_type, on_field, on_variant, malformed},
// clang-format on
#include "attrs/options.def"
#undef PURGIFY_OPTION
};

// A row names a misplacement message exactly where its option may not stand.
constexpr bool rows_agree() {
  for (const OptionRow& r : kRows) {
    if (r.allowed(Place::Type) != (r.on_type == nullptr)) return false;
    // Both field places are held against the one on_field message, so a row must allow struct and
    // enum fields together or neither.
    if (r.allowed(Place::StructField) != (r.on_field == nullptr)) return false;
    if (r.allowed(Place::EnumField) != (r.on_field == nullptr)) return false;
    if (r.allowed(Place::Variant) != (r.on_variant == nullptr)) return false;
  }
  return true;
}
static_assert(rows_agree(), "options.def: a misplacement message for each place not allowed");

// The token of the string literal that the value expression consists of:
// false when the value is anything else, a macro's `$lit` fragment (a
// literal in an invisible group) too.
bool string_literal_token(const syntax::TokenStream& ts, const Node* value,
                          syntax::TokenIndex& token) {
  syntax::TokenIndex i = value->first;
  syntax::TokenIndex end = value->last;
  // The value must be exactly one token: an empty range fails first, before any token is read, and
  // `"a" + "b"` fails because the token after `"a"` is not the end.
  if (i >= end || ts.next(i) != end || ts[i].kind != syntax::TokenKind::Literal) return false;
  if (syntax::classify_literal(ts.text_of(i)) != syntax::LiteralKind::Str) return false;
  token = i;
  return true;
}

bool has_form(const OptionRow& row, const syntax::TokenStream& ts, const Node* item,
              OptionValue& value) {
  switch (row.form) {
    case Form::Bare: return item->is(NodeKind::MetaPath);
    case Form::StringValue:
      // The order matters: the second test fills value.token, which the third reads.
      return item->is(NodeKind::MetaNameValue) &&
             string_literal_token(ts, item->child(slot::MetaNameValue::value), value.token) &&
             syntax::read_string_literal(ts.text_of(value.token), value.literal);
  }
  return false;
}

}  // namespace

Place place_of(const Node* variant, const Node* field) {
  // The field is tested first, since a field of an enum variant comes with both pointers set.
  if (field != nullptr) return variant != nullptr ? Place::EnumField : Place::StructField;
  return variant != nullptr ? Place::Variant : Place::Type;
}

const OptionRow& option_row(OptionName name) { return kRows[static_cast<std::size_t>(name)]; }

const OptionRow* find_option(const syntax::TokenStream& ts, const Node* path) {
  for (const OptionRow& r : kRows) {
    if (syntax::path_is_ident(ts, path, r.word)) return &r;
  }
  return nullptr;
}

const Node* meta_path(const Node* item) {
  switch (item->kind) {
    case NodeKind::MetaPath: return item->child(slot::MetaPath::path);
    case NodeKind::MetaList: return item->child(slot::MetaList::path);
    case NodeKind::MetaNameValue: return item->child(slot::MetaNameValue::path);
    default: return nullptr;
  }
}

void check_use(const OptionRow& row, Reader reader, Place place, const syntax::TokenStream& ts,
               const Node* item, bool repeated, OptionValue& value) {
  const syntax::SpanId at = span_of(ts, item);
  // For the walk that does not own the option, `repeated` is ignored and `value` stays as it was.
  if (reader != row.reader) {
    if (!row.allowed(place)) stop_misplaced(row, place, at);
    return;
  }
  if (row.order == Order::RepeatFirst && repeated) stop_duplicate(row, at);
  if (!row.allowed(place)) stop_misplaced(row, place, at);
  if (!has_form(row, ts, item, value)) stop_malformed(row, at);
  if (row.order == Order::RepeatLast && repeated) stop_duplicate(row, at);
}

// Call only for a place the row does not allow: rows_agree guarantees a message there, while the
// column is null where the option may stand.
void stop_misplaced(const OptionRow& row, Place place, syntax::SpanId item) {
  switch (place) {
    case Place::Type: stop(StopKind::Misplaced, row.on_type, item);
    case Place::Variant: stop(StopKind::Misplaced, row.on_variant, item);
    case Place::StructField:
    case Place::EnumField: break;
  }
  // Both `{}` of the field message name the container.
  const std::string_view container = place == Place::EnumField ? "enum" : "struct";
  std::string m;
  std::string_view text = row.on_field;
  // With container "struct", "a {} b {}" first yields "a struct" and leaves " b {}", then yields "
  // b struct" and leaves nothing. Inserted text is never searched again.
  for (std::size_t at = text.find("{}"); at != std::string_view::npos; at = text.find("{}")) {
    m.append(text.substr(0, at));
    m.append(container);
    text.remove_prefix(at + 2);
  }
  m.append(text);
  stop(StopKind::Misplaced, std::move(m), item);
}

void stop_malformed(const OptionRow& row, syntax::SpanId item) {
  stop(StopKind::Malformed, row.malformed, item);
}

void stop_duplicate(const OptionRow& row, syntax::SpanId item) {
  stop(StopKind::Duplicate, row.duplicate, item);
}

void stop_unknown(const syntax::Tree& tree, const Node* path) {
  std::string m = "unknown #[purgify] attribute type: ";
  syntax::debug_dump(tree, path, m);
  stop(StopKind::Unknown, std::move(m), span_of(tree.stream(), path));
}

}  // namespace purgify::attrs
