/*
 * Reads a flat token stream through cursors that each cover one level of token trees. A group
 * token is followed directly by its contents, so adding one to its index enters it, while next()
 * jumps over it. Peeks leave the cursor alone, the eat functions advance only on a match, and the
 * expect functions advance or fail. Failures end in fail_with, which fills the ParseState that
 * nested cursors share and then throws.
 */
#include "syntax/parse/parser_core.hpp"

#include "syntax/tree/keywords.hpp"

namespace purgify::syntax {

Parser::Parser(ParseState& state, TokenIndex begin, TokenIndex end, SpanId end_span)
    : state_(&state),
      ts_(&state.tree->stream()),
      begin_(begin),
      pos_(begin),
      end_(end),
      end_span_(end_span),
      invisible_(state.tree->invisible_groups()) {}

TokenIndex Parser::skip_none_at(TokenIndex i) const {
  while (i < end_ && (*ts_)[i].is_group(Delimiter::None)) ++i;
  return i < end_ ? i : end_;
}

void Parser::start_whole(Node* n) const {
  // An invisible group at 4 holding three tokens has its next tree at 8. A node from 4 that ends
  // at 6 covers only part of it, so it starts at 5 instead; one that ends at 8 keeps 4.
  while (n->first < n->last && (*ts_)[n->first].is_group(Delimiter::None) &&
         ts_->next(n->first) > n->last) {
    ++n->first;
  }
}

TokenIndex Parser::ahead_through(unsigned n) const {
  TokenIndex i = pos_;
  // Each step enters invisible groups first and then jumps one tree. With an invisible group at 0
  // holding `a` and `=`, and `b` at 3, one step from 0 gives 2 and two steps give 3.
  for (; n > 0 && i < end_; --n) {
    i = skip_none_at(i);
    if (i < end_) i = ts_->next(i);
  }
  return i < end_ ? i : end_;
}

bool Parser::peek_op(std::string_view marks) const {
  TokenIndex i = invisible_ ? skip_none_at(pos_) : pos_;
  for (std::size_t k = 0; k < marks.size(); ++k, ++i) {
    if (i >= end_ || !(*ts_)[i].is_punct(marks[k])) return false;
    // The last mark's spacing is not looked at, so a single `-` also matches the start of `->`.
    if (k + 1 < marks.size() && !(*ts_)[i].joint()) return false;
  }
  return true;
}

bool Parser::peek_ident(unsigned n) const {
  TokenIndex i = invisible_ ? at_through(n) : ahead_plain(n);
  if (i >= end_ || (*ts_)[i].kind != TokenKind::Ident) return false;
  return !is_reserved_keyword(ts_->text_of(i));
}

bool Parser::peek_lifetime(unsigned n) const {
  TokenIndex i = invisible_ ? at_through(n) : ahead_plain(n);
  return i + 1 < end_ && (*ts_)[i].is_punct('\'') && (*ts_)[i].joint() &&
         (*ts_)[i + 1].kind == TokenKind::Ident;
}

// Checks nothing itself: the caller must have matched the marks with peek_op, which proves that
// they lie at consecutive indices, so the cursor can move by their count.
Slot Parser::take_op(std::string_view marks) {
  TokenIndex i = skip_none(pos_);
  pos_ = i + static_cast<std::uint32_t>(marks.size());
  return Slot::token(i, static_cast<std::uint8_t>(marks.size()));
}

bool Parser::eat_punct(char c, Slot* out) {
  if (!peek_punct(c)) return false;
  Slot s = Slot::token(bump());
  if (out != nullptr) *out = s;
  return true;
}

bool Parser::eat_op(std::string_view marks, Slot* out) {
  if (!peek_op(marks)) return false;
  Slot s = take_op(marks);
  if (out != nullptr) *out = s;
  return true;
}

bool Parser::eat_keyword(std::string_view kw, Slot* out) {
  if (!peek_keyword(kw)) return false;
  Slot s = Slot::token(bump());
  if (out != nullptr) *out = s;
  return true;
}

Slot Parser::expect_punct(char c) {
  if (!peek_punct(c)) {
    std::string what = "`";
    what.push_back(c);
    what.push_back('`');
    fail_expected(what);
  }
  return Slot::token(bump());
}

Slot Parser::expect_op(std::string_view marks) {
  if (!peek_op(marks)) fail_expected("`" + std::string(marks) + "`");
  return take_op(marks);
}

Slot Parser::expect_keyword(std::string_view kw) {
  if (!peek_keyword(kw)) fail_expected("`" + std::string(kw) + "`");
  return Slot::token(bump());
}

Slot Parser::expect_ident() {
  if (!peek_ident()) fail_expected("identifier");
  return Slot::token(bump());
}

Slot Parser::expect_group(Delimiter d) {
  if (!peek_group(d)) {
    // The cases need no break, as fail_expected does not return.
    switch (d) {
      case Delimiter::Parenthesis: fail_expected("parentheses");
      case Delimiter::Brace: fail_expected("curly braces");
      case Delimiter::Bracket: fail_expected("square brackets");
      case Delimiter::None: fail_expected("invisible group");
    }
  }
  // For an invisible group, bump() would step inside and take its first token instead of the
  // group.
  return Slot::token(d == Delimiter::None ? bump_group() : bump());
}

void Parser::expect_end() {
  if (!at_end()) fail("unexpected token");
}

void Parser::fail_expected(std::string_view what) const {
  std::string msg = "expected ";
  msg.append(what);
  fail(msg);
}

void Parser::fail(std::string_view message) const {
  Error m;
  if (at_end()) {
    m.message = "unexpected end of input, ";
    m.message.append(message);
    m.start = m.end = end_span_;
  } else {
    m.message = std::string(message);
    const Token& t = (*ts_)[pos_];
    m.start = m.end = t.kind == TokenKind::Group ? t.open : t.span;
    if (t.kind == TokenKind::Group) m.end = t.close;
  }
  fail_with(std::move(m), at_end() ? end_ : pos_);
}

void Parser::fail_range(std::string_view message, TokenIndex first, TokenIndex last) const {
  Error m;
  m.message = std::string(message);
  auto start_of = [&](TokenIndex i) {
    const Token& t = (*ts_)[i];
    return t.kind == TokenKind::Group ? t.open : t.span;
  };
  if (first < last) {
    m.start = start_of(first);
    // The last token tree that starts before `last`.
    TokenIndex i = first;
    TokenIndex prev = first;
    // With an identifier at 2 and a group of three tokens at 3, the range [2, 7) ends at the
    // group's closing delimiter; token 6 is only the last one inside it.
    while (i < last) {
      prev = i;
      i = ts_->next(i);
    }
    const Token& t = (*ts_)[prev];
    m.end = t.kind == TokenKind::Group ? t.close : t.span;
  } else {
    m.start = m.end = end_span_;
  }
  fail_with(std::move(m), first < last ? first : end_);
}

void Parser::fail_with(Error m, TokenIndex at) const {
  *state_->error = std::move(m);
  state_->fail_at = at;
  state_->fail_begin = begin_;
  state_->fail_end = end_;
  throw ParseFailure{};
}

Parser Parser::inside(TokenIndex group_index) const {
  // A group at 5 with size 3 gives the range [6, 9). This cursor does not move.
  const Token& g = (*ts_)[group_index];
  return Parser(*state_, group_index + 1, group_index + 1 + g.size, g.close);
}

NestingGuard::NestingGuard(const Parser& p) : state_(&p.state()) {
  if (++state_->depth > kMaxNesting) {
    // Set before the throw, since parse_open reads it in its catch block to let this failure pass.
    // The depth sits in the shared state, so cursors made by inside() count towards the same
    // limit.
    state_->too_deep = true;
    p.fail("nesting too deep");
  }
}

bool is_reserved_keyword(std::string_view s) {
  // Strict and reserved keywords that hold in every edition, and `_`. Path keywords
  // stand as path segments, weak ones are names elsewhere, and keywords of
  // later editions (`async`, `dyn`, `try`, ...) may be names in older code:
  // the parser tests for those where they can stand as keywords.
  const Keyword k = keyword(s);
  if (k.cls == KeywordClass::Strict || k.cls == KeywordClass::Reserved) return k.edition == 2015;
  return s == "_";
}

}  // namespace purgify::syntax
