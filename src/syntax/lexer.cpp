// The main loop of the lexer: white space, comments, identifiers, marks and
// groups. Literals are scanned in lexer_literals.cpp.
#include "syntax/lexer.hpp"

#include <cstdint>
#include <cstring>
#include <vector>

#include "syntax/lexer_internal.hpp"

namespace purgify::syntax {

namespace {

using namespace lexer_detail;

// The characters that are punctuation marks. `'` is one too, but only as the
// start of a lifetime, which the lexer handles on its own.
constexpr bool is_mark(unsigned char c) {
  switch (c) {
    case '=':
    case '<':
    case '>':
    case '!':
    case '~':
    case '+':
    case '-':
    case '*':
    case '/':
    case '%':
    case '^':
    case '&':
    case '|':
    case '@':
    case '.':
    case ',':
    case ';':
    case ':':
    case '#':
    case '$':
    case '?': return true;
    default: return false;
  }
}

// A group whose closing delimiter has not been reached yet. It holds an index and not a pointer,
// because toks grows while the group is open and may move.
struct Open {
  std::uint32_t tok;     // index of the group token
  std::uint32_t offset;  // byte offset of the opening delimiter
  char close;            // the expected closing delimiter
};

// Turns the source into a flat token array in one pass. run() looks at the byte at pos_ and hands
// over to a handler, which pushes its tokens and moves pos_ past what it took, or fills err_ and
// returns false. A group token comes before its contents and gets its size when it closes. One
// object serves one run, since pos_ and stack_ are not reset.
class Lexer {
 public:
  Lexer(std::string_view src, SourceMap* map, TokenStream& out, LexError& err)
      : s_(src), n_(src.size()), map_(map), out_(out), err_(err) {}

  bool run();

 private:
  // Without a map, as in lex_detached, nothing is registered and tokens and errors alike get
  // kCallSite.
  SpanId span(std::size_t b, std::size_t e) {
    return map_ ? map_->add(static_cast<std::uint32_t>(b), static_cast<std::uint32_t>(e))
                : kCallSite;
  }
  bool fail(std::string message, std::size_t b, std::size_t e) {
    err_.message = std::move(message);
    err_.span = span(b, e);
    return false;
  }
  bool fail(const Problem& p) { return fail(p.message, p.begin, p.end); }

  // Offsets into the source also hold in out_.text, since run() puts a copy of the source at its
  // start.
  void push_text(TokenKind kind, std::size_t b, std::size_t e) {
    Token t{};
    t.kind = kind;
    t.span = span(b, e);
    t.off = static_cast<std::uint32_t>(b);
    t.len = static_cast<std::uint32_t>(e - b);
    out_.toks.push_back(t);
  }
  void push_punct(char c, Spacing sp, SpanId id) {
    Token t{};
    t.kind = TokenKind::Punct;
    t.flag = static_cast<std::uint8_t>(sp);
    t.ch = c;
    t.span = id;
    out_.toks.push_back(t);
  }
  char peek(std::size_t i) const { return i < n_ ? s_[i] : '\0'; }

  bool mark(std::size_t i);
  bool lifetime(std::size_t i);
  bool literal(std::size_t i);
  bool ident(std::size_t i);
  bool line_comment(std::size_t i);
  bool block_comment(std::size_t i);
  void doc_comment(std::size_t b, std::size_t e, bool inner, std::string_view body);
  void open(std::size_t i, Delimiter d, char close);
  bool close(std::size_t i, char c);
  bool non_ascii(std::size_t i);

