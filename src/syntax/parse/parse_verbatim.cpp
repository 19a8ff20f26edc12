// The verbatim fallback of the open-ended positions.
//
// The derives read a type definition's names, attributes, generics, where
// clause and field types. Of these only the names, the skip marker and the
// parameters of the generics (a parameter's name, where its bounds end and
// its default begins) need their grammar. Everything else is either never
// looked into (an array length, an enum discriminant, a field's default
// value, a const generic argument or default, an attribute's value) or
// copied as its token range (bounds, where predicates), and bound
// inference finds no parameter in a part it cannot read.
//
// So where the parser does not know a form (syntax newer than this
// grammar), the position keeps a Verbatim node of its token trees up to
// the token that ends it, instead of failing the derive:
// - expressions (Expr::Verbatim) in the open-ended positions above;
// - field types, generic arguments and the types bound to associated
//   items in them (`Item = T`), a type parameter's default, a const
//   parameter's type, a where predicate's bounded type, a qualified path's
//   self type, and the types of tuple, array and fn parameter elements
//   (Type::Verbatim);
// - the bounds of a type parameter, a where predicate or an associated
//   item's constraint (`Item: Bound`) (TypeParamBound::Verbatim, the one
//   item of the bound list);
// - patterns of match arms, `let` statements and closure parameters
//   (Pat::Verbatim).
// Items inside blocks have their own treatment in parse_stmts.cpp: they are
// always kept as their tokens, found by their keywords and modifiers.
//
// Where a position ends is found by scan_extent() without understanding
// what it holds: groups are single token trees, `<` ... `>` lists after a
// path (and `::<` turbofish lists) and closure parameter bars `|a, b|` are
// skipped whole, and the position's follow set (the `,`, `>`, `=`, `:`,
// `;`, `as` or body group that may come after it) ends it at the top level.
//
// The fallback never hides the nesting limit, and an empty position stays
// the error it was ("expected expression"). A type, bound or pattern falls
// back only when the parser stopped at a token of the position itself (not
// inside a group whose grammar it knows, such as a fn pointer's
// parameters), and never over tokens that no type holds outside a group
// (`@`, `#`, a lone `.`, a `;` that does not end it), nor where it stopped
// before an identifier or a literal (a missing `,`); a pattern only where
// the parser failed at a word: there the parser's own error stands.
//
// The parse of a type, bound or pattern position and the check of its end
// run for every field type and generic argument, so they stand outside the
// cold part of this file; the scan and the fallback itself are cold.
//
// The rules of the functions that parse_internal.hpp declares stand there.
#include <cstddef>
#include <string_view>

#include "base/cold_code.hpp"
#include "syntax/parse/parse_exprs_internal.hpp"

