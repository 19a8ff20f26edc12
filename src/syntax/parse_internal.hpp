// Entry points that the item, type and expression parsers call across files.
// Each parses at the cursor and leaves it just past what it parsed.
#pragma once

#include <vector>

#include "syntax/parser_core.hpp"

namespace purgify::syntax {

// --- items (parse_items.cpp) -------------------------------------------------
// A whole struct, enum or union definition (a DeriveInput node).
Node* parse_derive_input_item(Parser& p);
// Outer attributes `#[...]` at the cursor, as node slots (possibly none).
SlotList parse_outer_attrs(Parser& p);
// Inner attributes `#![...]` at the cursor.
SlotList parse_inner_attrs(Parser& p);
// One meta item: path, path + group, or path `=` expression.
Node* parse_meta(Parser& p);
Node* parse_visibility(Parser& p);  // VisInherited when none is written
Node* parse_generics(Parser& p);    // `<...>` params only; where clause separate
Node* parse_where_clause(Parser& p);
// `in_where_clause`: also attributes before the predicate and equality
// predicates, which the compiler's parser takes in a where clause; a
// `#[purgify(bound)]` string keeps to the plain predicate forms.
Node* parse_where_predicate(Parser& p, bool in_where_clause);
// A generic parameter list for `for<...>` binders.
Node* parse_bound_lifetimes(Parser& p);
// Generic parameters up to the `>` at the cursor, commas between them, a
// trailing one kept.
SlotList parse_params_until_gt(Parser& p);

// --- paths, types, bounds (parse_types.cpp) --------------------------------
enum class PathStyle {
  Type,  // generic arguments without `::` (`Vec<T>`, `Fn(A) -> B`)
  Expr,  // generic arguments only after `::` (`Vec::<T>::new`)
  Mod,   // no generic arguments (attribute and visibility paths)
};
Node* parse_path(Parser& p, PathStyle style);
// A path that may start with `<Q as Tr>::`; the QSelf goes to `qself`
// (left empty when there is none).
Node* parse_qpath(Parser& p, PathStyle style, Slot& qself);
Node* parse_lifetime(Parser& p);
Node* parse_type(Parser& p);
// A type where a following `+` is not part of it (`&dyn A + B` rules).
Node* parse_type_no_plus(Parser& p);
// Bounds joined by `+` (trait bounds, lifetimes, `use<..>`), as slots.
SlotList parse_bounds(Parser& p);
// `<...>` generic arguments at the cursor (after an optional `::`).
Node* parse_angle_args(Parser& p);
Node* parse_return_type(Parser& p);  // nullptr when no `->` follows
// A const generic argument or const parameter default as an expression: a
// literal, `-` and a literal, a block, or a path.
Node* parse_const_arg(Parser& p);
// `path!(...)` with the path already parsed.
Node* parse_macro_rest(Parser& p, const Node* path, std::uint32_t first);

// --- open-ended positions (parse_verbatim.cpp) -------------------------------
// Where a position ends: the rest of the parser's range (an array length,
// the tokens of a const argument), or a `,` or the range's end (a
// discriminant, a field's default value).
enum class OpenEnd { Group, Comma };
// An expression in an open-ended position. When the parser does not know
// its form (it fails, not at the nesting limit, or leaves tokens before the
// position's end), the tokens up to that end become one Expr::Verbatim
// instead. An empty position stays the failure it was.
Node* parse_open_expr(Parser& p, OpenEnd end);

// --- expressions, patterns, statements (parse_exprs.cpp, ...) ---------------
Node* parse_expr(Parser& p);
// An expression where a struct literal may not stand (`if`/`while`/`match` heads).
Node* parse_expr_no_struct(Parser& p);
// A `{ ... }` block at the cursor.
Node* parse_block(Parser& p);
// A pattern, with top-level `|` alternatives.
Node* parse_pattern(Parser& p);

}  // namespace purgify::syntax
