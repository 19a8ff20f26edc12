// Readable Rust from generated tokens, with the spacing rustfmt gives them:
// line breaks after statements, items and match arms, indented blocks, a
// where clause with one predicate a line. Only whitespace is added: the
// tokens printed are exactly the tokens generated. Meant for reading the
// expansion, not as a full formatter.
#include <string>
#include <vector>

#include "cli.hpp"
#include "paint.hpp"

namespace purgify::cli {

namespace {

using syntax::Delimiter;
using syntax::kNoToken;
using syntax::Token;
using syntax::TokenIndex;
using syntax::TokenKind;
using syntax::TokenStream;

bool is_keyword_before_space(std::string_view s) {
  for (std::string_view k : {"impl", "for", "use", "where", "as", "dyn", "in", "return", "mut",
                             "ref", "match", "if", "while", "let", "else", "move", "const"}) {
    if (s == k) return true;
  }
  return false;
}

class Printer {
 public:
  Printer(const TokenStream& s, const Painter& painter) : s_(s), painter_(painter) {}

  std::string run() {
    range(TokenIndex{0}, s_.end(), true);
    if (!out_.empty() && out_.back() != '\n') out_.push_back('\n');
    return out_;
  }

 private:
  const TokenStream& s_;
  const Painter& painter_;
  std::string out_;
  int indent_ = 0;
  bool line_start_ = true;
  TokenIndex prev_ = kNoToken;  // previous token printed, or kNoToken
  bool prev_group_closed_ = false;
  std::vector<bool> angles_;          // open `<`: true when it opened impl generics
  TokenIndex impl_close_ = kNoToken;  // the `>` that closed impl generics last
  // A `-`, `*` or `?` that prefixes what follows (`?Sized`, `*const T`, `-1`)
  // rather than standing between two operands.
  bool prev_prefix_mark_ = false;
  bool lifetime_next_ = false;  // the identifier after a `'`
  // Inside a where clause laid out one predicate a line: the angle depth at
  // its `where`, or -1.
  int where_depth_ = -1;
  bool body_after_where_ = false;

  // A brace group is laid out on several lines when it holds statements,
  // items or match arms.
  bool multiline(TokenIndex g) const {
    TokenIndex end = g + 1 + s_[g].size;
    for (TokenIndex i = g + 1; i < end; i = s_.next(i)) {
      const Token& t = s_[i];
      if (t.is_punct(';') ||
          (t.is_punct('=') && t.joint() && i + 1 < end && s_[i + 1].is_punct('>')))
        return true;
      if (s_.is_ident(i, "fn") || s_.is_ident(i, "impl")) return true;
      if (t.is_group(Delimiter::Brace) && multiline(i)) return true;
    }
    return false;
  }

  void newline() {
    if (!line_start_) out_.push_back('\n');
    line_start_ = true;
  }

  void begin_token(TokenIndex i) {
    if (line_start_) {
      out_.append(static_cast<std::size_t>(indent_) * 4, ' ');
      line_start_ = false;
    } else if (space_before(i)) {
      out_.push_back(' ');
    }
  }

  // What a mark at `i` is, from what was printed before it.
  bool is_prefix_mark(TokenIndex i) const {
    const Token& t = s_[i];
    if (!(t.is_punct('-') || t.is_punct('*') || t.is_punct('?'))) return false;
    if (prev_ == kNoToken) return true;
    const Token& p = s_[prev_];
    if (p.kind == TokenKind::Punct) return true;
    return p.kind == TokenKind::Ident && is_keyword_before_space(s_.text_of(p));
  }

  bool space_before(TokenIndex i) {
    if (prev_ == kNoToken) return false;
    TokenIndex pi = prev_;
    const Token& p = s_[pi];
    const Token& t = s_[i];
    if (p.joint()) return false;
    if (prev_prefix_mark_) return false;
    // The second mark of a `::` binds to what follows.
    if (p.is_punct(':') && pi > TokenIndex{0} && s_[pi - 1].is_punct(':') && s_[pi - 1].joint())
      return false;
    bool prev_ident = p.kind == TokenKind::Ident;
    bool prev_kw = prev_ident && is_keyword_before_space(s_.text_of(p));
    bool after_impl_generics = impl_close_ == prev_;
    if (t.kind == TokenKind::Punct) {
      char c = t.ch;
      if (c == '?') return is_prefix_mark(i) && (p.is_punct(':') || p.is_punct('+'));
      if (c == ',' || c == ';' || c == '.') return false;
      if (c == ':' && !t.joint()) return false;
      if (c == ':' && t.joint()) {  // a `::`
        if (prev_kw || after_impl_generics) return true;
        if (prev_ident || p.is_punct('>') || p.is_punct('<')) return false;
        return true;
      }
      if (c == '<') {
        if (s_.is_ident(pi, "for")) return false;  // `for<'a>`
        return !prev_ident || prev_kw ? !s_.is_ident(pi, "impl") && !p.is_punct('<') : false;
      }
      if (c == '>') return p.is_punct('=') || p.is_punct('-');
    }
    if (p.kind == TokenKind::Punct) {
      char c = p.ch;
      if (c == '.' || c == '#' || c == '&' || c == '!' || c == '<' || c == '\'') return false;
    }
    if (t.kind == TokenKind::Group && t.delimiter() != Delimiter::Brace) {
      if (prev_ident && !prev_kw) return false;
      if ((p.is_punct('>') && !after_impl_generics) || p.is_punct('!') || p.is_punct('#'))
        return false;
    }
    return true;
  }