  std::string_view s_;
  std::size_t n_;
  std::size_t pos_ = 0;
  SourceMap* map_;
  TokenStream& out_;
  LexError& err_;
  std::vector<Open> stack_;
  std::uint32_t doc_ident_ = UINT32_MAX;  // pool offset of "doc", once written
};

bool Lexer::mark(std::size_t i) {
  auto next = static_cast<unsigned char>(peek(i + 1));
  // In `+=` the `+` is Joint. Before a comment it is Alone, because that slash is not a mark. `'`
  // is not in is_mark, so the `&` in `&'a` is Alone too.
  bool joint = is_mark(next) && !(next == '/' && (peek(i + 2) == '/' || peek(i + 2) == '*'));
  push_punct(s_[i], joint ? Spacing::Joint : Spacing::Alone, span(i, i + 1));
  pos_ = i + 1;
  return true;
}

// `'a`, `'static`, `'r#a`, `'_`: a joint `'` and an identifier.
bool Lexer::lifetime(std::size_t i) {
  // starts_literal has already sent a quote with no name after it to literal(), so a digit or an
  // identifier stands at b.
  std::size_t b = i + 1;
  std::size_t e;
  if (peek(b) == 'r' && peek(b + 1) == '#' && is_id_start(char_at(s_, b + 2))) {
    e = ident_end(s_, b + 2);
  } else {
    if (is_digit(static_cast<unsigned char>(peek(b)))) {
      return fail("lifetimes cannot start with a number", i, ident_end(s_, b));
    }
    e = ident_end(s_, b);
    if (peek(e) == '#') {
      return fail("prefix `" + std::string(s_.substr(i, e - i)) + "` is unknown", i, e);
    }
  }
  push_punct('\'', Spacing::Joint, span(i, b));
  // The quote stays out of the text: `'r#a` gives an identifier reading `r#a`.
  push_text(TokenKind::Ident, b, e);
  pos_ = e;
  return true;
}

bool Lexer::literal(std::size_t i) {
  Scanned r;
  Problem p;
  if (!scan_literal(s_, i, r, p)) return fail(p);
  push_text(TokenKind::Literal, i, r.end);
  pos_ = r.end;
  return true;
}

bool Lexer::ident(std::size_t i) {
  std::size_t e;
  // starts_literal turned this `r#` down, so an identifier follows. The token keeps the `r#` in
  // its text, while the refused names are compared without it.
  if (s_[i] == 'r' && peek(i + 1) == '#') {
    e = ident_end(s_, i + 2);
    std::string_view name = s_.substr(i + 2, e - i - 2);
    if (name == "_" || name == "crate" || name == "self" || name == "super" || name == "Self") {
      return fail("`" + std::string(name) + "` cannot be a raw identifier", i, e);
    }
  } else {
    e = ident_end(s_, i);
    char c = peek(e);
    // Literals with a `b`, `c` or `r` prefix were taken before this point, so a quote or `#`
    // touching a name is an unknown prefix: `f"x"` fails, `f "x"` does not.
    if (c == '#' || c == '"' || c == '\'') {
      return fail("prefix `" + std::string(s_.substr(i, e - i)) + "` is unknown", i, e);
    }
  }
  push_text(TokenKind::Ident, i, e);
  pos_ = e;
  return true;
}

// `s_[i, i + 2)` is `//`.
bool Lexer::line_comment(std::size_t i) {
  const void* nl = std::memchr(s_.data() + i + 2, '\n', n_ - i - 2);
  std::size_t e = nl ? static_cast<const char*>(nl) - s_.data() : n_;
  char c = peek(i + 2);
  // Three slashes open a doc comment, but four make an ordinary one.
  bool outer = c == '/' && peek(i + 3) != '/';
  bool inner = c == '!';
  if (outer || inner) {
    std::string_view body = s_.substr(i + 3, e - i - 3);
    if (!body.empty() && body.back() == '\r') body.remove_suffix(1);  // CR LF line end
    for (std::size_t k = 0; k < body.size(); ++k) {
      if (body[k] == '\r') return fail("bare CR not allowed in doc-comment", i + 3 + k, i + 4 + k);
    }
    std::size_t end = body.size() + i + 3;
    doc_comment(i, end, inner, body);
  }
  // Stops on the newline itself, which run() then skips as white space.
  pos_ = e;
  return true;
}

// `s_[i, i + 2)` is `/*`. Block comments nest.
bool Lexer::block_comment(std::size_t i) {
  // Starting past both opening characters keeps the opening star from also counting as part of a
  // closing mark.
  std::size_t j = i + 2;
  int depth = 1;
  while (j < n_) {
    char c = s_[j];
    if (c == '/' && peek(j + 1) == '*') {
      ++depth;
      j += 2;
    } else if (c == '*' && peek(j + 1) == '/') {
      j += 2;
      if (--depth == 0) break;
    } else {
      ++j;
    }
  }
  if (depth != 0) return fail("unterminated block comment", i, n_);
  char c = peek(i + 2);
  // A third star makes the comment ordinary. So does a slash right after the second star: that is
  // the empty comment, and the body length below would wrap below zero for it.
  bool outer = c == '*' && peek(i + 3) != '*' && peek(i + 3) != '/';
  bool inner = c == '!';
  if (outer || inner) {
    std::string_view body = s_.substr(i + 3, j - 2 - (i + 3));
    // Owns the cleaned copy that body may point to, so it has to live until doc_comment has copied
    // the text. Of each CR LF only the LF is kept.
    std::string text;
    bool has_cr = body.find('\r') != std::string_view::npos;
    if (has_cr) {
      for (std::size_t k = 0; k < body.size(); ++k) {
        if (body[k] != '\r') {
          text.push_back(body[k]);
        } else if (k + 1 >= body.size() || body[k + 1] != '\n') {
          return fail("bare CR not allowed in block doc-comment", i + 3 + k, i + 4 + k);
        }
      }
      body = text;
    }
    doc_comment(i, j, inner, body);
  }
  pos_ = j;
  return true;
}

// `#[doc = "..."]` (or `#![doc = "..."]`), every token on the comment's span.
void Lexer::doc_comment(std::size_t b, std::size_t e, bool inner, std::string_view body) {
  SpanId id = span(b, e);
  // In the inner form a `!` follows, so `#` is Joint; in the outer form the group follows
  // directly.
  push_punct('#', inner ? Spacing::Joint : Spacing::Alone, id);
  if (inner) push_punct('!', Spacing::Alone, id);
  Token g{};
  g.kind = TokenKind::Group;
  g.flag = static_cast<std::uint8_t>(Delimiter::Bracket);
  g.span = g.open = g.close = id;
  // Counts the tokens pushed after this one: `doc`, `=` and the literal.
  g.size = 3;
  out_.toks.push_back(g);
  std::string& pool = out_.text;
  // `doc` goes into the pool once per run, and later comments reuse its offset.
  if (doc_ident_ == UINT32_MAX) {
    doc_ident_ = static_cast<std::uint32_t>(pool.size());
    pool += "doc";
  }
  Token t{};
  t.kind = TokenKind::Ident;
  t.span = id;
  t.off = doc_ident_;
  t.len = 3;
  out_.toks.push_back(t);
  push_punct('=', Spacing::Alone, id);
  t.kind = TokenKind::Literal;
  // This literal does not occur in the source, so its text is appended to the pool and the offset
  // points beyond the copied source.
  t.off = static_cast<std::uint32_t>(pool.size());
  pool.push_back('"');
  append_escaped(pool, body);
  pool.push_back('"');
  t.len = static_cast<std::uint32_t>(pool.size() - t.off);
  out_.toks.push_back(t);
}

void Lexer::open(std::size_t i, Delimiter d, char close) {
  Token g{};
  g.kind = TokenKind::Group;
  g.flag = static_cast<std::uint8_t>(d);
  // The group's span, close and size are filled in only when close() meets the other delimiter.
  g.open = span(i, i + 1);
  stack_.push_back(
      {static_cast<std::uint32_t>(out_.toks.size()), static_cast<std::uint32_t>(i), close});
  out_.toks.push_back(g);
  pos_ = i + 1;
}

bool Lexer::close(std::size_t i, char c) {
  if (stack_.empty())
    return fail(std::string("unexpected closing delimiter: `") + c + "`", i, i + 1);
  Open o = stack_.back();
  if (o.close != c) return fail(std::string("mismatched closing delimiter: `") + c + "`", i, i + 1);
  stack_.pop_back();
  Token& g = out_.toks[o.tok];
  g.close = span(i, i + 1);
  g.span = span(o.offset, i + 1);
  // Counts the tokens inside at every depth; closing delimiters make none. In `(a[b])` the array
  // is group, a, group, b, so `]` gives 4 - 2 - 1 = 1 and `)` gives 4 - 0 - 1 = 3.
  g.size = static_cast<std::uint32_t>(out_.toks.size()) - o.tok - 1;
  pos_ = i + 1;
  return true;
}

bool Lexer::non_ascii(std::size_t i) {
  std::size_t len;
  char32_t c = decode(s_, i, len);
  if (is_whitespace(c)) {
    pos_ = i + len;
    return true;
  }
  if (is_id_start(c)) return ident(i);
  return fail("unknown start of token: " + escaped_char(c), i, i + len);
}

bool Lexer::run() {
  // Tokens and spans keep 32-bit offsets, so a source this long is refused before out_ is touched.
  if (n_ > UINT32_MAX - 16) return fail("source text too large", 0, 0);
  // Checked once for the whole text, before the handlers decode characters from it.
  std::size_t bad = invalid_utf8_at(s_);
  if (bad != std::string_view::npos)
    return fail("stream did not contain valid UTF-8", bad, bad + 1);
  out_.toks.clear();
  out_.text.assign(s_);
  // A guess of one token per five bytes; being wrong costs only memory or a reallocation.
  out_.toks.reserve(n_ / 5 + 8);
  if (map_) map_->reserve(n_ / 5 + 8);
  // A leading UTF-8 byte order mark is skipped but stays in the text, so offsets still count its
  // three bytes.
  if (s_.substr(0, 3) == "\xEF\xBB\xBF") pos_ = 3;
  while (pos_ < n_) {
    const std::size_t i = pos_;
    // Unsigned, so that bytes of non-ASCII characters compare as 0x80 and up even where char is
    // signed.
    auto c = static_cast<unsigned char>(s_[i]);
    bool ok = true;
    switch (c) {
      case ' ':
      case '\t':
      case '\n':
      case '\r':
      case '\v':
      case '\f': pos_ = i + 1; break;
      case '/':
        if (peek(i + 1) == '/') {
          ok = line_comment(i);
        } else if (peek(i + 1) == '*') {
          ok = block_comment(i);
        } else {
          ok = mark(i);
        }
        break;
      case '=':
      case '<':
      case '>':
      case '!':
      case '~':
      case '+':
      case '-':
      case '*':
      case '%':
      case '^':
      case '&':
      case '|':
      case '@':
      case '.':
      case ',':
      case ';':
      case ':':
      case '#':
      case '$':
      case '?': ok = mark(i); break;
      case '(': open(i, Delimiter::Parenthesis, ')'); break;
      case '[': open(i, Delimiter::Bracket, ']'); break;
      case '{': open(i, Delimiter::Brace, '}'); break;
      case ')':
      case ']':
      case '}': ok = close(i, static_cast<char>(c)); break;
      // `'a'` is a literal and `'a` a lifetime, which takes look-ahead to tell apart.
      case '\'': ok = starts_literal(s_, i) ? literal(i) : lifetime(i); break;
      case '"':
      case '0':
      case '1':
      case '2':
      case '3':
      case '4':
      case '5':
      case '6':
      case '7':
      case '8':
      case '9': ok = literal(i); break;
      // These letters can open a prefixed literal or just a name: `b"x"` against `break`.
      case 'b':
      case 'c':
      case 'r': ok = starts_literal(s_, i) ? literal(i) : ident(i); break;
      default:
        if (ascii_id_start(c)) {
          ok = ident(i);
        } else if (c >= 0x80) {
          ok = non_ascii(i);
        } else {
          ok = fail("unknown start of token: " + escaped_char(c), i, i + 1);
        }
    }
    if (!ok) return false;
  }
  // Reported with an empty span at the end of the text, not at the delimiter left open.
  if (!stack_.empty()) return fail("this file contains an unclosed delimiter", n_, n_);
  return true;
}

}  // namespace

bool lex(std::string_view source, SourceMap& map, TokenStream& out, LexError& err) {
  return Lexer(source, &map, out, err).run();
}

bool lex_detached(std::string_view source, TokenStream& out, LexError& err) {
  // The tokens still point into out.text; with a null map only their positions are missing.
  return Lexer(source, nullptr, out, err).run();
}

}  // namespace purgify::syntax
