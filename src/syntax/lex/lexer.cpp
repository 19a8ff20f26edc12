// The main loop of the lexer: white space, comments, identifiers, marks and
// groups. Literals are scanned in literal_scan.cpp.
#include "syntax/lex/lexer.hpp"

#include <cstdint>
#include <cstring>

#include "base/chars.hpp"
#include "base/cold_code.hpp"
#include "base/pod_array.hpp"
#include "syntax/lex/literal_scan.hpp"
#include "syntax/tree/keywords.hpp"

PURGIFY_COLD_BEGIN

namespace purgify::syntax {

namespace {

using namespace lexer_detail;

// What a byte can start. `'` is a punctuation mark too, but only as the start
// of a lifetime, so it has a class of its own. A mark is joint when the next
// character is a mark; a lifetime or char literal is no mark to the compiler,
// so `&'a` gives an alone `&`.
enum Class : std::uint8_t {
  kOther,  // unknown start of token
  kSpace,
  kMark,
  kSlash,
  kOpen,
  kClose,
  kQuote,
  kDoubleQuote,
  kDigit,
  kPrefix,  // b, c, r: identifier or a prefixed literal
  kIdent,
  kNonAscii,
};

constexpr char kPunctChars[] = {
#define PURGIFY_PUNCT(c, name) c,
#include "syntax/tree/punct_chars.def"
#undef PURGIFY_PUNCT
};

struct ClassTable {
  Class of[256];
  bool mark[256];
};

inline constexpr ClassTable kClasses = [] {
  ClassTable t{};
  for (int c = 0; c < 256; ++c) {
    auto u = static_cast<unsigned char>(c);
    t.of[c] = c >= 0x80 ? kNonAscii : chars::ascii_id_start(u) ? kIdent : kOther;
  }
  for (char c : std::string_view(" \t\n\r\v\f")) t.of[static_cast<unsigned char>(c)] = kSpace;
  for (char c : kPunctChars) {
    if (c == '\'') continue;  // a class of its own, below
    t.of[static_cast<unsigned char>(c)] = kMark;
    t.mark[static_cast<unsigned char>(c)] = true;
  }
  t.of[static_cast<unsigned char>('/')] = kSlash;
  for (char c : std::string_view("([{")) t.of[static_cast<unsigned char>(c)] = kOpen;
  for (char c : std::string_view(")]}")) t.of[static_cast<unsigned char>(c)] = kClose;
  t.of[static_cast<unsigned char>('\'')] = kQuote;
  t.of[static_cast<unsigned char>('"')] = kDoubleQuote;
  for (char c = '0'; c <= '9'; ++c) t.of[static_cast<unsigned char>(c)] = kDigit;
  for (char c : std::string_view("bcr")) t.of[static_cast<unsigned char>(c)] = kPrefix;
  return t;
}();

struct Open {
  TokenIndex tok;        // the group token
  std::uint32_t offset;  // byte offset of the opening delimiter
  char close;            // the expected closing delimiter
};

class Lexer {
 public:
  Lexer(std::string_view src, SpanTable* map, TokenStream& out, Error& err)
      : s_(src), n_(src.size()), map_(map), out_(out), err_(err) {}

  bool lex() {
    bool ok = run();
    out_.toks.resize(ntok_);  // drops the unused, zeroed tail
    return ok;
  }

 private:
  bool run();

  [[gnu::always_inline]] SpanId span(std::size_t b, std::size_t e) {
    return map_ ? map_->add(static_cast<std::uint32_t>(b), static_cast<std::uint32_t>(e))
                : kCallSite;
  }
  bool fail(std::string message, std::size_t b, std::size_t e) {
    err_.message = std::move(message);
    err_.start = err_.end = span(b, e);
    return false;
  }
  bool fail(const Problem& p) { return fail(p.message, p.begin, p.end); }

