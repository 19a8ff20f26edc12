/*
 * Builds flat token streams and turns them back into text. Identifiers and literals keep an offset
 * and a length into one text buffer per stream, and a group is a token whose size counts
 * everything inside it, nested groups included. A group is written by opening it, pushing its
 * contents and closing it with the returned handle; until then its size is zero. Rendering walks
 * the same flat order and uses those sizes to find where each group ends.
 */
#include "syntax/token.hpp"

#include <vector>

#include "syntax/source_map.hpp"

namespace purgify::syntax {

std::uint32_t TokenStream::add_text(std::string_view s) {
  // An offset stays valid when the buffer grows and moves, which a pointer would not.
  auto off = static_cast<std::uint32_t>(text.size());
  text.append(s);
  return off;
}

void TokenStream::ident(std::string_view name, SpanId span) {
  Token t{};
  t.kind = TokenKind::Ident;
  t.span = span;
  t.off = add_text(name);
  t.len = static_cast<std::uint32_t>(name.size());
  toks.push_back(t);
}

void TokenStream::punct(char c, Spacing spacing, SpanId span) {
  Token t{};
  t.kind = TokenKind::Punct;
  t.flag = static_cast<std::uint8_t>(spacing);
  t.ch = c;
  t.span = span;
  toks.push_back(t);
}

void TokenStream::op(std::string_view marks, SpanId span) {
  // `..=` becomes a joint `.`, a joint `.` and an alone `=`, the spacing that Parser::peek_op asks
  // for.
  for (std::size_t i = 0; i < marks.size(); ++i) {
    punct(marks[i], i + 1 < marks.size() ? Spacing::Joint : Spacing::Alone, span);
  }
}

void TokenStream::literal(std::string_view source_text, SpanId span) {
  Token t{};
  t.kind = TokenKind::Literal;
  t.span = span;
  t.off = add_text(source_text);
  t.len = static_cast<std::uint32_t>(source_text.size());
  toks.push_back(t);
}

void TokenStream::string_literal(std::string_view value, SpanId span) {
  std::string lit;
  lit.reserve(value.size() + 2);
  lit.push_back('"');
  append_escaped(lit, value);
  lit.push_back('"');
  literal(lit, span);
}

std::uint32_t TokenStream::open_group(Delimiter d, SpanId open, SpanId close, SpanId whole) {
  Token t{};
  t.kind = TokenKind::Group;
  t.flag = static_cast<std::uint8_t>(d);
  t.span = whole;
  t.open = open;
  t.close = close;
  toks.push_back(t);
  return static_cast<std::uint32_t>(toks.size() - 1);
}

void TokenStream::close_group(std::uint32_t handle) {
  // With handle 4 and eight tokens in the stream the size is 3, for tokens 5 to 7. Tokens pushed
  // later fall outside the group, so its contents must be complete here.
  toks[handle].size = static_cast<std::uint32_t>(toks.size()) - handle - 1;
}

void TokenStream::append(const TokenStream& from, std::uint32_t begin, std::uint32_t end) {
  // Grow geometrically: an exact reserve per call would reallocate on every
  // small append and make building a long stream quadratic.
  std::size_t need = toks.size() + (end - begin);
  // With eight tokens at capacity 8, adding one reserves 16 and adding twenty reserves 28. `begin`
  // must not exceed `end`, or the unsigned difference wraps.
  if (need > toks.capacity()) toks.reserve(need > 2 * toks.capacity() ? need : 2 * toks.capacity());
  for (std::uint32_t i = begin; i < end; ++i) {
    Token t = from.toks[i];
    if (t.kind == TokenKind::Ident || t.kind == TokenKind::Literal) {
      // The copied offset points into the other stream's text, so the characters are copied and
      // the offset replaced. Group sizes are relative and stay right as long as the range holds
      // whole token trees.
      t.off = add_text(from.text_of(from.toks[i]));
    }
    toks.push_back(t);
  }
}

std::string decimal(std::uint64_t n) {
  char buf[24];
  int i = 24;
  // Digits fill the buffer from its end: 305 writes 5, 0, 3 and returns the last three characters.
  // The body runs once even for 0, and the largest 64-bit value needs 20 of the 24 places.
  do {
    buf[--i] = static_cast<char>('0' + n % 10);
    n /= 10;
  } while (n != 0);
  return std::string(buf + i, buf + 24);
}

void respan(TokenStream& s, SpanId span) {
  for (Token& t : s.toks) {
    t.span = span;
    if (t.kind == TokenKind::Group) {
      t.open = span;
      t.close = span;
    }
  }
}

void append_escaped(std::string& out, std::string_view value) {
  static const char kHex[] = "0123456789abcdef";
  for (char ch : value) {
    // Where char is signed, the bytes of a multi-byte UTF-8 character are negative and would pass
    // the `< 0x20` test below.
    auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\0': out += "\\0"; break;
      default:
        if (c < 0x20 || c == 0x7f) {
          out += "\\u{";
          if (c >= 0x10) out.push_back(kHex[c >> 4]);
          out.push_back(kHex[c & 15]);
          out.push_back('}');
        } else {
          out.push_back(ch);  // UTF-8 passes through unchanged
        }
    }
  }
}