  // Tracks `<` ... `>` so that the `>` closing `impl<...>` is followed by a
  // space; the `>` of `->` and `=>` closes nothing.
  void track_angles(TokenIndex i) {
    const Token& t = s_[i];
    if (t.is_punct('<')) {
      angles_.push_back(prev_ != kNoToken && s_.is_ident(prev_, "impl"));
    } else if (t.is_punct('>') && !angles_.empty() && !arrow_head()) {
      if (angles_.back()) impl_close_ = i;
      angles_.pop_back();
    }
  }

  bool arrow_head() const {
    if (prev_ == kNoToken) return false;
    const Token& p = s_[prev_];
    return p.joint() && (p.is_punct('-') || p.is_punct('='));
  }

  void write_token(TokenIndex i) {
    const Token& t = s_[i];
    if (t.kind == TokenKind::Punct) {
      std::string mark(1, t.ch);
      if (t.ch == '\'') {
        painter_.paint(out_, Paint::Lifetime, mark);
        lifetime_next_ = true;
      } else {
        out_ += mark;
      }
      return;
    }
    std::string_view text = s_.text_of(t);
    if (t.kind == TokenKind::Literal) {
      painter_.paint(out_, Paint::Literal, text);
    } else if (lifetime_next_) {
      painter_.paint(out_, Paint::Lifetime, text);
    } else if (is_keyword(text)) {
      painter_.paint(out_, Paint::Keyword, text);
    } else if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z') {
      painter_.paint(out_, Paint::TypeName, text);
    } else {
      out_ += text;
    }
    lifetime_next_ = false;
  }

  // `where` at the level of an item: on its own line, the predicates below
  // it, the item's body on the line after them.
  void begin_where() {
    newline();
    where_depth_ = static_cast<int>(angles_.size());
  }

  void end_where() {
    where_depth_ = -1;
    --indent_;
    newline();
    body_after_where_ = true;
  }

  void range(TokenIndex begin, TokenIndex end, bool lines) {
    // Blocks inside `<...>` (const arguments) break no line.
    std::size_t depth = angles_.size();
    for (TokenIndex i = begin; i < end; i = s_.next(i)) {
      const Token& t = s_[i];
      bool at_where_level = where_depth_ == static_cast<int>(angles_.size());
      if (lines && where_depth_ >= 0 && at_where_level && t.is_group(Delimiter::Brace)) {
        end_where();
      }
      if (t.kind == TokenKind::Group) {
        group(i, lines);
      } else {
        bool where_kw = lines && where_depth_ < 0 && s_.is_ident(i, "where");
        if (where_kw) begin_where();
        begin_token(i);
        write_token(i);
        bool prefix = is_prefix_mark(i);
        track_angles(i);
        prev_ = i;
        prev_prefix_mark_ = prefix;
        if (where_kw) {
          ++indent_;
          newline();
        }
        if (lines && where_depth_ >= 0 && t.is_punct(',') &&
            where_depth_ == static_cast<int>(angles_.size()))
          newline();
        if (lines && t.is_punct(';')) newline();
        if (lines && t.is_punct(',') && i > begin && prev_group_closed_ && angles_.size() == depth)
          newline();
      }
      prev_group_closed_ = t.kind == TokenKind::Group && t.is_group(Delimiter::Brace);
      // An outer attribute stands on its own line.
      if (lines && t.is_group(Delimiter::Bracket) && i > begin && s_[i - 1].is_punct('#'))
        newline();
      // A block ends a line unless punctuation (`=>`, `,`, `.`) follows it.
      if (lines && prev_group_closed_ && angles_.size() == depth) {
        TokenIndex n = s_.next(i);
        bool glued = n < end && s_[n].kind == TokenKind::Punct && !s_[n].is_punct('#');
        if (!glued) newline();
      }
    }
  }

  void group(TokenIndex g, bool lines) {
    const Token& t = s_[g];
    TokenIndex inner = g + 1;
    TokenIndex end = g + 1 + t.size;
    bool after_where = body_after_where_;
    body_after_where_ = false;
    prev_prefix_mark_ = false;
    switch (t.delimiter()) {
      case Delimiter::None: range(inner, end, lines); return;
      case Delimiter::Parenthesis:
      case Delimiter::Bracket: {
        begin_token(g);
        bool paren = t.delimiter() == Delimiter::Parenthesis;
        out_.push_back(paren ? '(' : '[');
        prev_ = kNoToken;
        range(inner, end, false);
        out_.push_back(paren ? ')' : ']');
        prev_ = g;
        prev_prefix_mark_ = false;
        return;
      }
      case Delimiter::Brace: break;
    }
    begin_token(g);
    if (t.size == 0) {
      // rustfmt opens and closes an empty body on two lines after a where
      // clause.
      out_ += after_where ? "{\n" + std::string(static_cast<std::size_t>(indent_) * 4, ' ') + "}"
                          : "{}";
    } else if (!multiline(g)) {
      out_ += "{ ";
      prev_ = kNoToken;
      range(inner, end, false);
      out_ += " }";
    } else {
      out_.push_back('{');
      ++indent_;
      newline();
      prev_ = kNoToken;
      range(inner, end, true);
      --indent_;
      newline();
      out_.append(static_cast<std::size_t>(indent_) * 4, ' ');
      out_.push_back('}');
      line_start_ = false;
    }
    prev_ = g;
    prev_prefix_mark_ = false;
  }
};

}  // namespace

std::string pretty(const TokenStream& s, const Painter& painter) {
  return Printer(s, painter).run();
}

}  // namespace purgify::cli
