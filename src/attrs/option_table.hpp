// The options of `#[purgify(...)]` as a table (options.def): the word of
// each, where it may stand, its form, which walk checks it and in what order,
// and the messages of its misuse; and the one check of a use against its row.
#pragma once

#include <cstdint>
#include <string_view>

#include "syntax/lex/literal.hpp"
#include "syntax/tree/token.hpp"
#include "syntax/tree/tree.hpp"

namespace purgify::attrs {

// Where an attribute list stands.
enum class Place : std::uint8_t {
  Type = 1,         // the type definition itself
  StructField = 2,  // a field of a struct
  EnumField = 4,    // a field of an enum variant
  Variant = 8,      // an enum variant
};

// Sets of places, for the table's `places` column.
inline constexpr std::uint8_t kOnType = 1;
inline constexpr std::uint8_t kOnField = 2 | 4;
inline constexpr std::uint8_t kOnVariant = 8;

// The place of a list given by what it belongs to: a field (of `variant`
// when that is set), a variant, or the type when both are null.
Place place_of(const syntax::Node* variant, const syntax::Node* field);

// The one form an option takes.
enum class Form : std::uint8_t {
  Bare,         // the word alone: `skip`
  StringValue,  // `word = "..."`, one string literal
};

// The walk that checks every use of an option and applies its effect: the
// reader of the options (the Purgify derive, every list of the definition)
// or the skip test (both derives, each field's and variant's list). The other
// walk checks only that a use may stand where it does.
enum class Reader : std::uint8_t { Options, SkipTest };

// The order of the checks of a use, each with its message column: an
// earlier use that counts (duplicate), where it stands (on_type, on_field,
// on_variant), its form (malformed).
enum class Order : std::uint8_t {
  // An option of the type is given once per definition: a second stops first.
  RepeatFirst,
  // The marker is tested per list: a second one in a wrong form stops as that.
  RepeatLast,
};

enum class OptionName : std::uint8_t {
#define PURGIFY_OPTION(name, ...) name,
#include "attrs/options.def"
#undef PURGIFY_OPTION
};

struct OptionRow {
  OptionName name;
  std::string_view word;
  std::uint8_t places;
  Form form;
  Reader reader;
  Order order;
  const char* duplicate;
  const char* on_type;  // null where the option may stand
  const char* on_field;
  const char* on_variant;
  const char* malformed;

  constexpr bool allowed(Place p) const { return (places & static_cast<std::uint8_t>(p)) != 0; }
};

const OptionRow& option_row(OptionName name);

// The row of the option that `path` names (the single identifier of its
// word), or null.
const OptionRow* find_option(const syntax::TokenStream& ts, const syntax::Node* path);

// The path of a meta item, whatever its form.
const syntax::Node* meta_path(const syntax::Node* item);

// The span of a node's first token: where a stop about it stands.
inline syntax::SpanId span_of(const syntax::TokenStream& ts, const syntax::Node* node) {
  return ts[node->first].span;
}

// A use's value, once its form is checked: for Form::StringValue the token
// of its string literal and what the literal reads as; otherwise empty.
struct OptionValue {
  syntax::TokenIndex token{};
  syntax::StringLiteral literal;
};

// Checks `item`, a use of `row` standing at `place` read by `reader`, and
// stops at the first check that fails: all of them in the row's order when
// `reader` is the row's (`repeated` when an earlier use counts), the place
// alone otherwise. Fills `value` when the form is checked.
void check_use(const OptionRow& row, Reader reader, Place place, const syntax::TokenStream& ts,
               const syntax::Node* item, bool repeated, OptionValue& value);

// The stops of misuse, at the item's span: the option where it may not
// stand, in a form it does not take, given twice; and a word that is no
// option (shown by the dump of its path, and at it).
[[noreturn]] void stop_misplaced(const OptionRow& row, Place place, syntax::SpanId item);
[[noreturn]] void stop_malformed(const OptionRow& row, syntax::SpanId item);
[[noreturn]] void stop_duplicate(const OptionRow& row, syntax::SpanId item);
[[noreturn]] void stop_unknown(const syntax::Tree& tree, const syntax::Node* path);

}  // namespace purgify::attrs
