// Records modes: many type definitions in one input, one answer line each.
#include <string>

#include "cli.hpp"
#include "entry/entry.hpp"
#include "syntax/lex/lexer.hpp"
#include "syntax/parse/parser.hpp"
#include "tools/render.hpp"
#include "tools/source_map.hpp"

namespace purgify::cli {

namespace {

using syntax::LineColumn;
using syntax::SourceMap;

// Position of a span, or for the call site (where an "unexpected end of
// input" at the top level points) the end of the record's last token.
std::string position(const SourceMap& map, syntax::SpanId span) {
  std::string_view src = map.source();
  // For `struct A;` and a newline the last character that is not blank is at 8, so the end is 9. A
  // record of blanks alone gives 0; without that case npos + 1 would wrap around.
  std::size_t end = src.find_last_not_of(" \t\r\n");
  end = end == std::string_view::npos ? 0 : end + 1;
  LineColumn lc =
      map.knows(span) ? map.start_of(span) : map.at_offset(static_cast<std::uint32_t>(end));
  return "@" + syntax::decimal(lc.line) + ":" + syntax::decimal(lc.column);
}

// Keeps an answer on one line: a newline becomes the two characters `\n`, and a carriage return is
// dropped.
void one_line(std::string& out, std::string_view text) {
  for (char c : text) {
    if (c == '\n') {
      out += "\\n";
    } else if (c != '\r') {
      out.push_back(c);
    }
  }
}

// Lexes one record; on failure writes its error line and returns false.
bool lex_record(std::string_view rec, SourceMap& map, syntax::TokenStream& toks, std::string& out) {
  syntax::Error err;
  if (syntax::lex(rec, map, toks, err)) return true;
  out += "error: " + err.message + " " + position(map, err.start) + "\n";
  return false;
}

}  // namespace

// The records are views into `text`, which must outlive them. N separators give N + 1 records,
// empty ones included: `A`, `//---` and `B` on three lines give `A` with its newline, then `B`.
// The comparison takes the whole line, so a trailing space or carriage return makes it ordinary
// text.
std::vector<std::string_view> split_records(std::string_view text) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  std::size_t line = 0;
  // `line` equals the size when the text ends in a newline; that last empty line finds no newline
  // and leaves through the break.
  while (line <= text.size()) {
    std::size_t nl = text.find('\n', line);
    std::size_t stop = nl == std::string_view::npos ? text.size() : nl;
    if (text.substr(line, stop - line) == "//---") {
      out.push_back(text.substr(start, line - start));
      // A separator that ends the text without a newline puts `start` at the size, where `substr`
      // is still valid and gives an empty last record.
      start = nl == std::string_view::npos ? text.size() : nl + 1;
    }
    if (nl == std::string_view::npos) break;
    line = nl + 1;
  }
  out.push_back(text.substr(start));
  return out;
}

std::string check_records(std::string_view text) {
  std::string out;
  for (std::string_view rec : split_records(text)) {
    // Each record has its own map, so positions count from the start of the record, not of the
    // whole input.
    SourceMap map(rec);
    syntax::TokenStream toks;
    if (!lex_record(rec, map, toks, out)) continue;
    syntax::DeriveInput input;
    syntax::Error err;
    // The tokens are moved away here; an error is placed through `map`, which stays usable.
    if (syntax::parse_derive_input(std::move(toks), input, err)) {
      out += "ok\n";
    } else {
      out += "error: ";
      one_line(out, err.message);
      out += " " + position(map, err.start) + "\n";
    }
  }
  return out;
}

std::string expand_records(std::string_view text, Derive derive, bool spans) {
  std::string out;
  for (std::string_view rec : split_records(text)) {
    SourceMap map(rec);
    syntax::TokenStream toks;
    // A lexing failure has already written its complete `error:` line, so this mode too answers
    // each record with one line.
    if (!lex_record(rec, map, toks, out)) continue;
    entry::EntryResult r = entry::run_derive(derive, std::move(toks));
    if (r.kind == entry::EntryResult::Kind::Stop) {
      out += "stop: ";
      one_line(out, r.message);
    } else {
      out += "tokens: ";
      // The map is passed only for `--spans`; a null pointer asks for the tokens without
      // positions.
      out += syntax::render(r.tokens, spans ? &map : nullptr);
    }
    out += "\n";
  }
  return out;
}

}  // namespace purgify::cli
