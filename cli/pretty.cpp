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
  Printer(const TokenStream& s, const Painter& painter, Output& output)
      : s_(s), painter_(painter), output_(output) {}

  void run() {
    frames_.push_back(Frame{TokenIndex{0}, TokenIndex{0}, s_.end(), true, angles_.size(),
                            Close::Nothing, kNoToken});
    while (!frames_.empty()) {
      Frame& f = frames_.back();
      if (f.i < f.end) {
        step(f);
      } else {
        Frame done = f;
        frames_.pop_back();
        close_group(done);
        if (!frames_.empty()) after_token(frames_.back(), done.group);
      }
      if (out_.size() >= kFlushAt) flush();
    }
    bool any = wrote_ || !out_.empty();
    char last = out_.empty() ? last_written_ : out_.back();
    if (any && last != '\n') out_.push_back('\n');
    flush();
  }

 private:
  // How a group's contents are closed once printed.
  enum class Close { Nothing, Paren, Bracket, BraceInline, BraceLines };
  // A token range being printed: the whole stream, or a group's contents.
  // The ranges in progress are a stack rather than calls, so that no
  // nesting exhausts the thread's stack.
  struct Frame {
    TokenIndex begin;
    TokenIndex i;  // the next token to print
    TokenIndex end;
    bool lines;         // laid out on lines (a multi-line block's contents)
    std::size_t depth;  // open angles at its start: blocks inside `<...>` break no line
    Close close;
    TokenIndex group;  // the group whose contents these are
  };
  static constexpr std::size_t kFlushAt = 1 << 16;

  const TokenStream& s_;
  const Painter& painter_;
  Output& output_;
  std::string out_;  // not yet written to output_
  bool wrote_ = false;
  char last_written_ = 0;
  std::vector<Frame> frames_;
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
  // (or a brace group inside it, at any depth, does).
  bool multiline(TokenIndex group) const {
    std::vector<TokenIndex> todo{group};
    while (!todo.empty()) {
      TokenIndex g = todo.back();
      todo.pop_back();
      TokenIndex end = g + 1 + s_[g].size;
      for (TokenIndex i = g + 1; i < end; i = s_.next(i)) {
        const Token& t = s_[i];
        if (t.is_punct(';') ||
            (t.is_punct('=') && t.joint() && i + 1 < end && s_[i + 1].is_punct('>')))
          return true;
        if (s_.is_ident(i, "fn") || s_.is_ident(i, "impl")) return true;
        if (t.is_group(Delimiter::Brace)) todo.push_back(i);
      }
    }
    return false;
  }

  void flush() {
    if (out_.empty()) return;
    last_written_ = out_.back();
    wrote_ = true;
    output_.write(out_);
    out_.clear();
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

  // Prints the token at the top frame's position; a group with contents
  // pushes their frame, and is finished with once that frame is done.
  void step(Frame& f) {
    TokenIndex i = f.i;
    const Token& t = s_[i];
    bool lines = f.lines;
    bool at_where_level = where_depth_ == static_cast<int>(angles_.size());
    if (lines && where_depth_ >= 0 && at_where_level && t.is_group(Delimiter::Brace)) {
      end_where();
    }
    if (t.kind == TokenKind::Group) {
      if (open_group(i, lines)) return;  // `f` is no longer the top frame
      after_token(f, i);
      return;
    }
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
    if (lines && t.is_punct(',') && i > f.begin && prev_group_closed_ && angles_.size() == f.depth)
      newline();
    after_token(f, i);
  }

  // What follows any token `i` of the range `f`, a group once closed.
  void after_token(Frame& f, TokenIndex i) {
    const Token& t = s_[i];
    bool lines = f.lines;
    prev_group_closed_ = t.kind == TokenKind::Group && t.is_group(Delimiter::Brace);
    // An outer attribute stands on its own line.
    if (lines && t.is_group(Delimiter::Bracket) && i > f.begin && s_[i - 1].is_punct('#'))
      newline();
    // A block ends a line unless punctuation (`=>`, `,`, `.`) follows it.
    TokenIndex n = s_.next(i);
    if (lines && prev_group_closed_ && angles_.size() == f.depth) {
      bool glued = n < f.end && s_[n].kind == TokenKind::Punct && !s_[n].is_punct('#');
      if (!glued) newline();
    }
    f.i = n;
  }

  // Opens the group at `g`; true when it pushed the frame of its contents.
  bool open_group(TokenIndex g, bool lines) {
    const Token& t = s_[g];
    TokenIndex inner = g + 1;
    TokenIndex end = g + 1 + t.size;
    bool after_where = body_after_where_;
    body_after_where_ = false;
    prev_prefix_mark_ = false;
    auto push = [&](bool inner_lines, Close close) {
      frames_.push_back(Frame{inner, inner, end, inner_lines, angles_.size(), close, g});
    };
    switch (t.delimiter()) {
      case Delimiter::None: push(lines, Close::Nothing); return true;
      case Delimiter::Parenthesis:
      case Delimiter::Bracket: {
        begin_token(g);
        bool paren = t.delimiter() == Delimiter::Parenthesis;
        out_.push_back(paren ? '(' : '[');
        prev_ = kNoToken;
        push(false, paren ? Close::Paren : Close::Bracket);
        return true;
      }
      case Delimiter::Brace: break;
    }
    begin_token(g);
    if (t.size == 0) {
      // rustfmt opens and closes an empty body on two lines after a where
      // clause.
      out_ += after_where ? "{\n" + std::string(static_cast<std::size_t>(indent_) * 4, ' ') + "}"
                          : "{}";
      prev_ = g;
      prev_prefix_mark_ = false;
      return false;
    }
    if (!multiline(g)) {
      out_ += "{ ";
      prev_ = kNoToken;
      push(false, Close::BraceInline);
    } else {
      out_.push_back('{');
      ++indent_;
      newline();
      prev_ = kNoToken;
      push(true, Close::BraceLines);
    }
    return true;
  }

  // Closes the group whose contents `f` printed.
  void close_group(const Frame& f) {
    switch (f.close) {
      case Close::Nothing: return;
      case Close::Paren: out_.push_back(')'); break;
      case Close::Bracket: out_.push_back(']'); break;
      case Close::BraceInline: out_ += " }"; break;
      case Close::BraceLines:
        --indent_;
        newline();
        out_.append(static_cast<std::size_t>(indent_) * 4, ' ');
        out_.push_back('}');
        line_start_ = false;
        break;
    }
    prev_ = f.group;
    prev_prefix_mark_ = false;
  }
};

}  // namespace

void pretty(const TokenStream& s, const Painter& painter, Output& output) {
  Printer(s, painter, output).run();
}

}  // namespace purgify::cli
