// Paths, generic arguments, types and bounds.
//
// The grammar follows the compiler's: `+` joins bounds only where a type may
// be a bare trait object (not after `&`, `*const`, `->`), `(A) + B` is a
// trait object with a parenthesised bound, and an invisible group stands for
// a type that a macro fragment produced.
//
// The rules of the functions that parse_internal.hpp declares stand there.
#include <string_view>
#include <vector>

#include "syntax/parse/parse_internal.hpp"

namespace purgify::syntax {

namespace {

// True when the marks of `marks` start at token index i, all but the last
// joint.
bool op_at(const Parser& p, TokenIndex i, std::string_view marks) {
  const TokenStream& ts = p.ts();
  for (std::size_t k = 0; k < marks.size(); ++k, ++i) {
    if (i >= p.end() || !ts[i].is_punct(marks[k])) return false;
    if (k + 1 < marks.size() && !ts[i].joint()) return false;
  }
  return true;
}

// A `:` that is not the start of `::`, n token trees ahead.
bool peek_single_colon(const Parser& p, unsigned n = 0) {
  TokenIndex i = p.at(n);
  return op_at(p, i, ":") && !op_at(p, i, "::");
}

bool peek_path_sep(const Parser& p, unsigned n = 0) { return op_at(p, p.at(n), "::"); }

// `[const]`, the bound modifier, n token trees ahead.
bool peek_const_brackets(const Parser& p, unsigned n = 0) {
  if (!p.peek_group(Delimiter::Bracket, n)) return false;
  const TokenIndex g = p.at(n);
  return p.ts()[g].size == 1 && p.ts().is_ident(g + 1, "const");
}

// `dyn` is a keyword when a bound follows it, and a name when a path goes on
// (`dyn::x`, `dyn<T>`) or a macro call (`dyn!()`), as in the 2015 edition.
bool peek_dyn(const Parser& p) {
  if (!p.peek_keyword("dyn")) return false;
  if (p.peek_punct('<', 1) || peek_path_sep(p, 1)) return false;
  return p.peek_ident(1) || p.peek_lifetime(1) || p.peek_punct('?', 1) || p.peek_punct('~', 1) ||
         (p.peek_punct('!', 1) && (p.peek_ident(2) || peek_path_sep(p, 2))) ||
         p.peek_keyword("for", 1) || p.peek_keyword("const", 1) || p.peek_keyword("use", 1) ||
         peek_const_brackets(p, 1) || p.peek_group(Delimiter::Parenthesis, 1) ||
         p.peek_group(Delimiter::None, 1);
}

// First tokens of a TypeParamBound: IDENTIFIER, LIFETIME, `for`, `use`,
// `const`, `::`, `?`, `~`, `!`, `[const]`, `(`, an invisible group.
bool can_start_bound(const Parser& p) {
  return p.peek_ident() || p.peek_lifetime() || p.peek_keyword("for") || p.peek_keyword("use") ||
         p.peek_keyword("const") || p.peek_op("::") || p.peek_punct('?') || p.peek_punct('~') ||
         p.peek_punct('!') || peek_const_brackets(p) || p.peek_group(Delimiter::Parenthesis) ||
         p.peek_group(Delimiter::None);
}

// A bound modifier that starts a bare trait object type (`?Sized + Send`,
// `~const Tr`, `const Tr`), as the compiler's parser reads them: `const`
// not before a block.
bool peek_modified_bound(const Parser& p) {
  if (p.peek_punct('?')) return true;
  if (p.peek_punct('~')) return p.peek_keyword("const", 1);
  return p.peek_keyword("const") && !p.peek_group(Delimiter::Brace, 1);
}

bool peek_literal_or_bool(const Parser& p, unsigned n = 0) {
  return p.peek_literal(n) || p.peek_keyword("true", n) || p.peek_keyword("false", n);
}

// `const { ... }`: an inline const block.
bool peek_const_block(const Parser& p) {
  return p.peek_keyword("const") && p.peek_group(Delimiter::Brace, 1);
}

// First tokens of a ConstArg other than its path form.
bool can_start_const_arg(const Parser& p) {
  return peek_literal_or_bool(p) || (p.peek_punct('-') && p.peek_literal(1)) ||
         p.peek_group(Delimiter::Brace) || peek_const_block(p);
}

SlotList items_of(const Slot& list) { return SlotList(list.begin(), list.end()); }

const Node* only_segment(const Node* path) {
  const Slot& segs = path->list(slot::Path::segments);
  return segs.count == 1 ? segs.begin()->node : nullptr;
}

Node* parse_type_impl(Parser& p, bool allow_plus);
Node* parse_path_type(Parser& p, bool allow_plus, Slot lifetimes, TokenIndex first);

// --- paths ---------------------------------------------------------------------

// TypePathFn : `(` ( `..` | ( Type `,` )* Type? ) `)` FunctionReturnType
// The caller has seen the group. `(..)` is return type notation.
Node* parse_parenthesized_args(Parser& p) {
  Node* n = p.start(NodeKind::ParenthesizedArgs);
  Slot paren = p.take();
  Parser in = p.inside(paren.tok);
  SlotList inputs;
  // Return type notation: `method(..)`.
  if (in.peek_op("..") && in.ahead(2) == in.end() && !in.peek_op("...")) {
    n->slots[slot::ParenthesizedArgs::dot2_token] = in.take_op("..");
  }
  while (!in.at_end()) {
    inputs.push_back(Slot::of(parse_open_type(in, kFollowComma)));
    if (in.at_end()) break;
    in.expect_punct(',');
  }
  n->slots[slot::ParenthesizedArgs::paren_token] = paren;
  n->slots[slot::ParenthesizedArgs::inputs] = p.list(inputs);
  n->slots[slot::ParenthesizedArgs::output] = Slot::of(parse_return_type(p));
  return p.finish(n);
}

// PathSegment : PathIdentSegment ( `::`? GenericArgs | TypePathFn )?   (Type)
//             | PathIdentSegment ( `::` GenericArgs )?                (Expr)
//             | PathIdentSegment                                      (Mod)
// PathIdentSegment : IDENTIFIER   (`self`, `super` and `crate` take no arguments)
Node* parse_segment(Parser& p, PathStyle style) {
  if (!p.peek_ident()) p.fail_expected("identifier");
  Node* n = p.start(NodeKind::PathSegment);
  TokenIndex ident = p.bump();
  n->slots[slot::PathSegment::ident] = Slot::token(ident);
  const TokenStream& ts = p.ts();
  // Path keywords other than `Self` never take arguments.
  bool plain = is_path_keyword(ts.text_of(ident)) && !ts.is_ident(ident, "Self");
  if (style != PathStyle::Mod && !plain) {
    if (p.peek_op("::") && p.peek_punct('<', 2)) {
      n->slots[slot::PathSegment::arguments] = Slot::of(parse_angle_args(p));
    } else if (style == PathStyle::Type && p.peek_punct('<')) {
      n->slots[slot::PathSegment::arguments] = Slot::of(parse_angle_args(p));
    } else if (style == PathStyle::Type && p.peek_group(Delimiter::Parenthesis)) {
      n->slots[slot::PathSegment::arguments] = Slot::of(parse_parenthesized_args(p));
    }
  }
  return p.finish(n);
}

// ( `::` PathSegment )*   (stops before `::<`)
// Segments after a `::`, appended to `segments`, while `::` goes on.
void parse_more_segments(Parser& p, PathStyle style, SlotList& segments) {
  while (p.peek_op("::") && !p.peek_punct('<', 2)) {
    p.take_op("::");
    segments.push_back(Slot::of(parse_segment(p, style)));
  }
}

// --- bounds --------------------------------------------------------------------

// TraitBound : ForLifetimes? BoundModifier* ForLifetimes? TypePath
// BoundModifier : `?` | `!` | `~` `const` | `const` | `[const]` | `async`
// Modifiers in any order and number; the second ForLifetimes only when the
// first is absent and a modifier was written; `async` only before an
// identifier.
// `for<...>`, modifiers (`?`, `~const`, `[const]`, `const`, `async`, `!`) and the path,
// into a TraitBound node.
void fill_trait_bound(Parser& p, Node* n) {
  Slot lifetimes;
  if (p.peek_keyword("for")) lifetimes = Slot::of(parse_bound_lifetimes(p));
  SlotList modifiers;
  for (;;) {
    if (p.peek_punct('?') || p.peek_punct('!')) {
      modifiers.push_back(p.take());
    } else if (p.peek_punct('~') && p.peek_keyword("const", 1)) {
      modifiers.push_back(p.take());
      modifiers.push_back(p.take());
    } else if (p.peek_keyword("const") || (p.peek_keyword("async") && p.peek_ident(1)) ||
               peek_const_brackets(p)) {
      modifiers.push_back(p.take());
    } else {
      break;
    }
  }
  if (lifetimes.empty() && !modifiers.empty() && p.peek_keyword("for")) {
    lifetimes = Slot::of(parse_bound_lifetimes(p));
  }
  n->slots[slot::TraitBound::modifiers] = p.list(modifiers);
  n->slots[slot::TraitBound::lifetimes] = lifetimes;
  n->slots[slot::TraitBound::path] = Slot::of(parse_path(p, PathStyle::Type));
}

// UseBound : `use` `<` ( UseBoundArg `,` )* UseBoundArg? `>`
// UseBoundArg : Lifetime | IDENTIFIER
// The caller has seen `use` `<`.
Node* parse_precise_capture(Parser& p) {
  Node* n = p.start(NodeKind::PreciseCapture);
  n->slots[slot::PreciseCapture::use_token] = p.take();
  n->slots[slot::PreciseCapture::lt_token] = p.expect_punct('<');
  SlotList params;
  while (!p.peek_punct('>')) {
    if (p.peek_lifetime()) {
      params.push_back(Slot::of(parse_lifetime(p)));
    } else if (p.peek_ident()) {
      params.push_back(p.take());
    } else {
      p.fail_expected("lifetime or identifier");
    }
    if (p.peek_punct('>')) break;
    p.expect_punct(',');
  }
  n->slots[slot::PreciseCapture::params] = p.list(params);
  n->slots[slot::PreciseCapture::gt_token] = p.take();
  return p.finish(n);
}

// True when the invisible group at the cursor is followed by what continues
// a path (`$i<T>`, `$p::Tr`, `$i(u8)`): the group holds its first segments,
// and the path is read through it.
bool path_goes_on_after_group(const Parser& p) {
  Parser after = p;
  after.bump_group();
  return after.peek_punct('<') || after.peek_op("::") || after.peek_group(Delimiter::Parenthesis);
}

// TypeParamBound : Lifetime | UseBound | `(` TraitBound `)` | TraitBound
//                | an invisible group holding a TypeParamBound (and no
//                  more of a path after it)
Node* parse_bound(Parser& p) {
  NestingGuard guard(p);
  if (p.peek_lifetime()) return parse_lifetime(p);
  if (p.peek_keyword("use") && p.peek_punct('<', 1)) return parse_precise_capture(p);
  if (p.peek_group(Delimiter::None) && !path_goes_on_after_group(p)) {
    TokenIndex g = p.bump_group();
    Parser in = p.inside(g);
    Node* inner = parse_bound(in);
    in.expect_end();
    return inner;
  }
  Node* n = p.start(NodeKind::TraitBound);
  if (p.peek_group(Delimiter::Parenthesis)) {
    Slot paren = p.take();
    Parser in = p.inside(paren.tok);
    n->slots[slot::TraitBound::paren_token] = paren;
    fill_trait_bound(in, n);
    in.expect_end();
  } else {
    fill_trait_bound(p, n);
  }
  return p.finish(n);
}

// TypeParamBounds : TypeParamBound ( `+` TypeParamBound )* `+`?   (`allow_plus`)
//                 | TypeParamBound
// Bounds joined by `+`; with `allow_plus` false only the first one. A
// trailing `+` is accepted, as the compiler does.
SlotList parse_bound_list(Parser& p, bool allow_plus) {
  SlotList bounds;
  for (;;) {
    bounds.push_back(Slot::of(parse_bound(p)));
    if (!allow_plus || !p.peek_punct('+')) break;
    p.bump();
    if (!can_start_bound(p)) break;
  }
  return bounds;
}

// --- types ---------------------------------------------------------------------

// Bounds of lifetimes alone (`dyn 'a`, `'a + 'b`) pass: later checks of the
// compiler refuse them, its parser does not.
Node* finish_trait_object(Parser& p, Node* n, Slot dyn, const SlotList& bounds) {
  n->slots[slot::TypeTraitObject::dyn_token] = dyn;
  n->slots[slot::TypeTraitObject::bounds] = p.list(bounds);
  return p.finish(n);
}

// A trait object without `dyn` whose first bound starts with a modifier.
Node* parse_bare_bounds(Parser& p, bool allow_plus) {
  Node* n = p.start(NodeKind::TypeTraitObject);
  return finish_trait_object(p, n, Slot(), parse_bound_list(p, allow_plus));
}

// GroupType : an invisible group holding a Type
//           | the same holding a TypePath, read as a PathType through the
//             group when the path goes on after it (`::` PathSegment,
//             GenericArgs on a last segment without them, `!`, or `+` where
//             bounds may follow)
//           | the same holding any other Type, then ( `::` PathSegment )+
// An invisible group around a type. A path in it may go on after the group
// (`$t::Assoc`, `$i<T>`, `$p::<T>`, `$i!()`, `$p + Send`), which makes one
// path type, as the compiler reads those fragments; any other type followed
// by `::` is the qualified self of the path after it (`$t::Assoc` with `$t`
// = `[u8]` is `<[u8]>::Assoc`), the group standing for the angle brackets.
Node* parse_type_group(Parser& p, bool allow_plus) {
  TokenIndex first = p.pos();
  TokenIndex g = p.bump_group();
  Parser in = p.inside(g);
  Node* elem = parse_type(in);
  in.expect_end();
  const bool more = p.peek_op("::") && p.peek_ident(2);
  if (elem->is(NodeKind::TypePath)) {
    const Node* last =
        (elem->child(slot::TypePath::path)->list(slot::Path::segments).end() - 1)->node;
    const bool args = !last->has(slot::PathSegment::arguments) &&
                      ((p.peek_punct('<') && !p.peek_op("<=") && !p.peek_op("<-")) ||
                       (p.peek_op("::") && p.peek_punct('<', 2)));
    const bool plain = !elem->has(slot::TypePath::qself);
    if (more || args || (plain && p.peek_punct('!') && !p.peek_op("!=")) ||
        (plain && allow_plus && p.peek_punct('+'))) {
      p.reset(first);
      return parse_path_type(p, allow_plus, Slot(), first);
    }
  } else if (more) {
    Node* q = p.start(NodeKind::QSelf, first);
    q->slots[slot::QSelf::lt_token] = Slot::token(g);
    q->slots[slot::QSelf::ty] = Slot::of(elem);
    q->slots[slot::QSelf::gt_token] = Slot::token(g);
    p.finish(q);
    Node* path = p.start(NodeKind::Path);
    path->slots[slot::Path::leading_colon] = p.take_op("::");
    SlotList segments{Slot::of(parse_segment(p, PathStyle::Type))};
    parse_more_segments(p, PathStyle::Type, segments);
    path->slots[slot::Path::segments] = p.list(segments);
    p.finish(path);
    Node* n = p.start(NodeKind::TypePath, first);
    n->slots[slot::TypePath::qself] = Slot::of(q);
    n->slots[slot::TypePath::path] = Slot::of(path);
    return p.finish(n);
  }
  Node* n = p.start(NodeKind::TypeGroup, first);
  n->slots[slot::TypeGroup::group_token] = Slot::token(g);
  n->slots[slot::TypeGroup::elem] = Slot::of(elem);
  return p.finish(n);
}

// `(A) + B`: the parenthesised type as the first bound of a trait object, or
// nullptr when it cannot be one.
Node* paren_as_bound(Parser& p, const Node* inner, TokenIndex group) {
  const TokenStream& ts = p.ts();
  if (inner->is(NodeKind::TypePath) && !inner->has(slot::TypePath::qself)) {
    Node* b = p.start(NodeKind::TraitBound, group);
    b->slots[slot::TraitBound::paren_token] = Slot::token(group);
    b->slots[slot::TraitBound::modifiers] = p.list({});
    b->slots[slot::TraitBound::path] = inner->slots[slot::TypePath::path];
    b->last = ts.next(group);
    return b;
  }
  if (inner->is(NodeKind::TypeTraitObject) && !inner->has(slot::TypeTraitObject::dyn_token)) {
    const Slot& bounds = inner->list(slot::TypeTraitObject::bounds);
    if (bounds.count != 1 || ts[inner->last - 1].is_punct('+')) return nullptr;
    const Node* only = bounds.begin()->node;
    if (!only->is(NodeKind::TraitBound) || only->has(slot::TraitBound::paren_token)) {
      return nullptr;
    }
    Node* b = p.start(NodeKind::TraitBound, group);
    for (std::uint16_t i = 0; i < b->nslots; ++i) b->slots[i] = only->slots[i];
    b->slots[slot::TraitBound::paren_token] = Slot::token(group);
    b->last = ts.next(group);
    return b;
  }
  return nullptr;
}

// True when the group's tokens at `in` hold no `,` or `+` outside `<...>`
// lists: `(?Sized)` is one parenthesised bound, `(?Sized,)` a tuple.
bool holds_one_bound(const Parser& in) {
  const TokenStream& ts = in.ts();
  int angle = 0;
  bool arrow = false;  // the previous mark is a joint `-`
  for (TokenIndex i = in.at(); i < in.end(); i = ts.next(i)) {
    const Token& t = ts[i];
    if (angle == 0 && (t.is_punct(',') || t.is_punct('+'))) return false;
    if (t.is_punct('<')) ++angle;
    if (t.is_punct('>') && !arrow && angle > 0) --angle;
    arrow = t.is_punct('-') && t.joint();
  }
  return true;
}

// ParenType : `(` `)` | `(` Type `)` | `(` ( Type `,` )+ Type? `)`
//           | `(` `?` TraitBound `)` ( `+` TypeParamBounds? )?   (no `,` or `+` inside)
//           | `(` TypePath `)` `+` TypeParamBounds?             (`allow_plus`)
//           | `(` TraitBound `)` `+` TypeParamBounds?           (`allow_plus`)
// The last two are trait objects whose first bound is the parenthesised
// path or lone trait bound.
Node* parse_paren_type(Parser& p, bool allow_plus) {
  TokenIndex first = p.pos();
  TokenIndex g = p.bump();
  Parser in = p.inside(g);
  if (in.at_end()) {
    Node* n = p.start(NodeKind::TypeTuple, first);
    n->slots[slot::TypeTuple::paren_token] = Slot::token(g);
    n->slots[slot::TypeTuple::elems] = p.list({});
    return p.finish(n);
  }
  if (in.peek_punct('?') && holds_one_bound(in)) {
    // `(?Sized) + ...`: a parenthesised bound.
    Node* n = p.start(NodeKind::TypeTraitObject, first);
    Node* b = p.start(NodeKind::TraitBound, first);
    b->slots[slot::TraitBound::paren_token] = Slot::token(g);
    fill_trait_bound(in, b);
    in.expect_end();
    p.finish(b);
    SlotList bounds{Slot::of(b)};
    if (allow_plus && p.peek_punct('+')) {
      p.bump();
      if (can_start_bound(p)) {
        SlotList more = parse_bound_list(p, true);
        bounds.insert(bounds.end(), more.begin(), more.end());
      }
    }
    return finish_trait_object(p, n, Slot(), bounds);
  }
  Node* elem = parse_open_type(in, kFollowComma);
  if (in.peek_punct(',')) {
    SlotList elems{Slot::of(elem)};
    in.bump();
    while (!in.at_end()) {
      elems.push_back(Slot::of(parse_open_type(in, kFollowComma)));
      if (in.at_end()) break;
      in.expect_punct(',');
    }
    Node* n = p.start(NodeKind::TypeTuple, first);
    n->slots[slot::TypeTuple::paren_token] = Slot::token(g);
    n->slots[slot::TypeTuple::elems] = p.list(elems);
    return p.finish(n);
  }
  if (!in.at_end()) in.fail_expected("`,`");
  if (allow_plus && p.peek_punct('+')) {
    if (Node* b = paren_as_bound(p, elem, g)) {
      Node* n = p.start(NodeKind::TypeTraitObject, first);
      SlotList bounds{Slot::of(b)};
      p.bump();
      if (can_start_bound(p)) {
        SlotList more = parse_bound_list(p, true);
        bounds.insert(bounds.end(), more.begin(), more.end());
      }
      return finish_trait_object(p, n, Slot(), bounds);
    }
  }
  Node* n = p.start(NodeKind::TypeParen, first);
  n->slots[slot::TypeParen::paren_token] = Slot::token(g);
  n->slots[slot::TypeParen::elem] = Slot::of(elem);
  return p.finish(n);
}

// `mut x:`, `&x:`, `&&x:`, a pattern fragment and `:`: a parameter written
// as a pattern, which the compiler's parser takes (and a later check
// refuses).
bool pattern_param_at(const Parser& p) {
  if (p.peek_group(Delimiter::None)) {
    // `$p: u8` with a pattern fragment.
    Parser after = p;
    after.bump_group();
    return peek_single_colon(after);
  }
  unsigned k = 0;
  if (p.peek_keyword("mut")) {
    k = 1;
  } else if (p.peek_op("&&")) {
    k = 2;
  } else if (p.peek_punct('&')) {
    k = 1;
  }
  return k != 0 && p.peek_ident(k) && peek_single_colon(p, k + 1);
}

// BareFunctionType : ForLifetimes? `unsafe`? ( `extern` LITERAL? )? `fn`
//     `(` ( MaybeNamedParam `,` )* ( MaybeNamedParam | Variadic `,`? )? `)`
//     FunctionReturnType
// MaybeNamedParam : OuterAttribute* ( ( IDENTIFIER | `_` ) `:` | ParamPattern `:` )? Type
// ParamPattern : a Pattern, where `mut x:`, `&x:`, `&&x:` or an invisible group and `:`
//     starts the parameter
// Variadic : OuterAttribute* ( ( IDENTIFIER | `_` ) `:` )? `...`
// The `for<...>` is parsed by the caller and passed in `lifetimes`.
Node* parse_bare_fn(Parser& p, Slot lifetimes, TokenIndex first) {
  Node* n = p.start(NodeKind::TypeBareFn, first);
  n->slots[slot::TypeBareFn::lifetimes] = lifetimes;
  Slot unsafe_token;
  if (p.eat_keyword("unsafe", &unsafe_token))
    n->slots[slot::TypeBareFn::unsafe_token] = unsafe_token;
  if (p.peek_keyword("extern")) {
    Node* abi = p.start(NodeKind::Abi);
    abi->slots[slot::Abi::extern_token] = p.take();
    if (p.peek_literal()) abi->slots[slot::Abi::name] = p.take();
    n->slots[slot::TypeBareFn::abi] = Slot::of(p.finish(abi));
  }
  n->slots[slot::TypeBareFn::fn_token] = p.expect_keyword("fn");
  Slot paren = p.expect_group(Delimiter::Parenthesis);
  n->slots[slot::TypeBareFn::paren_token] = paren;
  Parser in = p.inside(paren.tok);
  SlotList inputs;
  while (!in.at_end()) {
    TokenIndex arg_first = in.pos();
    SlotList attrs = parse_outer_attrs(in);
    bool named = (in.peek_ident() || in.peek_keyword("_")) && peek_single_colon(in, 1);
    if (!named && pattern_param_at(in)) {
      Node* arg = in.start(NodeKind::BareFnArg, arg_first);
      arg->slots[slot::BareFnArg::attrs] = in.list(attrs);
      arg->slots[slot::BareFnArg::pat] = Slot::of(parse_pattern(in));
      arg->slots[slot::BareFnArg::colon_token] = in.expect_punct(':');
      arg->slots[slot::BareFnArg::ty] = Slot::of(parse_open_type(in, kFollowComma));
      inputs.push_back(Slot::of(in.finish(arg)));
      if (in.at_end()) break;
      in.expect_punct(',');
      continue;
    }
    if (in.peek_op("...") || (named && op_at(in, in.at(2), "..."))) {
      Node* v = in.start(NodeKind::BareVariadic, arg_first);
      v->slots[slot::BareVariadic::attrs] = in.list(attrs);
      if (named) {
        v->slots[slot::BareVariadic::name] = in.take();
        v->slots[slot::BareVariadic::colon_token] = in.take();
      }
      v->slots[slot::BareVariadic::dots] = in.take_op("...");
      n->slots[slot::TypeBareFn::variadic] = Slot::of(in.finish(v));
      in.eat_punct(',');
      in.expect_end();
      break;
    }
    Node* arg = in.start(NodeKind::BareFnArg, arg_first);
    arg->slots[slot::BareFnArg::attrs] = in.list(attrs);
    if (named) {
      arg->slots[slot::BareFnArg::name] = in.take();
      arg->slots[slot::BareFnArg::colon_token] = in.take();
    }
    arg->slots[slot::BareFnArg::ty] = Slot::of(parse_open_type(in, kFollowComma));
    inputs.push_back(Slot::of(in.finish(arg)));
    if (in.at_end()) break;
    in.expect_punct(',');
  }
  n->slots[slot::TypeBareFn::inputs] = p.list(inputs);
  n->slots[slot::TypeBareFn::output] = Slot::of(parse_return_type(p));
  return p.finish(n);
}

// UnsafeBinderType : `unsafe` `<` GenericParamList `>` TypeNoBounds
// `unsafe<'a, ...> T`
Node* parse_unsafe_binder(Parser& p) {
  Node* n = p.start(NodeKind::TypeUnsafeBinder);
  n->slots[slot::TypeUnsafeBinder::unsafe_token] = p.take();
  n->slots[slot::TypeUnsafeBinder::lt_token] = p.take();
  n->slots[slot::TypeUnsafeBinder::lifetimes] = p.list(parse_params_until_gt(p));
  n->slots[slot::TypeUnsafeBinder::gt_token] = p.expect_punct('>');
  n->slots[slot::TypeUnsafeBinder::elem] = Slot::of(parse_type_no_plus(p));
  return p.finish(n);
}

// PathType : QualifiedPathType ( `::` PathSegment )+
//          | TypePath `!` DelimTokenTree   (no ForLifetimes; `a::<u8>::m!()`)
//          | `async` TypeParamBounds         (`async` then an identifier)
//          | ForLifetimes? TypePath `+` TypeParamBounds?     (a trait object)
//          | ForLifetimes TypePath                           (a trait object)
//          | TypePath
// A type that starts with a path (or `for<...>` and a path).
Node* parse_path_type(Parser& p, bool allow_plus, Slot lifetimes, TokenIndex first) {
  Slot qself;
  Node* path = parse_qpath(p, PathStyle::Type, qself);
  if (!qself.empty()) {
    Node* n = p.start(NodeKind::TypePath, first);
    n->slots[slot::TypePath::qself] = qself;
    n->slots[slot::TypePath::path] = Slot::of(path);
    return p.finish(n);
  }
  // `async` before a trait's name (`async Fn()`) is a bound modifier: the
  // type is a trait object. Checked after the path, off the common path.
  if (lifetimes.empty() && path->last == path->first + 1 && p.ts()[path->first].len == 5 &&
      p.ts().is_ident(path->first, "async") && p.peek_ident()) {
    p.reset(first);
    return parse_bare_bounds(p, allow_plus);
  }
  if (lifetimes.empty() && p.peek_punct('!') && !p.peek_op("!=")) {
    Node* n = p.start(NodeKind::TypeMacro, first);
    n->slots[slot::TypeMacro::mac] = Slot::of(parse_macro_rest(p, path, first));
    return p.finish(n);
  }
  if (!lifetimes.empty() || (allow_plus && p.peek_punct('+'))) {
    Node* b = p.start(NodeKind::TraitBound, first);
    b->slots[slot::TraitBound::modifiers] = p.list({});
    b->slots[slot::TraitBound::lifetimes] = lifetimes;
    b->slots[slot::TraitBound::path] = Slot::of(path);
    p.finish(b);
    SlotList bounds{Slot::of(b)};
    if (allow_plus && p.peek_punct('+')) {
      p.bump();
      if (can_start_bound(p)) {
        SlotList more = parse_bound_list(p, true);
        bounds.insert(bounds.end(), more.begin(), more.end());
      }
    }
    Node* n = p.start(NodeKind::TypeTraitObject, first);
    return finish_trait_object(p, n, Slot(), bounds);
  }
  Node* n = p.start(NodeKind::TypePath, first);
  n->slots[slot::TypePath::path] = Slot::of(path);
  return p.finish(n);
}

// SliceType : `[` Type `]`
// ArrayType : `[` Type `;` OpenExpr `]`
Node* parse_bracket_type(Parser& p) {
  TokenIndex first = p.pos();
  Slot bracket = p.take();
  Parser in = p.inside(bracket.tok);
  Node* elem = parse_open_type(in, kFollowSemi);
  if (in.at_end()) {
    Node* n = p.start(NodeKind::TypeSlice, first);
    n->slots[slot::TypeSlice::bracket_token] = bracket;
    n->slots[slot::TypeSlice::elem] = Slot::of(elem);
    return p.finish(n);
  }
  Node* n = p.start(NodeKind::TypeArray, first);
  n->slots[slot::TypeArray::bracket_token] = bracket;
  n->slots[slot::TypeArray::elem] = Slot::of(elem);
  n->slots[slot::TypeArray::semi_token] = in.expect_punct(';');
  n->slots[slot::TypeArray::len] = Slot::of(parse_open_expr(in, OpenEnd::Group));
  in.expect_end();
  return p.finish(n);
}

// Type : GroupType | ParenType | UnsafeBinderType | BareFunctionType
//      | `dyn` TypeParamBounds | PathType | SliceType | ArrayType
//      | `&` Lifetime? ( `pin` ( `mut` | `const` ) | `mut` )? TypeNoBounds
//      | `*` ( `const` | `mut` ) TypeNoBounds
//      | `!` | `impl` TypeParamBounds | `_` | Lifetime `+` TypeParamBounds?
//      | ( `?` | `~` `const` | `const` | `async` ) TypeParamBounds
//        (a trait object whose first bound has a modifier; `async` before
//        an identifier, `const` not before a block)
// Without `allow_plus` (TypeNoBounds) `dyn`, `impl` and bare trait objects
// take one bound. `for<...>` goes before a BareFunctionType or a trait path
// only; `'a` alone fails (a lifetime-only object needs a `+`).
Node* parse_type_impl(Parser& p, bool allow_plus) {
  NestingGuard guard(p);
  const TokenIndex first = p.pos();
  if (p.peek_group(Delimiter::None)) return parse_type_group(p, allow_plus);

  Slot lifetimes;
  if (p.peek_keyword("for")) {
    lifetimes = Slot::of(parse_bound_lifetimes(p));
    bool fn_like = p.peek_keyword("fn") || p.peek_keyword("unsafe") || p.peek_keyword("extern");
    if (!fn_like && (peek_dyn(p) || !(p.peek_ident() || p.peek_op("::")))) {
      p.fail_expected("`fn` or a trait path after `for<...>`");
    }
  }

  if (p.peek_group(Delimiter::Parenthesis)) return parse_paren_type(p, allow_plus);
  if (lifetimes.empty() && p.peek_keyword("unsafe") && p.peek_punct('<', 1)) {
    return parse_unsafe_binder(p);
  }
  if (p.peek_keyword("fn") || p.peek_keyword("unsafe") || p.peek_keyword("extern")) {
    return parse_bare_fn(p, lifetimes, first);
  }
  if (peek_dyn(p)) {
    Node* n = p.start(NodeKind::TypeTraitObject);
    Slot dyn = p.take();
    return finish_trait_object(p, n, dyn, parse_bound_list(p, allow_plus));
  }
  if (p.peek_ident() || p.peek_op("::") || p.peek_punct('<')) {
    return parse_path_type(p, allow_plus, lifetimes, first);
  }
  if (p.peek_group(Delimiter::Bracket)) return parse_bracket_type(p);
  if (p.peek_punct('&')) {
    Node* n = p.start(NodeKind::TypeReference);
    n->slots[slot::TypeReference::and_token] = p.take();
    if (p.peek_lifetime()) n->slots[slot::TypeReference::lifetime] = Slot::of(parse_lifetime(p));
    if (peek_pinned(p)) {
      n->slots[slot::TypeReference::pin_token] = p.take();
      if (p.peek_keyword("const")) n->slots[slot::TypeReference::const_token] = p.take();
    }
    Slot mut_token;
    if (p.eat_keyword("mut", &mut_token)) n->slots[slot::TypeReference::mut_token] = mut_token;
    n->slots[slot::TypeReference::elem] = Slot::of(parse_type_impl(p, false));
    return p.finish(n);
  }
  if (p.peek_punct('*')) {
    Node* n = p.start(NodeKind::TypePtr);
    n->slots[slot::TypePtr::star_token] = p.take();
    if (p.peek_keyword("const")) {
      n->slots[slot::TypePtr::const_token] = p.take();
    } else if (p.peek_keyword("mut")) {
      n->slots[slot::TypePtr::mut_token] = p.take();
    } else {
      p.fail("expected `mut` or `const` keyword in raw pointer type");
    }
    n->slots[slot::TypePtr::elem] = Slot::of(parse_type_impl(p, false));
    return p.finish(n);
  }
  if (p.peek_punct('!')) {
    Node* n = p.start(NodeKind::TypeNever);
    n->slots[slot::TypeNever::bang_token] = p.take();
    return p.finish(n);
  }
  if (lifetimes.empty() && peek_modified_bound(p)) return parse_bare_bounds(p, allow_plus);
  if (p.peek_keyword("impl")) {
    Node* n = p.start(NodeKind::TypeImplTrait);
    n->slots[slot::TypeImplTrait::impl_token] = p.take();
    n->slots[slot::TypeImplTrait::bounds] = p.list(parse_bound_list(p, allow_plus));
    return p.finish(n);
  }
  if (p.peek_keyword("_")) {
    Node* n = p.start(NodeKind::TypeInfer);
    n->slots[slot::TypeInfer::underscore_token] = p.take();
    return p.finish(n);
  }
  if (p.peek_lifetime()) {
    // `'a` alone is no type; `'a + 'b` is a trait object. Where a `+`
    // after the type belongs to what encloses it (`dyn Fn() -> 'a + Send`),
    // `'a` before a `+` is the object alone.
    Node* n = p.start(NodeKind::TypeTraitObject);
    SlotList bounds = parse_bound_list(p, allow_plus);
    if (bounds.size() == 1 && !p.ts()[p.pos() - 1].is_punct('+') &&
        (allow_plus || !p.peek_punct('+'))) {
      p.fail_range("at least one trait is required for an object type", n->first, p.pos());
    }
    return finish_trait_object(p, n, Slot(), bounds);
  }
  p.fail_expected("type");
}

// GenericArg : Lifetime | ConstArg | OpenType | AssocBinding | AssocConstraint
// AssocBinding : IDENTIFIER GenericArgs? `=` ( ConstArg | OpenType )
// AssocConstraint : IDENTIFIER ( GenericArgs | TypePathFn )? `:` OpenBounds?
// A lifetime followed by `+` is a Type (a trait object).
// A generic argument: a lifetime, a const argument, a type, or an
// associated item binding (`Item = T`, `Item<'a> = T`, `N = 3`, `Item: Bound`).
Node* parse_generic_arg(Parser& p) {
  if (p.peek_lifetime() && !p.peek_punct('+', 2)) return parse_lifetime(p);
  if (can_start_const_arg(p)) {
    Node* n = p.start(NodeKind::ConstArg);
    n->slots[slot::ConstArg::expr] = Slot::of(parse_const_arg(p));
    return p.finish(n);
  }
  const TokenIndex first = p.pos();
  Node* ty = parse_open_type(p, kFollowComma | kFollowGt | kFollowEq | kFollowColon);
  // `$i = u8`, `$i: Bound`: an identifier fragment names the associated item.
  const Node* named = ty;
  while (named->is(NodeKind::TypeGroup)) named = named->child(slot::TypeGroup::elem);
  if (!named->is(NodeKind::TypePath) || named->has(slot::TypePath::qself)) return ty;
  const Node* path = named->child(slot::TypePath::path);
  const Node* seg = only_segment(path);
  if (seg == nullptr || path->has(slot::Path::leading_colon)) return ty;
  const Node* args = seg->child(slot::PathSegment::arguments);
  if (p.peek_punct('=') && !p.peek_op("==")) {
    if (args != nullptr && !args->is(NodeKind::AngleBracketedArgs)) return ty;
    Slot eq = p.take();
    if (can_start_const_arg(p)) {
      Node* n = p.start(NodeKind::AssocConst, first);
      n->slots[slot::AssocConst::ident] = seg->slots[slot::PathSegment::ident];
      n->slots[slot::AssocConst::generics] = seg->slots[slot::PathSegment::arguments];
      n->slots[slot::AssocConst::eq_token] = eq;
      n->slots[slot::AssocConst::value] = Slot::of(parse_const_arg(p));
      return p.finish(n);
    }
    Node* n = p.start(NodeKind::AssocType, first);
    n->slots[slot::AssocType::ident] = seg->slots[slot::PathSegment::ident];
    n->slots[slot::AssocType::generics] = seg->slots[slot::PathSegment::arguments];
    n->slots[slot::AssocType::eq_token] = eq;
    n->slots[slot::AssocType::ty] = Slot::of(parse_open_type(p, kFollowComma | kFollowGt));
    return p.finish(n);
  }
  // `Item: Bound`, and with return type notation `method(..): Send`.
  if (peek_single_colon(p)) {
    Node* n = p.start(NodeKind::Constraint, first);
    n->slots[slot::Constraint::ident] = seg->slots[slot::PathSegment::ident];
    n->slots[slot::Constraint::generics] = seg->slots[slot::PathSegment::arguments];
    n->slots[slot::Constraint::colon_token] = p.take();
    SlotList bounds;
    if (can_start_bound(p)) bounds = parse_open_bounds(p, kFollowComma | kFollowGt);
    n->slots[slot::Constraint::bounds] = p.list(bounds);
    return p.finish(n);
  }
  return ty;
}

}  // namespace

Node* parse_path(Parser& p, PathStyle style) {
  Node* n = p.start(NodeKind::Path);
  Slot leading;
  if (p.eat_op("::", &leading)) n->slots[slot::Path::leading_colon] = leading;
  SlotList segments{Slot::of(parse_segment(p, style))};
  parse_more_segments(p, style, segments);
  n->slots[slot::Path::segments] = p.list(segments);
  return p.finish(n);
}

Node* parse_qpath(Parser& p, PathStyle style, Slot& qself) {
  qself = Slot();
  if (!p.peek_punct('<')) return parse_path(p, style);
  Node* q = p.start(NodeKind::QSelf);
  q->slots[slot::QSelf::lt_token] = p.take();
  q->slots[slot::QSelf::ty] = Slot::of(parse_open_type(p, kFollowGt | kFollowAs));
  Node* trait_path = nullptr;
  Slot as_token;
  if (p.eat_keyword("as", &as_token)) {
    q->slots[slot::QSelf::as_token] = as_token;
    trait_path = parse_path(p, PathStyle::Type);
  }
  q->slots[slot::QSelf::gt_token] = p.expect_punct('>');
  p.finish(q);
  qself = Slot::of(q);

  Node* n;
  SlotList segments;
  if (trait_path != nullptr) {
    n = p.start(NodeKind::Path, trait_path->first);
    n->slots[slot::Path::leading_colon] = trait_path->slots[slot::Path::leading_colon];
    segments = items_of(trait_path->list(slot::Path::segments));
    p.expect_op("::");
  } else {
    n = p.start(NodeKind::Path);
    n->slots[slot::Path::leading_colon] = p.expect_op("::");
  }
  segments.push_back(Slot::of(parse_segment(p, style)));
  parse_more_segments(p, style, segments);
  n->slots[slot::Path::segments] = p.list(segments);
  return p.finish(n);
}

Node* parse_lifetime(Parser& p) {
  if (!p.peek_lifetime()) p.fail_expected("lifetime");
  Node* n = p.start(NodeKind::Lifetime);
  n->slots[slot::Lifetime::apostrophe] = p.take();
  n->slots[slot::Lifetime::ident] = p.take();
  return p.finish(n);
}

Node* parse_type(Parser& p) { return parse_type_impl(p, true); }

Node* parse_type_no_plus(Parser& p) { return parse_type_impl(p, false); }

SlotList parse_bounds(Parser& p) { return parse_bound_list(p, true); }

// Counts no level of its own: every argument that nests goes on through a
// type, a bound or an expression, each of which counts one, so that
// `Option<Option<u8>>` is three levels deep (one per type), as the
// documented limit reads.
Node* parse_angle_args(Parser& p) {
  Node* n = p.start(NodeKind::AngleBracketedArgs);
  Slot colon2;
  if (p.eat_op("::", &colon2)) n->slots[slot::AngleBracketedArgs::colon2_token] = colon2;
  n->slots[slot::AngleBracketedArgs::lt_token] = p.expect_punct('<');
  SlotList args;
  while (!p.peek_punct('>')) {
    args.push_back(Slot::of(parse_generic_arg(p)));
    if (p.peek_punct('>')) break;
    p.expect_punct(',');
  }
  n->slots[slot::AngleBracketedArgs::args] = p.list(args);
  n->slots[slot::AngleBracketedArgs::gt_token] = p.take();
  return p.finish(n);
}

Node* parse_return_type(Parser& p) {
  if (!p.peek_op("->")) return nullptr;
  Node* n = p.start(NodeKind::ReturnType);
  n->slots[slot::ReturnType::rarrow] = p.take_op("->");
  n->slots[slot::ReturnType::ty] = Slot::of(parse_type_no_plus(p));
  return p.finish(n);
}

Node* parse_const_arg(Parser& p) {
  const TokenIndex first = p.pos();
  TokenIndex end;
  if (p.peek_group(Delimiter::None)) {
    // `$e`, `$lit`, `$b`: the fragment is the whole argument.
    end = p.ts().next(p.pos());
  } else if (peek_literal_or_bool(p) || p.peek_group(Delimiter::Brace)) {
    end = p.ahead(1);
  } else if (peek_const_block(p) || (p.peek_punct('-') && p.peek_literal(1))) {
    end = p.ahead(2);
  } else if (p.peek_ident() || p.peek_op("::")) {
    Parser probe = p;
    parse_path(probe, PathStyle::Expr);
    end = probe.pos();
  } else {
    p.fail_expected("a literal, a block or a path");
  }
  // The expression parser sees exactly these tokens, so a `>` or `,` after
  // them is never taken for an operator; a block of a form it does not know
  // is kept verbatim (parse_verbatim.cpp).
  const Token& t = p.ts()[first];
  Parser sub(p.state(), first, end, t.kind == TokenKind::Group ? t.close : t.span);
  Node* e = parse_open_expr(sub, OpenEnd::Group);
  p.reset(end);
  return e;
}

bool peek_pinned(const Parser& p) {
  return p.peek_keyword("pin") && (p.peek_keyword("mut", 1) || p.peek_keyword("const", 1));
}

Node* parse_macro_rest(Parser& p, const Node* path, TokenIndex first) {
  Node* n = p.start(NodeKind::Macro, first);
  n->slots[slot::Macro::path] = Slot::of(path);
  n->slots[slot::Macro::bang_token] = p.expect_punct('!');
  if (!p.peek_group(Delimiter::Parenthesis) && !p.peek_group(Delimiter::Bracket) &&
      !p.peek_group(Delimiter::Brace)) {
    p.fail_expected("one of `(`, `[`, `{`");
  }
  Slot group = p.take();
  n->slots[slot::Macro::delimiter] = group;
  n->slots[slot::Macro::tokens] = group;
  return p.finish(n);
}

}  // namespace purgify::syntax
