// Entry points that the item, type and expression parsers call across files.
// Each parses at the cursor and leaves it just past what it parsed.
//
// Each parse function's comment gives the production it accepts, in the
// notation of the Rust reference: `x` a token, Name another production,
// ? * + | ( ) as usual. The rules say what the parser takes, which is
// more than the reference in places (newer syntax, the compiler parser's
// leniencies). The lexical tokens: IDENTIFIER, an identifier that is not
// a reserved keyword (raw identifiers count); IDENTIFIER_OR_KEYWORD, any
// identifier token (`_` included); LIFETIME, `'` joint with an identifier
// token; LITERAL, a literal token; TokenTree and DelimTokenTree, a token
// tree and a delimited group, whatever they hold.
#pragma once

#include <vector>

#include "syntax/parse/parser_core.hpp"

namespace purgify::syntax {

// --- items (parse_items.cpp) -------------------------------------------------
// DeriveInput : OuterAttribute* Visibility ( Struct | Enumeration | Union )
// Struct : `struct` IDENTIFIER GenericParams
//     ( WhereClause? ( StructFields | `;` ) | TupleFields WhereClause? `;` )
// Enumeration : `enum` IDENTIFIER GenericParams WhereClause?
//     `{` ( EnumVariant ( `,` EnumVariant )* `,`? )? `}`
// Union : `union` IDENTIFIER GenericParams WhereClause? StructFields
// A whole struct, enum or union definition (a DeriveInput node).
Node* parse_derive_input_item(Parser& p);
// OuterAttribute*   (`#!` here fails: an inner attribute is not permitted)
// Outer attributes `#[...]` at the cursor, as node slots (possibly none).
SlotList parse_outer_attrs(Parser& p);
// InnerAttribute*   (stops at the first `#` not followed by `!` and `[..]`)
// Inner attributes `#![...]` at the cursor.
SlotList parse_inner_attrs(Parser& p);
// MetaItem : MetaPath ( DelimTokenTree | `=` Expression )?
// One meta item: path, path + group, or path `=` expression. With
// `open_value` (an attribute's own meta, not an item of a list) the value
// is an OpenExpr up to the end of the parser's range.
Node* parse_meta(Parser& p, bool open_value = false);
// Visibility : ( `pub` ( `(` ( `crate` | `self` | `super` | `in` SimplePath ) `)` )? )?
//     | an invisible group holding a Visibility (`$vis`), empty for none
// `pub` followed by any other parenthesised tokens is `pub` alone: the
// group is a tuple field's type (`pub (A, B)`).
Node* parse_visibility(Parser& p);  // VisInherited when none is written
// GenericParams : ( `<` GenericParamList `>` )?
Node* parse_generics(Parser& p);  // `<...>` params only; where clause separate
// WhereClause : `where` ( WhereClauseItem `,` )* WhereClauseItem?
// The list also ends before `{`, `,`, `;`, `:` or `=`, so `where` alone passes.
Node* parse_where_clause(Parser& p);
// WhereClauseItem : OuterAttribute* ( LifetimeWhereClauseItem
//     | TypeBoundWhereClauseItem | EqPredicate )
// LifetimeWhereClauseItem : Lifetime `:` LifetimeBounds
// TypeBoundWhereClauseItem : ForLifetimes? Type `:` OptionalBounds
// `in_where_clause`: also attributes before the predicate and equality
// predicates, which the compiler's parser takes in a where clause; a
// `#[purgify(bound)]` string keeps to the plain predicate forms.
Node* parse_where_predicate(Parser& p, bool in_where_clause);
// ForLifetimes : `for` `<` GenericParamList `>`
// A generic parameter list for `for<...>` binders.
Node* parse_bound_lifetimes(Parser& p);
// GenericParamList : ( GenericParam `,` )* GenericParam?
// Generic parameters up to the `>` at the cursor, commas between them, a
// trailing one kept.
SlotList parse_params_until_gt(Parser& p);

// --- paths, types, bounds (parse_types.cpp) --------------------------------
enum class PathStyle {
  Type,  // generic arguments without `::` (`Vec<T>`, `Fn(A) -> B`)
  Expr,  // generic arguments only after `::` (`Vec::<T>::new`)
  Mod,   // no generic arguments (attribute and visibility paths)
};
// Path(style) : `::`? PathSegment ( `::` PathSegment )*   (PathSegment by `style`)
Node* parse_path(Parser& p, PathStyle style);
// QualifiedPath(style) : Path(style) | QualifiedPathType ( `::` PathSegment )+
// QualifiedPathType : `<` OpenType ( `as` TypePath )? `>`
// A path that may start with `<Q as Tr>::`; the QSelf goes to `qself`
// (left empty when there is none).
Node* parse_qpath(Parser& p, PathStyle style, Slot& qself);
// Lifetime : LIFETIME   (`'static` and `'_` included)
Node* parse_lifetime(Parser& p);
// Type : TypeNoBounds | ImplTraitType | TraitObjectType   (see parse_type_impl)
Node* parse_type(Parser& p);
// TypeNoBounds : Type with one bound at most after `impl`, `dyn` or a bare trait
// A type where a following `+` is not part of it (`&dyn A + B` rules).
Node* parse_type_no_plus(Parser& p);
// TypeParamBounds : TypeParamBound ( `+` TypeParamBound )* `+`?
// Bounds joined by `+` (trait bounds, lifetimes, `use<..>`), as slots.
SlotList parse_bounds(Parser& p);
// GenericArgs : `::`? `<` ( GenericArg `,` )* GenericArg? `>`
// `<...>` generic arguments at the cursor (after an optional `::`).
Node* parse_angle_args(Parser& p);
// FunctionReturnType : ( `->` TypeNoBounds )?
Node* parse_return_type(Parser& p);  // nullptr when no `->` follows
// ConstArg : LITERAL | `true` | `false` | `-` LITERAL | Block | `const` Block
//     | Path(Expr)
// A const generic argument or const parameter default as an expression: a
// literal, `-` and a literal, a block, or a path.
Node* parse_const_arg(Parser& p);
// `pin` before `mut` or `const` after a `&`: a pinned borrow or reference
// (`&pin` alone borrows `pin`).
bool peek_pinned(const Parser& p);
// MacroInvocation : Path `!` DelimTokenTree   (the path already parsed)
// `path!(...)` with the path already parsed.
Node* parse_macro_rest(Parser& p, const Node* path, TokenIndex first);

// --- open-ended positions (parse_verbatim.cpp) -------------------------------
// Where a position ends: the rest of the parser's range (an array length,
// the tokens of a const argument, an attribute's value), or a `,` or the
// range's end (a discriminant, a field's default value).
enum class OpenEnd { Group, Comma };
// OpenExpr : Expression | TokenTree+   (up to the position's end)
// An expression in an open-ended position. When the parser does not know
// its form (it fails, not at the nesting limit, or leaves tokens before the
// position's end), the tokens up to that end become one Expr::Verbatim
// instead. An empty position stays the failure it was.
Node* parse_open_expr(Parser& p, OpenEnd end);

// The tokens that may follow a type, bound or pattern position, at its top
// level (outside groups and `<...>` lists): a set of these bits. The end of
// the parser's range always ends it.
enum Follow : unsigned {
  kFollowComma = 1,      // `,`
  kFollowGt = 2,         // `>`
  kFollowEq = 4,         // `=`, `==` (not `=>`)
  kFollowColon = 8,      // `:` (not `::`)
  kFollowSemi = 16,      // `;`
  kFollowBrace = 32,     // a `{ }` group (a body)
  kFollowFatArrow = 64,  // `=>`
  kFollowIf = 128,       // `if` (a guard)
  kFollowBar = 256,      // `|`
  kFollowAs = 512        // `as` (a qualified path's self type)
};
// OpenType : Type | TokenTree+   (up to a token of `follow`)
// A type in an open position (a field's type, a generic argument, a
// parameter's default, a predicate's bounded type, an element of a tuple,
// an array or a fn parameter list). When the parser fails
// at this level or stops before a token of `follow`, and the tokens up to
// one form a balanced extent, they become one Type::Verbatim.
Node* parse_open_type(Parser& p, unsigned follow);
// OpenBounds : TypeParamBounds | TokenTree+   (up to a token of `follow`)
// The same for the bounds of a parameter or a predicate: the list holds
// one TypeParamBound::Verbatim then.
SlotList parse_open_bounds(Parser& p, unsigned follow);
// OpenPattern : Pattern | PatternNoTopAlt | TokenTree+   (up to a token of `follow`)
// The same for a pattern of a match arm, a `let` or a closure parameter
// (Pat::Verbatim); `top_alt` when top-level `|` alternatives may stand.
Node* parse_open_pattern(Parser& p, unsigned follow, bool top_alt);

// --- expressions, patterns, statements (parse_exprs.cpp, ...) ---------------
// Expression : ExprPrec(Assign)   (parse_exprs_internal.hpp)
Node* parse_expr(Parser& p);
// ExpressionExceptStruct : Expression with no StructExpression outside groups
// An expression where a struct literal may not stand (`if`/`while`/`match` heads).
Node* parse_expr_no_struct(Parser& p);
// Block : `{` InnerAttribute* Statement* `}`
// A `{ ... }` block at the cursor.
Node* parse_block(Parser& p);
// Pattern : `|`? PatternNoTopAlt ( `|` PatternNoTopAlt )*
// A pattern, with top-level `|` alternatives.
Node* parse_pattern(Parser& p);

}  // namespace purgify::syntax