  // Tokens are written whole, straight into storage that grows in chunks:
  // a push_back per token does not inline, and a token passed by reference
  // goes through the stack (a store-forwarding stall per token).
  [[gnu::always_inline]] Token& new_token() {
    if (ntok_ == tok_cap_) grow_tokens();
    return tok_base_[ntok_++];
  }
  // The index that the next token will get.
  TokenIndex next_index() const { return TokenIndex{static_cast<std::uint32_t>(ntok_)}; }
  void grow_tokens() {
    std::size_t have = out_.toks.size();
    out_.toks.resize(have + (have < 4096 ? 64 + have : 4096));
    tok_base_ = out_.toks.data();
    tok_cap_ = out_.toks.size();
  }
  [[gnu::always_inline]] void push_text(TokenKind kind, std::size_t b, std::size_t e) {
    Token t{};
    t.kind = kind;
    t.span = span(b, e);
    t.off = static_cast<std::uint32_t>(b);
    t.len = static_cast<std::uint32_t>(e - b);
    new_token() = t;
  }
  [[gnu::always_inline]] void push_punct(char c, Spacing sp, SpanId id) {
    Token t{};
    t.kind = TokenKind::Punct;
    t.flag = static_cast<std::uint8_t>(sp);
    t.ch = c;
    t.span = id;
    new_token() = t;
  }
  char peek(std::size_t i) const { return i < n_ ? s_[i] : '\0'; }

  [[gnu::always_inline]] void mark(std::size_t i) {
    auto next = static_cast<unsigned char>(peek(i + 1));
    bool joint =
        kClasses.mark[next] && !(next == '/' && (peek(i + 2) == '/' || peek(i + 2) == '*'));
    push_punct(s_[i], joint ? Spacing::Joint : Spacing::Alone, span(i, i + 1));
    pos_ = i + 1;
  }
  // The common case inline: an ASCII identifier followed by nothing that
  // needs a second look. Everything else goes to ident().
  [[gnu::always_inline]] bool word(std::size_t i) {
    std::size_t e = i + 1;
    while (e < n_ && chars::kBytes.id_continue[static_cast<unsigned char>(s_[e])]) ++e;
    auto c = static_cast<unsigned char>(peek(e));
    if (c >= 0x80 || c == '#' || c == '"' || c == '\'') return ident(i);
    push_text(TokenKind::Ident, i, e);
    pos_ = e;
    return true;
  }
  bool ident(std::size_t i);
  bool lifetime(std::size_t i);
  bool literal(std::size_t i);
  bool line_comment(std::size_t i);
  bool block_comment(std::size_t i);
  void doc_comment(std::size_t b, std::size_t e, bool inner, std::string_view body);
  void open(std::size_t i);
  bool close(std::size_t i);
  bool non_ascii(std::size_t i);

