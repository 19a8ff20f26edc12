// Recursive-descent machinery shared by the item, type and expression
// parsers: a cursor over one level of token trees, node construction, error
// reporting and the nesting limit.
//
// How the parser fails: the failing read stores the message in the shared
// ParseState's syntax::Error and throws ParseFailure, which unwinds to
// run_parser (the parse API returns false with that Error filled) or to an
// open position's verbatim fallback (parse_verbatim.cpp), which may take it
// over. ParseFailure never leaves the parse API: between layers, errors are
// syntax::Error values, and the stop (base/stop.hpp) is the one failure
// thrown across them. So a parse function returns its node, and its caller
// checks nothing after the call. It stays a throw because the corpus
// parses without one, while a check after each of the ~270 nested calls
// and expects cost 1.7% more instructions on it (docs/bench-history.md,
// "The parser's lists and its failures"); a throw costs ~70,000
// instructions, on a syntax error or fallback.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "syntax/parse/parser.hpp"
#include "syntax/tree/keywords.hpp"

namespace purgify::syntax {

struct ParseFailure {};

struct ParseState {
  Tree* tree;
  Error* error;  // filled by a failure
  int depth = 0;
  // Whether a failure was the nesting limit, which the verbatim fallback
  // (parse_verbatim.cpp) never hides.
  bool too_deep = false;
  // The range of the cursor that reported the last failure: the fallback
  // of a position takes over only a failure of its own level, not one
  // inside a group whose grammar is known.
  TokenIndex fail_begin{0};
  TokenIndex fail_end{0};
  TokenIndex fail_at{0};  // the token it points at (fail_end past the end)
};

class Parser {
 public:
  // Cursor over the token trees [begin, end) of the tree's stream. `end_span`
  // is where "unexpected end of input" points (a group's closing delimiter,
  // or the call site at the top level).
  Parser(ParseState& state, TokenIndex begin, TokenIndex end, SpanId end_span);

  const TokenStream& ts() const { return *ts_; }
  Tree& tree() const { return *state_->tree; }
  ParseState& state() const { return *state_; }
  TokenIndex begin() const { return begin_; }
  TokenIndex pos() const { return pos_; }
  TokenIndex end() const { return end_; }
  void reset(TokenIndex pos) { pos_ = pos; }

  bool at_end() const { return pos_ >= end_; }

  // Invisible groups (a macro fragment's `$x`) are looked through when the
  // parser reads an identifier, a lifetime, a mark, a literal or a delimited
  // group: the peeks, takes and expects below see the first token inside
  // (nested groups too), and a read that ends a group's contents goes on
  // after it, as the tokens lie one after another in the stream. Only
  // peek_group(Delimiter::None) and bump_group() see the group itself, for
  // the positions that keep it as one node (a type, an expression, a
  // pattern, a visibility, a bound).

  // Index of the first token at or after i that is not the start of an
  // invisible group, or end().
  TokenIndex skip_none(TokenIndex i) const { return invisible_ ? skip_none_at(i) : i; }
  // Position of the n-th token tree ahead, looking through invisible groups
  // on the way, or end() when there are fewer. The position itself may be
  // the start of an invisible group.
  TokenIndex ahead(unsigned n = 0) const { return invisible_ ? ahead_through(n) : ahead_plain(n); }
  // Index of the token n trees ahead, inside any invisible group, or end().
  TokenIndex at(unsigned n = 0) const { return invisible_ ? at_through(n) : ahead_plain(n); }
  // The n-th token ahead (looking through invisible groups), or nullptr.
  // (The peeks spell out at(): the core ships barely optimised, where a
  // call less per peek counts.)
  const Token* peek(unsigned n = 0) const {
    TokenIndex i = invisible_ ? at_through(n) : ahead_plain(n);
    return i < end_ ? &(*ts_)[i] : nullptr;
  }
  bool peek_punct(char c, unsigned n = 0) const {
    const Token* t = peek(n);
    return t != nullptr && t->is_punct(c);
  }
  // Marks of a multi-character operator at the cursor, all but the last
  // joint: peek_op("::"), peek_op("->"), peek_op("..=").
  bool peek_op(std::string_view marks) const;
  // An identifier with this exact text (a keyword; raw identifiers never match).
  bool peek_keyword(std::string_view kw, unsigned n = 0) const {
    TokenIndex i = invisible_ ? at_through(n) : ahead_plain(n);
    return i < end_ && ts_->is_ident(i, kw);
  }
  // `self`, `Self`, `super` or `crate` (raw identifiers never match).
  bool peek_path_keyword(unsigned n = 0) const {
    TokenIndex i = invisible_ ? at_through(n) : ahead_plain(n);
    return i < end_ && (*ts_)[i].kind == TokenKind::Ident && is_path_keyword(ts_->text_of(i));
  }
  // IDENTIFIER in the parse functions' rules:
  // Any identifier that is not a reserved keyword (raw identifiers count).
  bool peek_ident(unsigned n = 0) const;
  // LIFETIME in the parse functions' rules:
  // `'` joint followed by an identifier.
  bool peek_lifetime(unsigned n = 0) const;
  // A group with this delimiter n trees ahead. An invisible group is seen
  // only as itself; the others also inside invisible groups.
  bool peek_group(Delimiter d, unsigned n = 0) const {
    if (!invisible_) {
      if (d == Delimiter::None) return false;
      TokenIndex i = ahead_plain(n);
      return i < end_ && (*ts_)[i].is_group(d);
    }
    TokenIndex i = d == Delimiter::None ? ahead_through(n) : at_through(n);
    return i < end_ && (*ts_)[i].is_group(d);
  }
  // LITERAL in the parse functions' rules.
  bool peek_literal(unsigned n = 0) const {
    const Token* t = peek(n);
    return t != nullptr && t->kind == TokenKind::Literal;
  }

