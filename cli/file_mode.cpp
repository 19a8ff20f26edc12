// File mode: print what the derives generate for each type that the scan
// found, and what the reader should know about the file.
#include <string>
#include <vector>

#include "cli.hpp"
#include "entry/entry.hpp"
#include "scan.hpp"
#include "syntax/lex/lexer.hpp"
#include "syntax/lex/literal.hpp"
#include "tools/source_map.hpp"

namespace purgify::cli {

namespace {

using syntax::Delimiter;
using syntax::SourceMap;
using syntax::TokenIndex;
using syntax::TokenStream;

void location(std::string& out, const Painter& painter, std::string_view file, const SourceMap& map,
              syntax::SpanId span) {
  painter.paint(out, Paint::Location, " --> ");
  out += position(file, map, span);
  out += "\n";
}

// The compile_error! invocations of a parse failure, as the compiler shows them.
bool print_compile_errors(const TokenStream& t, std::string_view file, const SourceMap& map,
                          const Painter& painter, std::string& out) {
  bool any = false;
  for (TokenIndex i{0}; i < t.end(); i = t.next(i)) {
    if (t.is_ident(i, "compile_error") && i + 2 < t.end() && t[i + 2].is_group(Delimiter::Brace)) {
      syntax::StringLiteral lit;
      TokenIndex g = i + 2;
      std::string_view text = t[g].size == 1 ? t.text_of(g + 1) : std::string_view();
      if (!syntax::read_string_literal(text, lit)) lit.value = std::string(text);
      painter.diagnostic(out, Paint::Error, lit.value);
      if (map.knows(t[i].span)) location(out, painter, file, map, t[i].span);
      any = true;
    }
  }
  return any;
}

}  // namespace

FileReport expand_file(const SourceFile& file, const Painter& painter) {
  FileReport report;
  std::string& out = report.out;
  SourceMap map(file.text);
  TokenStream toks;
  syntax::LexError lex_err;
  if (!syntax::lex(file.text, map, toks, lex_err)) {
    painter.diagnostic(out, Paint::Error, lex_err.message);
    if (map.knows(lex_err.span)) location(out, painter, file.name, map, lex_err.span);
    report.failed = true;
    return report;
  }
  FileScan scan = scan_file(toks, file, map);
  for (const DerivingType& f : scan.types) {
    std::string type_path = f.module.empty() ? std::string(toks.text_of(f.name))
                                             : f.module + "::" + std::string(toks.text_of(f.name));
    for (std::size_t k = 0; k < f.derives.size(); ++k) {
      Derive d = f.derives[k];
      const char* derive_name = d == Derive::Purgify ? "Purgify" : "PurgifyOnDrop";
      painter.paint(out, Paint::Comment,
                    std::string("// ") + derive_name + " for " + type_path + " at " +
                        position(file.name, map, toks[f.name].span));
      out += "\n";
      TokenStream item;
      item.append(toks, f.begin, f.end);
      entry::EntryResult r = entry::run_derive(d, std::move(item));
      if (r.kind == entry::EntryResult::Kind::Stop) {
        painter.diagnostic(out, Paint::Error, r.message);
        location(out, painter, file.name, map, f.derive_spans[k]);
        report.failed = true;
      } else if (print_compile_errors(r.tokens, file.name, map, painter, out)) {
        report.failed = true;
      } else {
        out += pretty(r.tokens, painter);
      }
      out += "\n";
    }
  }
  for (TokenIndex name : scan.macros) {
    painter.diagnostic(
        report.notes, Paint::Note,
        position(file.name, map, toks[name].span) + ": the types that macro_rules! " +
            std::string(toks.text_of(name)) +
            " defines derive Purgify or PurgifyOnDrop; they exist only where the macro is "
            "called and are not shown");
  }
  if (scan.types.empty() && scan.macros.empty()) {
    painter.diagnostic(report.notes, Paint::Note,
                       file.name + ": no type derives Purgify or PurgifyOnDrop");
  }
  report.modules = std::move(scan.modules);
  return report;
}

}  // namespace purgify::cli