  std::string_view s_;
  std::size_t n_;
  std::size_t pos_ = 0;
  SpanTable* map_;
  TokenStream& out_;
  Error& err_;
  PodArray<Open> stack_;
  std::size_t ntok_ = 0;  // tokens in use in out_.toks
  std::size_t tok_cap_ = 0;
  Token* tok_base_ = nullptr;
  std::uint32_t doc_ident_ = UINT32_MAX;  // pool offset of "doc", once written
};

bool Lexer::ident(std::size_t i) {
  std::size_t e;
  if (s_[i] == 'r' && peek(i + 1) == '#') {
    e = chars::ident_end(s_, i + 2);
    std::string_view name = s_.substr(i + 2, e - i - 2);
    if (name == "_" || is_path_keyword(name)) {
      return fail("`" + std::string(name) + "` cannot be a raw identifier", i, e);
    }
  } else {
    e = chars::ident_end(s_, i);
    // Edition 2021 reserves `prefix#`, `prefix"` and `prefix'`.
    char c = peek(e);
    if (c == '#' || c == '"' || c == '\'') {
      return fail("prefix `" + std::string(s_.substr(i, e - i)) + "` is unknown", i, e);
    }
  }
  push_text(TokenKind::Ident, i, e);
  pos_ = e;
  return true;
}

// `'a`, `'static`, `'r#a`, `'_`: a joint `'` and an identifier.
bool Lexer::lifetime(std::size_t i) {
  std::size_t b = i + 1;
  std::size_t e;
  if (peek(b) == 'r' && peek(b + 1) == '#' && chars::is_id_start(chars::char_at(s_, b + 2))) {
    e = chars::ident_end(s_, b + 2);
  } else {
    if (chars::is_digit(static_cast<unsigned char>(peek(b)))) {
      return fail("lifetimes cannot start with a number", i, chars::ident_end(s_, b));
    }
    e = chars::ident_end(s_, b);
    if (peek(e) == '#') {
      return fail("prefix `" + std::string(s_.substr(i, e - i)) + "` is unknown", i, e);
    }
  }
  push_punct('\'', Spacing::Joint, span(i, b));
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

// `s_[i, i + 2)` is `//`.
bool Lexer::line_comment(std::size_t i) {
  const void* nl = std::memchr(s_.data() + i + 2, '\n', n_ - i - 2);
  std::size_t e = nl ? static_cast<std::size_t>(static_cast<const char*>(nl) - s_.data()) : n_;
  char c = peek(i + 2);
  bool outer = c == '/' && peek(i + 3) != '/';
  bool inner = c == '!';
  if (outer || inner) {
    std::string_view body = s_.substr(i + 3, e - i - 3);
    if (!body.empty() && body.back() == '\r') body.remove_suffix(1);  // CR LF line end
    std::size_t cr = body.find('\r');
    if (cr != std::string_view::npos) {
      return fail("bare CR not allowed in doc-comment", i + 3 + cr, i + 4 + cr);
    }
    doc_comment(i, i + 3 + body.size(), inner, body);
  }
  pos_ = e;
  return true;
}

// `s_[i, i + 2)` is `/*`. Block comments nest.
bool Lexer::block_comment(std::size_t i) {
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
  bool outer = c == '*' && peek(i + 3) != '*' && peek(i + 3) != '/';
  bool inner = c == '!';
  if (outer || inner) {
    std::string_view body = s_.substr(i + 3, j - 2 - (i + 3));
    std::string text;
    if (body.find('\r') != std::string_view::npos) {
      // CR LF reads as LF; a CR of its own is an error.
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
  push_punct('#', inner ? Spacing::Joint : Spacing::Alone, id);
  if (inner) push_punct('!', Spacing::Alone, id);
  {
    Token& g = new_token();
    g.kind = TokenKind::Group;
    g.flag = static_cast<std::uint8_t>(Delimiter::Bracket);
    g.span = g.open = g.close = id;
    g.size = 3;
  }
  std::string& pool = out_.text;
  if (doc_ident_ == UINT32_MAX) {
    doc_ident_ = static_cast<std::uint32_t>(pool.size());
    pool += "doc";
  }
  {
    Token& t = new_token();
    t.kind = TokenKind::Ident;
    t.span = id;
    t.off = doc_ident_;
    t.len = 3;
  }
  push_punct('=', Spacing::Alone, id);
  auto off = static_cast<std::uint32_t>(pool.size());
  pool.push_back('"');
  bool plain = true;
  for (char ch : body) {
    auto c = static_cast<unsigned char>(ch);
    if (c == '"' || c == '\\' || c < 0x20 || c == 0x7f) {
      plain = false;
      break;
    }
  }
  if (plain) {
    pool.append(body);
  } else {
    append_escaped(pool, body);
  }
  pool.push_back('"');
  Token& t = new_token();
  t.kind = TokenKind::Literal;
  t.span = id;
  t.off = off;
  t.len = static_cast<std::uint32_t>(pool.size() - off);
}

void Lexer::open(std::size_t i) {
  char c = s_[i];
  Delimiter d = c == '('   ? Delimiter::Parenthesis
                : c == '[' ? Delimiter::Bracket
                           : Delimiter::Brace;
  char close = c == '(' ? ')' : c == '[' ? ']' : '}';
  stack_.push_back({next_index(), static_cast<std::uint32_t>(i), close});
  Token& g = new_token();
  g.kind = TokenKind::Group;
  g.flag = static_cast<std::uint8_t>(d);
  g.open = span(i, i + 1);
  pos_ = i + 1;
}

bool Lexer::close(std::size_t i) {
  char c = s_[i];
  if (stack_.empty()) {
    return fail(std::string("unexpected closing delimiter: `") + c + "`", i, i + 1);
  }
  Open o = stack_.back();
  if (o.close != c) return fail(std::string("mismatched closing delimiter: `") + c + "`", i, i + 1);
  stack_.pop_back();
  Token& g = tok_base_[to_u32(o.tok)];
  g.close = span(i, i + 1);
  g.span = span(o.offset, i + 1);
  g.size = next_index() - o.tok - 1;
  pos_ = i + 1;
  return true;
}

bool Lexer::non_ascii(std::size_t i) {
  std::size_t len;
  char32_t c = chars::decode(s_, i, len);
  if (chars::is_whitespace(c)) {
    pos_ = i + len;
    return true;
  }
  if (chars::is_id_start(c)) return ident(i);
  return fail("unknown start of token: " + chars::escaped_char(c), i, i + len);
}

bool Lexer::run() {
  out_.toks.clear();
  if (n_ > UINT32_MAX - 16) return fail("source text too large", 0, 0);
  std::size_t bad = chars::invalid_utf8_at(s_);
  if (bad != std::string_view::npos) {
    return fail("stream did not contain valid UTF-8", bad, bad + 1);
  }
  out_.text.assign(s_);
  // Real code has a token per 3 to 8 bytes. Reserving address space is cheap
  // (pages are touched only as tokens are written) and saves the copies of
  // repeated growth; past the estimate the vectors grow as usual.
  constexpr std::size_t kMaxEstimate = std::size_t{1} << 24;
  const std::size_t estimate = n_ / 3 + 16 < kMaxEstimate ? n_ / 3 + 16 : kMaxEstimate;
  out_.toks.reserve(estimate);
  if (map_) map_->reserve(estimate + estimate / 4);
  if (s_.substr(0, 3) == "\xEF\xBB\xBF") pos_ = 3;
  while (pos_ < n_) {
    const std::size_t i = pos_;
    bool ok = true;
    switch (kClasses.of[static_cast<unsigned char>(s_[i])]) {
      case kSpace: {
        std::size_t j = i + 1;
        while (j < n_ && kClasses.of[static_cast<unsigned char>(s_[j])] == kSpace) ++j;
        pos_ = j;
        break;
      }
      case kMark: mark(i); break;
      case kSlash:
        if (peek(i + 1) == '/') {
          ok = line_comment(i);
        } else if (peek(i + 1) == '*') {
          ok = block_comment(i);
        } else {
          mark(i);
        }
        break;
      case kOpen: open(i); break;
      case kClose: ok = close(i); break;
      case kQuote: ok = starts_literal(s_, i) ? literal(i) : lifetime(i); break;
      case kDoubleQuote:
      case kDigit: ok = literal(i); break;
      case kPrefix: ok = starts_literal(s_, i) ? literal(i) : word(i); break;
      case kIdent: ok = word(i); break;
      case kNonAscii: ok = non_ascii(i); break;
      case kOther:
        ok = fail(
            "unknown start of token: " + chars::escaped_char(static_cast<unsigned char>(s_[i])), i,
            i + 1);
        break;
    }
    if (!ok) return false;
  }
  if (!stack_.empty()) return fail("this file contains an unclosed delimiter", n_, n_);
  return true;
}

}  // namespace

namespace {

// The lexer reads `source` while it rewrites `out.text`, so text that lives in
// that pool (a token of the same stream) is copied out first.
bool lex_into(std::string_view source, SpanTable* map, TokenStream& out, Error& err) {
  // Addresses as integers: the two need not point into one array.
  auto at = reinterpret_cast<std::uintptr_t>(source.data());
  auto pool = reinterpret_cast<std::uintptr_t>(out.text.data());
  if (!source.empty() && at >= pool && at < pool + out.text.size()) {
    std::string copy(source);
    return Lexer(copy, map, out, err).lex();
  }
  return Lexer(source, map, out, err).lex();
}

}  // namespace

bool lex(std::string_view source, SpanTable& spans, TokenStream& out, Error& err) {
  return lex_into(source, &spans, out, err);
}

bool lex_detached(std::string_view source, TokenStream& out, Error& err) {
  return lex_into(source, nullptr, out, err);
}

}  // namespace purgify::syntax

PURGIFY_COLD_END
