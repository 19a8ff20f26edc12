// Canonical rendering of token streams, for messages, tests and the CLI.
#include "tools/render.hpp"

#include "tools/source_map.hpp"

namespace purgify::syntax {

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
void render_range(const TokenStream& s, TokenIndex begin, TokenIndex end, const SourceMap* spans,
                  std::string& out) {
  struct Frame {
    TokenIndex outer_end;
    Delimiter delimiter;
    bool nonempty;
  };
  std::vector<Frame> frames;
  bool first = true;
  bool glue = false;
  for (TokenIndex i = begin;;) {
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
    const Token& t = s[i];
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
        first = true;
        break;
    }
    ++i;
  }
}

}  // namespace

std::string render(const TokenStream& s, TokenIndex begin, TokenIndex end, const SourceMap* spans) {
  std::string out;
  render_range(s, begin, end, spans, out);
  return out;
}

std::string render(const TokenStream& s, const SourceMap* spans) {
  return render(s, TokenIndex{0}, s.end(), spans);
}

}  // namespace purgify::syntax
