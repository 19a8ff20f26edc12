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

// The token trees [begin, end) of `s`, taken in place (`s` is left empty):
// the text pool stays whole, so the tokens' offsets into it hold.
TokenStream take_range(TokenStream& s, TokenIndex begin, TokenIndex end) {
  TokenStream out;
  out.toks.swap(s.toks);
  out.text.swap(s.text);
  out.toks.erase(out.toks.begin() + syntax::to_u32(end), out.toks.end());
  out.toks.erase(out.toks.begin(), out.toks.begin() + syntax::to_u32(begin));
  return out;
}

// `crate::a::f::Name`: the file's module, the modules and functions around
// the item, its name.
std::string item_path(const SourceFile& file, const FileScan& scan, const TokenStream& t,
                      std::uint32_t scope, TokenIndex name) {
  std::vector<std::string> parts = scope_names(scan.scopes, scope);
  parts.insert(parts.begin(), file.module);
  parts.emplace_back(t.text_of(name));
  return join_path(parts);
}

// A derive of ours that is not expanded, and why.
void note_hidden(const HiddenDerive& h, const FileScan& scan, const TokenStream& t,
                 const SourceFile& source, const SourceMap& map, const Painter& painter,
                 std::string& notes) {
  std::string_view file = source.name;
  std::string name(t.text_of(h.derive_name));
  std::string type_path = item_path(source, scan, t, h.scope, h.type_name);
  std::string text = position(file, map, t[h.derive_name].span) + ": derive(" + name + ") on " +
                     type_path + " is not expanded: ";
  if (h.why == HiddenDerive::Why::CfgAttr) {
    text += "it is inside #[cfg_attr(...)], whose condition the tool does not evaluate";
  } else {
    for (const Rename& r : scan.renames) {
      if (t.text_of(r.alias) != name) continue;
      text += name + " is " + std::string(t.text_of(r.original)) +
              " imported under another name (" + position(file, map, t[r.alias].span) + ")";
      break;
    }
  }
  painter.diagnostic(notes, Paint::Note, text);
}

}  // namespace

FileReport expand_file(SourceFile file, const Painter& painter, Output& output) {
  FileReport report;
  std::string out;
  SourceMap map(file.text);
  // The map keeps its own copy of the text, for positions.
  std::string().swap(file.text);
  TokenStream toks;
  syntax::Error lex_err;
  if (!syntax::lex(map.source(), map, toks, lex_err)) {
    painter.diagnostic(out, Paint::Error, lex_err.message);
    if (map.knows(lex_err.start)) location(out, painter, file.name, map, lex_err.start);
    output.write(out);
    report.failed = true;
    return report;
  }
  FileScan scan = scan_file(toks, file, map);
  for (TokenIndex name : scan.macros) {
    painter.diagnostic(
        report.notes, Paint::Note,
        position(file.name, map, toks[name].span) + ": the types that macro_rules! " +
            std::string(toks.text_of(name)) +
            " defines derive Purgify or PurgifyOnDrop; they exist only where the macro is "
            "called and are not shown");
  }
  for (const HiddenDerive& h : scan.hidden) {
    note_hidden(h, scan, toks, file, map, painter, report.notes);
  }
  if (scan.types.empty() && scan.macros.empty() && scan.hidden.empty()) {
    painter.diagnostic(report.notes, Paint::Note,
                       file.name + ": no type derives Purgify or PurgifyOnDrop");
  }
  // One type at a time: its expansion is written before the next is made.
  for (const DerivingType& f : scan.types) {
    std::string type_path = item_path(file, scan, toks, f.scope, f.name);
    for (std::size_t k = 0; k < f.derives.size(); ++k) {
      Derive d = f.derives[k];
      const char* derive_name = d == Derive::Purgify ? "Purgify" : "PurgifyOnDrop";
      out.clear();
      painter.paint(out, Paint::Comment,
                    std::string("// ") + derive_name + " for " + type_path + " at " +
                        position(file.name, map, toks[f.name].span));
      out += "\n";
      // The file's last expansion takes the file's tokens rather than a
      // copy of its part: one large type is not held twice.
      bool last = &f == &scan.types.back() && k + 1 == f.derives.size();
      TokenStream item = last ? take_range(toks, f.begin, f.end) : TokenStream{};
      if (!last) item.append(toks, f.begin, f.end);
      entry::EntryResult r = entry::run_derive(d, std::move(item));
      if (r.kind == entry::EntryResult::Kind::Stop) {
        painter.diagnostic(out, Paint::Error, r.message);
        // Where the fault stands; the derive when the stop knows no place.
        bool placed = map.knows(r.stop_span);
        location(out, painter, file.name, map, placed ? r.stop_span : f.derive_spans[k]);
        report.failed = true;
      } else if (print_compile_errors(r.tokens, file.name, map, painter, out)) {
        report.failed = true;
      } else {
        output.write(out);
        out.clear();
        pretty(r.tokens, painter, output);
      }
      out += "\n";
      output.write(out);
    }
  }
  report.modules = std::move(scan.modules);
  report.scopes = std::move(scan.scopes);
  return report;
}

}  // namespace purgify::cli
