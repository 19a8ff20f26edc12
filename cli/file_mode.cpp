// File mode: find every struct, enum and union that derives one of ours, at
// any depth, and print what the derives generate.
#include <string>
#include <vector>

#include "cli.hpp"
#include "entry/entry.hpp"
#include "syntax/lexer.hpp"
#include "syntax/literal.hpp"
#include "syntax/source_map.hpp"

namespace purgify::cli {

namespace {

using syntax::Delimiter;
using syntax::SourceMap;
using syntax::TokenKind;
using syntax::TokenStream;

struct Found {
  std::uint32_t begin;  // first token of the item (its first attribute)
  std::uint32_t end;    // one past its last token
  std::uint32_t name;   // the type's name
  std::vector<Derive> derives;
  std::vector<syntax::SpanId> derive_spans;
};

// The derives named in one `#[derive(...)]` group, by the last segment of
// each path.
void read_derive_list(const TokenStream& s, std::uint32_t group, Found& f) {
  std::uint32_t end = group + 1 + s[group].size;
  std::uint32_t last_ident = end;
  auto flush = [&] {
    if (last_ident == end) return;
    std::string_view name = s.text_of(last_ident);
    if (name == "Purgify" || name == "r#Purgify") {
      f.derives.push_back(Derive::Purgify);
      f.derive_spans.push_back(s[last_ident].span);
    } else if (name == "PurgifyOnDrop" || name == "r#PurgifyOnDrop") {
      f.derives.push_back(Derive::PurgifyOnDrop);
      f.derive_spans.push_back(s[last_ident].span);
    }
    last_ident = end;
  };
  for (std::uint32_t i = group + 1; i < end; i = s.next(i)) {
    if (s[i].is_punct(',')) {
      flush();
    } else if (s[i].kind == TokenKind::Ident) {
      last_ident = i;
    }
  }
  flush();
}

// `#[derive(...)]`: the attribute's bracket group at `bracket`.
void read_attribute(const TokenStream& s, std::uint32_t bracket, Found& f) {
  std::uint32_t i = bracket + 1;
  std::uint32_t end = bracket + 1 + s[bracket].size;
  if (i < end && s.is_ident(i, "derive") && i + 1 < end &&
      s[i + 1].is_group(Delimiter::Parenthesis)) {
    read_derive_list(s, i + 1, f);
  }
}

// End of a struct/enum/union whose keyword is at `kw`: a top-level `;`, or
// the first brace group after the name (angle brackets skipped, so a const
// argument block `<{ N }>` does not end it).
std::uint32_t item_end(const TokenStream& s, std::uint32_t kw, std::uint32_t end) {
  int angle = 0;
  for (std::uint32_t i = kw; i < end; i = s.next(i)) {
    const syntax::Token& t = s[i];
    if (t.is_punct('<')) ++angle;
    if (t.is_punct('>') && angle > 0 && !(i > 0 && s[i - 1].is_punct('-'))) --angle;
    if (t.is_punct(';') && angle == 0) return i + 1;
    if (t.is_group(Delimiter::Brace) && angle == 0) return s.next(i);
  }
  return end;
}

void scan(const TokenStream& s, std::uint32_t begin, std::uint32_t end, std::vector<Found>& out) {
  std::uint32_t run = end;  // first token of the current attribute run
  Found pending{};
  for (std::uint32_t i = begin; i < end;) {
    const syntax::Token& t = s[i];
    if (t.is_punct('#') && i + 1 < end && s[i + 1].is_group(Delimiter::Bracket)) {
      if (run == end) {
        run = i;
        pending = Found{};
      }
      read_attribute(s, i + 1, pending);
      i = s.next(i + 1);
      continue;
    }
    if (s.is_ident(i, "pub")) {
      if (run == end) {
        run = i;
        pending = Found{};
      }
      i = i + 1 < end && s[i + 1].is_group(Delimiter::Parenthesis) ? s.next(i + 1) : i + 1;
      continue;
    }
    bool is_type_kw = s.is_ident(i, "struct") || s.is_ident(i, "enum") ||
                      (s.is_ident(i, "union") && i + 1 < end && s[i + 1].kind == TokenKind::Ident);
    if (is_type_kw && i + 1 < end && s[i + 1].kind == TokenKind::Ident) {
      std::uint32_t stop = item_end(s, i, end);
      if (!pending.derives.empty() && run != end) {
        pending.begin = run;
        pending.end = stop;
        pending.name = i + 1;
        out.push_back(pending);
      }
      run = end;
      pending = Found{};
      i = stop;
      continue;
    }
    run = end;
    pending = Found{};
    if (t.kind == TokenKind::Group) scan(s, i + 1, i + 1 + t.size, out);
    i = s.next(i);
  }
}

std::string location(std::string_view file, const SourceMap& map, syntax::SpanId span) {
  syntax::LineColumn lc = map.start_of(span);
  return std::string(" --> ") + std::string(file) + ":" + syntax::decimal(lc.line) + ":" +
         syntax::decimal(lc.column) + "\n";
}

// The compile_error! invocations of a parse failure, as the compiler shows them.
bool print_compile_errors(const TokenStream& t, std::string_view file, const SourceMap& map,
                          std::string& out) {
  bool any = false;
  for (std::uint32_t i = 0; i < t.size(); i = t.next(i)) {
    if (t.is_ident(i, "compile_error") && i + 2 < t.size() && t[i + 2].is_group(Delimiter::Brace)) {
      syntax::StringLiteral lit;
      std::uint32_t g = i + 2;
      std::string_view text = t[g].size == 1 ? t.text_of(g + 1) : std::string_view();
      if (!syntax::read_string_literal(text, lit)) lit.value = std::string(text);
      out += "error: " + lit.value + "\n";
      if (map.knows(t[i].span)) out += location(file, map, t[i].span);
      any = true;
    }
  }
  return any;
}

}  // namespace

std::string expand_file(std::string_view text, std::string_view file_name, bool& failed) {
  SourceMap map(text);
  TokenStream toks;
  syntax::LexError lex_err;
  std::string out;
  if (!syntax::lex(text, map, toks, lex_err)) {
    out += "error: " + lex_err.message + "\n";
    if (map.knows(lex_err.span)) out += location(file_name, map, lex_err.span);
    failed = true;
    return out;
  }
  std::vector<Found> found;
  scan(toks, 0, toks.size(), found);
  for (const Found& f : found) {
    for (std::size_t k = 0; k < f.derives.size(); ++k) {
      Derive d = f.derives[k];
      const char* derive_name = d == Derive::Purgify ? "Purgify" : "PurgifyOnDrop";
      out += "// ";
      out += derive_name;
      out += " for ";
      out += toks.text_of(f.name);
      out += "\n";
      TokenStream item;
      item.append(toks, f.begin, f.end);
      auto* run = d == Derive::Purgify ? &entry::derive_purgify : &entry::derive_purgify_on_drop;
      entry::EntryResult r = run(std::move(item));
      if (r.kind == entry::EntryResult::Kind::Stop) {
        out += "error: " + r.message + "\n" + location(file_name, map, f.derive_spans[k]);
        failed = true;
      } else if (print_compile_errors(r.tokens, file_name, map, out)) {
        failed = true;
      } else {
        out += pretty(r.tokens);
      }
      out += "\n";
    }
  }
  return out;
}

}  // namespace purgify::cli