namespace {

void put_span(std::string& out, const SourceMap* spans, SpanId id) {
  if (spans == nullptr) return;
  if (!spans->knows(id)) {
    out += "@-";
    return;
  }
  LineColumn lc = spans->start_of(id);
  out.push_back('@');
  out += decimal(lc.line);
  out.push_back(':');
  out += decimal(lc.column);
}

const char* closer(Delimiter d) {
  switch (d) {
    case Delimiter::Parenthesis: return ")";
    case Delimiter::Brace: return "}";
    case Delimiter::Bracket: return "]";
    case Delimiter::None: return "";
  }
  return "";
}

const char* opener(Delimiter d) {
  switch (d) {
    case Delimiter::Parenthesis: return "(";
    case Delimiter::Brace: return "{";
    case Delimiter::Bracket: return "[";
    case Delimiter::None: return "";
  }
  return "";
}

// Renders [begin, end). Groups are entered on a stack of their own, not by
// recursion: token groups nest without limit. `glue` is true when the
// previous token was a joint mark (no space before the next token); a
// none-delimited group shares the state of the stream around it.
void render_range(const TokenStream& s, std::uint32_t begin, std::uint32_t end,
                  const SourceMap* spans, std::string& out) {
  struct Frame {
    std::uint32_t outer_end;
    Delimiter delimiter;
    bool nonempty;
  };
  std::vector<Frame> frames;
  bool first = true;
  bool glue = false;
  for (std::uint32_t i = begin;;) {
    // `end` is the end of the innermost open group. Closing one restores the outer end without
    // moving `i`, so groups that end at the same token close one after another.
    if (i >= end) {
      if (frames.empty()) break;
      Frame f = frames.back();
      frames.pop_back();
      end = f.outer_end;
      if (f.delimiter == Delimiter::None) continue;
      if (f.nonempty) out.push_back(' ');
      out += closer(f.delimiter);
      first = false;
      glue = false;
      continue;
    }
    const Token& t = s.toks[i];
    if (t.kind == TokenKind::Group && t.delimiter() == Delimiter::None) {
      frames.push_back({end, Delimiter::None, false});
      end = i + 1 + t.size;
      ++i;
      continue;
    }
    if (!first && !glue) out.push_back(' ');
    first = false;
    glue = false;
    switch (t.kind) {
      case TokenKind::Ident:
      case TokenKind::Literal:
        out += s.text_of(t);
        put_span(out, spans, t.span);
        break;
      case TokenKind::Punct:
        out.push_back(t.ch);
        put_span(out, spans, t.span);
        glue = t.spacing() == Spacing::Joint;
        break;
      case TokenKind::Group:
        out += opener(t.delimiter());
        put_span(out, spans, t.open);
        if (t.size != 0) out.push_back(' ');
        frames.push_back({end, t.delimiter(), t.size != 0});
        end = i + 1 + t.size;
        // The opener has written its own space, so the first token inside adds none: `f` and a
        // group of `a`, `,`, `b` give `f ( a , b )`, and an empty group gives `()`.
        first = true;
        break;
    }
    ++i;
  }
}

}  // namespace

// A range that starts inside a group gets no delimiters for it; a group whose own token is in the
// range is rendered whole.
std::string render(const TokenStream& s, std::uint32_t begin, std::uint32_t end,
                   const SourceMap* spans) {
  std::string out;
  render_range(s, begin, end, spans, out);
  return out;
}

std::string render(const TokenStream& s, const SourceMap* spans) {
  return render(s, 0, s.size(), spans);
}

}  // namespace purgify::syntax
