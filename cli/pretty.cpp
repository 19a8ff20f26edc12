// Readable Rust from generated tokens: line breaks after statements, items
// and match arms, indented blocks, and the spacing a person would write.
// Meant for reading the expansion, not as a full formatter.
#include <string>
#include <vector>

#include "cli.hpp"

namespace purgify::cli {

namespace {

using syntax::Delimiter;
using syntax::Token;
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
  explicit Printer(const TokenStream& s) : s_(s) {}

  std::string run() {
    range(0, s_.size(), true);
    if (!out_.empty() && out_.back() != '\n') out_.push_back('\n');
    return out_;
  }

 private:
  const TokenStream& s_;
  std::string out_;
  int indent_ = 0;
  bool line_start_ = true;
  std::int64_t prev_ = -1;  // previous token printed, or -1

  // A brace group is laid out on several lines when it holds statements,
  // items or match arms.
  bool multiline(std::uint32_t g) const {
    std::uint32_t end = g + 1 + s_[g].size;
    for (std::uint32_t i = g + 1; i < end; i = s_.next(i)) {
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

  void begin_token(std::uint32_t i) {
    if (line_start_) {
      out_.append(static_cast<std::size_t>(indent_) * 4, ' ');
      line_start_ = false;
    } else if (space_before(i)) {
      out_.push_back(' ');
    }
  }

  bool space_before(std::uint32_t i) {
    if (prev_ < 0) return false;
    auto pi = static_cast<std::uint32_t>(prev_);
    const Token& p = s_[pi];
    const Token& t = s_[i];
    if (p.joint()) return false;
    // The second mark of a `::` binds to what follows.
    if (p.is_punct(':') && pi > 0 && s_[pi - 1].is_punct(':') && s_[pi - 1].joint()) return false;
    bool prev_ident = p.kind == TokenKind::Ident;
    bool prev_kw = prev_ident && is_keyword_before_space(s_.text_of(p));
    bool after_impl_generics = impl_close_ == prev_;
    if (t.kind == TokenKind::Punct) {
      char c = t.ch;
      if (c == ',' || c == ';' || c == '.' || c == '?') return false;
      if (c == ':' && !t.joint()) return false;
      if (c == ':' && t.joint()) {  // a `::`
        if (prev_kw || after_impl_generics) return true;
        if (prev_ident || p.is_punct('>') || p.is_punct('<')) return false;
        return true;
      }
      if (c == '<')
        return !prev_ident || prev_kw ? !s_.is_ident(pi, "impl") && !p.is_punct('<') : false;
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

  // Tracks `<` ... `>` so that the `>` closing `impl<...>` is followed by a space.
  void track_angles(std::uint32_t i) {
    const Token& t = s_[i];
    if (t.is_punct('<')) {
      angles_.push_back(prev_ >= 0 && s_.is_ident(static_cast<std::uint32_t>(prev_), "impl"));
    } else if (t.is_punct('>') && !angles_.empty() && !(prev_ >= 0 && s_[prev_].joint())) {
      if (angles_.back()) impl_close_ = i;
      angles_.pop_back();
    }
  }

  void range(std::uint32_t begin, std::uint32_t end, bool lines) {
    for (std::uint32_t i = begin; i < end; i = s_.next(i)) {
      const Token& t = s_[i];
      if (t.kind == TokenKind::Group) {
        group(i, lines);
      } else {
        begin_token(i);
        out_ += t.kind == TokenKind::Punct ? std::string(1, t.ch) : std::string(s_.text_of(t));
        track_angles(i);
        prev_ = i;
        if (lines && t.is_punct(';')) newline();
        if (lines && t.is_punct(',') && i > begin && prev_group_closed_) newline();
      }
      prev_group_closed_ = t.kind == TokenKind::Group && t.is_group(Delimiter::Brace);
      // An outer attribute stands on its own line.
      if (lines && t.is_group(Delimiter::Bracket) && i > begin && s_[i - 1].is_punct('#'))
        newline();
      // A block ends a line unless punctuation (`=>`, `,`, `.`) follows it.
      if (lines && prev_group_closed_) {
        std::uint32_t n = s_.next(i);
        bool glued = n < end && s_[n].kind == TokenKind::Punct && !s_[n].is_punct('#');
        if (!glued) newline();
      }
    }
  }

  void group(std::uint32_t g, bool lines) {
    const Token& t = s_[g];
    std::uint32_t inner = g + 1;
    std::uint32_t end = g + 1 + t.size;
    switch (t.delimiter()) {
      case Delimiter::None: range(inner, end, lines); return;
      case Delimiter::Parenthesis:
      case Delimiter::Bracket: {
        begin_token(g);
        bool paren = t.delimiter() == Delimiter::Parenthesis;
        out_.push_back(paren ? '(' : '[');
        prev_ = -1;
        range(inner, end, false);
        out_.push_back(paren ? ')' : ']');
        prev_ = g;
        return;
      }
      case Delimiter::Brace: break;
    }
    begin_token(g);
    if (t.size == 0) {
      out_ += "{}";
    } else if (!multiline(g)) {
      out_ += "{ ";
      prev_ = -1;
      range(inner, end, false);
      out_ += " }";
    } else {
      out_.push_back('{');
      ++indent_;
      newline();
      prev_ = -1;
      range(inner, end, true);
      --indent_;
      newline();
      out_.append(static_cast<std::size_t>(indent_) * 4, ' ');
      out_.push_back('}');
      line_start_ = false;
    }
    prev_ = g;
    (void)lines;
  }

  bool prev_group_closed_ = false;
  std::vector<bool> angles_;  // open `<`: true when it opened impl generics
  std::int64_t impl_close_ = -2;
};

}  // namespace

std::string pretty(const TokenStream& s) { return Printer(s).run(); }

}  // namespace purgify::cli