namespace purgify::syntax {

namespace {

// How the scan reads the tokens: in types and patterns every `<` opens a
// list; only patterns hold `@`.
enum class ScanMode { Expr, Type, Pattern };

// True when the token `t` (followed by `after`, or the end) is one of
// `follow`: `=` not of `=>`, a `:` not of `::`.
bool in_follow(const TokenStream& ts, TokenIndex i, const Token* after, unsigned follow) {
  const Token& t = ts[i];
  if (t.kind == TokenKind::Group)
    return (follow & kFollowBrace) != 0 && t.is_group(Delimiter::Brace);
  if (t.kind == TokenKind::Ident) {
    if ((follow & (kFollowIf | kFollowAs)) == 0) return false;
    return ((follow & kFollowIf) != 0 && ts.is_ident(i, "if")) ||
           ((follow & kFollowAs) != 0 && ts.is_ident(i, "as"));
  }
  if (t.kind != TokenKind::Punct) return false;
  const bool joined = t.joint() && after != nullptr && after->kind == TokenKind::Punct;
  switch (t.ch) {
    case ',': return (follow & kFollowComma) != 0;
    case ';': return (follow & kFollowSemi) != 0;
    case '>': return (follow & kFollowGt) != 0;
    case '=':
      if (joined && after->ch == '>') return (follow & kFollowFatArrow) != 0;
      return (follow & kFollowEq) != 0;
    case '|': return (follow & kFollowBar) != 0;
    case ':': return (follow & kFollowColon) != 0 && !(joined && after->ch == ':');
    default: return false;
  }
}

// True when the cursor stands where the position ends. The token after is
// looked at only for a joint `=` or `:`.
bool at_follow(const Parser& p, unsigned follow) {
  const TokenIndex i = p.at();
  if (i >= p.end()) return true;
  const Token& t = p.ts()[i];
  const bool pair = t.joint() && (t.is_punct('=') || t.is_punct(':'));
  return in_follow(p.ts(), i, pair ? p.peek(1) : nullptr, follow);
}

// The fallback of a type, bound or pattern position at `first` whose parse
// failed (`failed`) or stopped before the position's end: the Verbatim node
// of `kind`, or nullptr when the parse's own result stands (its failure is
// thrown again).
Node* fall_back(Parser& p, TokenIndex first, unsigned follow, NodeKind kind, ScanMode mode,
                bool failed);

// Runs `parse` at the cursor for a type, bound or pattern position ending
// before `follow`: its result stands where it ends there, else fall_back()
// decides. Returns the Verbatim node, or nullptr for the parse's result.
template <class Parse>
Node* open_position(Parser& p, unsigned follow, NodeKind kind, ScanMode mode, Parse&& parse) {
  const TokenIndex first = p.pos();
  try {
    parse(p);
    if (at_follow(p, follow)) return nullptr;
  } catch (const ParseFailure&) {
    return fall_back(p, first, follow, kind, mode, true);
  }
  return fall_back(p, first, follow, kind, mode, false);
}

}  // namespace

Node* parse_open_type(Parser& p, unsigned follow) {
  Node* ty = nullptr;
  Node* v = open_position(p, follow, NodeKind::TypeVerbatim, ScanMode::Type,
                          [&](Parser& q) { ty = parse_type(q); });
  return v != nullptr ? v : ty;
}

SlotList parse_open_bounds(Parser& p, unsigned follow) {
  SlotList bounds;
  Node* v = open_position(p, follow, NodeKind::BoundVerbatim, ScanMode::Type,
                          [&](Parser& q) { bounds = parse_bounds(q); });
  if (v != nullptr) return SlotList{Slot::of(v)};
  return bounds;
}

Node* parse_open_pattern(Parser& p, unsigned follow, bool top_alt) {
  Node* pat = nullptr;
  Node* v = open_position(p, follow, NodeKind::PatVerbatim, ScanMode::Pattern, [&](Parser& q) {
    pat = top_alt ? exprs::parse_pat_top(q) : exprs::parse_pat_no_top_alt(q);
  });
  return v != nullptr ? v : pat;
}

}  // namespace purgify::syntax

PURGIFY_COLD_BEGIN