  // Moves past one token tree, looking through invisible groups, and
  // returns its index. Empty invisible groups at the end are passed over.
  TokenIndex bump() {
    TokenIndex i = invisible_ ? skip_none_at(pos_) : pos_;
    pos_ = i < end_ ? ts_->next(i) : end_;
    return i;
  }
  // Moves past the token tree at the cursor, an invisible group as a whole,
  // and returns its index.
  TokenIndex bump_group() {
    TokenIndex i = pos_;
    if (pos_ < end_) pos_ = ts_->next(pos_);
    return i;
  }
  // Consumes a mark or operator as one token slot.
  Slot take_op(std::string_view marks);
  Slot take() { return Slot::token(bump()); }

  bool eat_punct(char c, Slot* out = nullptr);
  bool eat_op(std::string_view marks, Slot* out = nullptr);
  bool eat_keyword(std::string_view kw, Slot* out = nullptr);

  Slot expect_punct(char c);                 // "expected `c`"
  Slot expect_op(std::string_view marks);    // "expected `::`"
  Slot expect_keyword(std::string_view kw);  // "expected `where`"
  Slot expect_ident();                       // "expected identifier"
  Slot expect_group(Delimiter d);            // "expected parentheses" ...
  void expect_end();                         // "unexpected token"

  // Fails at the cursor with "expected WHAT", or "unexpected end of input,
  // expected WHAT" past the end.
  [[noreturn]] void fail_expected(std::string_view what) const;
  // Fails at the cursor with this exact message (past the end:
  // "unexpected end of input, " + message).
  [[noreturn]] void fail(std::string_view message) const;
  // Fails with a message spanning the tokens [first, last).
  [[noreturn]] void fail_range(std::string_view message, TokenIndex first, TokenIndex last) const;

  // A parser over the contents of the group token at `index`.
  Parser inside(TokenIndex group_index) const;

  // A new node of this kind starting at token `first`; finish() ends its range
  // at the cursor.
  Node* start(NodeKind kind, TokenIndex first) const { return tree().make(kind, first); }
  Node* start(NodeKind kind) const { return start(kind, pos_); }
  Node* finish(Node* n) const {
    n->last = pos_;
    if (invisible_) start_whole(n);
    return n;
  }
  Slot list(const SlotList& items) const { return tree().list(items); }
  Slot list(std::initializer_list<Slot> items) const {
    return tree().list(items.begin(), items.size());
  }

 private:
  TokenIndex ahead_plain(unsigned n) const {
    TokenIndex i = pos_;
    for (; n > 0 && i < end_; --n) i = ts_->next(i);
    return i < end_ ? i : end_;
  }
  // skip_none, ahead and at where the stream holds invisible groups.
  TokenIndex skip_none_at(TokenIndex i) const;
  TokenIndex ahead_through(unsigned n) const;
  TokenIndex at_through(unsigned n) const { return skip_none_at(ahead_through(n)); }
  // A node that started at an invisible group and ends inside it (the path
  // `a` of `$m` holding `a = 1`) starts inside it, so that its range is
  // whole token trees.
  void start_whole(Node* n) const;
  // Records this cursor's range as the failing one and throws.
  [[noreturn]] void fail_with(Error m, TokenIndex at) const;

  ParseState* state_;
  const TokenStream* ts_;
  TokenIndex begin_;
  TokenIndex pos_;
  TokenIndex end_;
  SpanId end_span_;
  // The stream holds invisible groups: only then do the reads look for them.
  bool invisible_;
};

// Counts one level of nesting for as long as it lives; past kMaxNesting the
// parse fails at the cursor.
class NestingGuard {
 public:
  explicit NestingGuard(const Parser& p);
  ~NestingGuard() { --state_->depth; }
  NestingGuard(const NestingGuard&) = delete;
  NestingGuard& operator=(const NestingGuard&) = delete;

 private:
  ParseState* state_;
};

// True for the identifiers that are strict or reserved keywords.
bool is_reserved_keyword(std::string_view s);

// Runs `body` with a fresh ParseState over the whole stream of `tree`;
// returns false (with `err` filled) when it failed.
template <class Body>
bool run_parser(Tree& tree, Error& err, Body&& body) {
  ParseState state{&tree, &err};
  Parser p(state, TokenIndex{0}, tree.stream().end(), kCallSite);
  try {
    body(p);
    return true;
  } catch (const ParseFailure&) {
    return false;
  }
}

}  // namespace purgify::syntax