namespace purgify::syntax {

namespace {

// Identifiers after which an expression operand starts: keywords that take
// an operand or a closure (`move`, `return`, `in`, `async`, ...), not the
// ones that are values themselves.
bool operand_follows(std::string_view word) {
  if (word == "true" || word == "false" || word == "_") return false;
  return is_reserved_keyword(word) || word == "async" || word == "gen" || word == "yeet";
}

// True when the mark `t`, joint to the mark `prev` before it (0 for none),
// continues an operator with it. The marks a type or bound may end with
// (the never type's `!`, a trailing `+`) make one only with `=` (`!=`,
// `+=`); any other joint pair counts as one, so `T: A:;` stays an error.
bool continues_operator(char prev, const Token& t) {
  if (prev == 0) return false;
  if (prev == '!' || prev == '+') return t.is_punct('=');
  return true;
}

struct Extent {
  TokenIndex end;
  bool ok;  // balanced, and nothing in it that the mode refuses
  // Whether the token `probe` given to the scan (or the end, when it is
  // the end) stands outside every `<...>` list of the position.
  bool probe_outside = false;
};

// The token trees of the position that starts at `first` and ends before
// the first top-level token of `follow` (or at the end of the cursor's
// range). In types and patterns a brace group outside a list (other than a
// macro call's), and in types a literal first, are no part of one.
Extent scan_extent(const Parser& p, TokenIndex first, unsigned follow, ScanMode mode,
                   TokenIndex probe = TokenIndex{0}) {
  const TokenStream& ts = p.ts();
  const TokenIndex end = p.end();
  int angle = 0;              // open `<` lists
  bool bars = false;          // inside closure parameter bars
  bool operand = true;        // an expression operand may start here
  bool after_as = false;      // in the type after `as` or `->`
  bool prev_ident = false;    // the previous token is an identifier
  char joined_to = 0;         // the previous mark, when it is joint to this token
  bool closed_angle = false;  // the previous mark closed a `<` list
  bool bang = false;          // the previous token is a `!`
  bool probe_outside = false;
  TokenIndex i = first;
  if (mode == ScanMode::Type && i < end && ts[i].kind == TokenKind::Literal) return {i, false};
  while (i < end) {
    const Token& t = ts[i];
    const TokenIndex next = ts.next(i);
    if (i == probe) probe_outside = angle == 0 && !bars;
    const Token* after = next < end ? &ts[next] : nullptr;
    if (bars) {
      bars = !t.is_punct('|');
      i = next;
      continue;
    }
    // A mark that continues an operator (`->`, `::`, `>=`) ends nothing,
    // unless the mark before closed a list (`Vec<u8>>`, `Tr<X>= D`); one
    // after a never type or a trailing `+` does (`-> !>`, `Tr +,`).
    // A group after `!` is a macro call's, part of the position (`m! {}`).
    const bool macro_body = bang && t.kind == TokenKind::Group;
    if (angle == 0 && !macro_body && (closed_angle || !continues_operator(joined_to, t)) &&
        in_follow(ts, i, after, follow)) {
      break;
    }
    bang = t.is_punct('!');
    char mark = 0;
    bool closed = false;
    if (t.kind == TokenKind::Punct) {
      const char c = t.ch;
      if (mode != ScanMode::Expr || angle > 0) {
        const bool lone_dot = c == '.' && joined_to != '.' &&
                              !(t.joint() && after != nullptr && after->is_punct('.'));
        if ((c == '@' && mode != ScanMode::Pattern) || c == '#' || c == ';' || lone_dot) {
          return {i, false};
        }
      }
      if (c == '<') {
        if (mode != ScanMode::Expr || angle > 0 || operand || joined_to == ':' ||
            (after_as && prev_ident)) {
          ++angle;
        }
      } else if (c == '>') {
        if (angle > 0 && joined_to != '-' && joined_to != '=') {
          --angle;
          closed = true;
        }
      } else if (c == '|' && angle == 0 && mode == ScanMode::Expr && operand && joined_to == 0) {
        // Closure parameters: `||` has none, `|a, b|` is skipped whole.
        if (t.joint() && after != nullptr && after->is_punct('|')) {
          i = ts.next(next);
        } else {
          bars = true;
          i = next;
        }
        operand = true;
        after_as = prev_ident = closed_angle = false;
        joined_to = 0;
        continue;
      }
      mark = t.joint() ? c : 0;
      operand = c != '?' && !closed;
      // A type goes on through `::`, `&`, `*` and a lifetime's `'`, and
      // starts after a closure's `->`.
      after_as = (after_as && (c == ':' || c == '&' || c == '*' || c == '\'')) ||
                 (c == '>' && joined_to == '-');
      prev_ident = false;
    } else if (t.kind == TokenKind::Ident) {
      const std::string_view word = ts.text_of(i);
      operand = operand_follows(word);
      after_as = after_as || word == "as";
      prev_ident = true;
    } else {
      if (mode != ScanMode::Expr && angle == 0 && t.is_group(Delimiter::Brace) && !macro_body) {
        return {i, false};
      }
      operand = after_as = prev_ident = false;
    }
    joined_to = mark;
    closed_angle = closed;
    i = next;
  }
  if (i == probe) probe_outside = angle == 0 && !bars;
  return {i, angle == 0 && !bars, probe_outside};
}

// Verbatim : TokenTree*   (up to the token index `stop`)
// A node of `kind` whose `tokens` slot lists the token trees and whose
// `attrs` slot (if `with_attrs`) is empty.
Node* verbatim(Parser& p, NodeKind kind, TokenIndex stop) {
  Node* n = p.start(kind);
  SlotList tokens;
  while (p.pos() < stop) tokens.push_back(Slot::token(p.bump_group()));
  const bool with_attrs = kind != NodeKind::TypeVerbatim && kind != NodeKind::BoundVerbatim;
  if (with_attrs) n->slots[0] = p.list({});
  n->slots[with_attrs ? 1 : 0] = p.list(tokens);
  return p.finish(n);
}

// Index just past the token trees of an expression position that starts at
// `first`: the scan's end, or (when the scan finds no balanced end) the
// first top-level `,`, as it always was.
TokenIndex expr_end(const Parser& p, TokenIndex first, OpenEnd end) {
  Parser scan = p;
  scan.reset(first);
  if (end == OpenEnd::Group) {
    while (!scan.at_end()) scan.bump();
    return scan.pos();
  }
  const Extent e = scan_extent(p, first, kFollowComma, ScanMode::Expr);
  if (e.ok) return e.end;
  while (!scan.at_end() && !scan.peek_punct(',')) scan.bump();
  return scan.pos();
}

// True when the cursor stands where an expression position ends.
bool at_expr_end(const Parser& p, OpenEnd end) {
  return p.at_end() || (end == OpenEnd::Comma && p.peek_punct(','));
}

// A failure the position's fallback may take over: reported by a cursor
// over the position's own level, at a token from `first` on.
bool own_failure(const Parser& p, TokenIndex first) {
  const ParseState& state = p.state();
  return !state.too_deep && state.fail_end == p.end() && state.fail_begin <= first &&
         state.fail_at >= first;
}

// The rules of fall_back() stand at its declaration above.
Node* fall_back(Parser& p, TokenIndex first, unsigned follow, NodeKind kind, ScanMode mode,
                bool failed) {
  ParseState& state = p.state();
  TokenIndex stop;
  if (failed) {
    if (!own_failure(p, first)) throw ParseFailure{};
    // A pattern's grammar fails at a word it does not know there (a newer
    // keyword), not at a mark (`1..= |` misses its end).
    if (mode == ScanMode::Pattern &&
        (state.fail_at >= p.end() || p.ts()[state.fail_at].kind != TokenKind::Ident)) {
      throw ParseFailure{};
    }
    stop = state.fail_at;
  } else {
    // Stopped before an identifier or a literal: a missing `,` far more
    // likely than a newer form. A pattern falls back only on a failure.
    if (p.peek_ident() || p.peek_literal() || mode == ScanMode::Pattern) return nullptr;
    stop = p.pos();
  }
  // Where the parser stopped inside a `<...>` list, that list's argument
  // was the position to fall back, and it did not.
  const Extent e = scan_extent(p, first, follow, mode, stop);
  if (!e.ok || e.end == first || !e.probe_outside || (!failed && e.end <= p.pos())) {
    if (failed) throw ParseFailure{};
    return nullptr;
  }
  *state.error = Error{};  // the fallback succeeds
  p.reset(first);
  return verbatim(p, kind, e.end);
}

}  // namespace

Node* parse_open_expr(Parser& p, OpenEnd end) {
  const TokenIndex first = p.pos();
  ParseState& state = p.state();
  try {
    Node* n = parse_expr(p);
    if (at_expr_end(p, end)) return n;
  } catch (const ParseFailure&) {
    if (state.too_deep) throw;
    const TokenIndex stop = expr_end(p, first, end);
    if (stop == first) throw;
    *state.error = Error{};  // the fallback succeeds
    p.reset(first);
    return verbatim(p, NodeKind::ExprVerbatim, stop);
  }
  const TokenIndex stop = expr_end(p, first, end);
  p.reset(first);
  return verbatim(p, NodeKind::ExprVerbatim, stop);
}

}  // namespace purgify::syntax

PURGIFY_COLD_END
