// The audit's reading of one file: the types it audits with their derives,
// skipped parts and growable fields; the impls of Drop, Copy and Display;
// the global allocator.
#include <string>
#include <utility>
#include <vector>

#include "attrs/field_list.hpp"
#include "audit.hpp"
#include "audit_facts.hpp"
#include "scan.hpp"
#include "syntax/lex/lexer.hpp"
#include "syntax/parse/parser.hpp"
#include "tools/source_map.hpp"

namespace purgify::cli {

namespace {

using syntax::Delimiter;
using syntax::Node;
using syntax::NodeKind;
using syntax::SourceMap;
using syntax::TokenIndex;
using syntax::TokenKind;
using syntax::TokenStream;

std::string unraw(std::string_view name) {
  return std::string(name.substr(0, 2) == "r#" ? name.substr(2) : name);
}

// The offset where the line holding `pos` starts.
std::size_t line_start(std::string_view text, std::size_t pos) {
  std::size_t nl = pos == 0 ? std::string_view::npos : text.rfind('\n', pos - 1);
  return nl == std::string_view::npos ? 0 : nl + 1;
}

Place place_of(const std::string& file, const SourceMap& map, syntax::SpanId span) {
  Place p;
  p.file = file;
  syntax::LineColumn start = map.start_of(span);
  syntax::LineColumn end = map.end_of(span);
  p.line = start.line;
  p.column = start.column;
  p.end_line = end.line;
  p.end_column = end.column;
  if (!map.knows(span)) return p;
  p.byte_start = map.begin(span);
  p.byte_end = map.end(span);
  std::string_view text = map.source();
  std::size_t from = line_start(text, p.byte_start);
  std::size_t to = text.find('\n', p.byte_start);
  if (to == std::string_view::npos) to = text.size();
  if (to > from && text[to - 1] == '\r') --to;
  p.line_text = std::string(text.substr(from, to - from));
  return p;
}

// The reading of one token stream: the file's own, or a macro_rules! body
// made readable (see macro_body).
class FileReader {
 public:
  FileReader(Audit::Facts& facts, const SourceFile& file, const SourceMap& map,
             const Painter& painter, std::string& notes)
      : facts_(facts), file_(file), map_(map), painter_(painter), notes_(notes) {}

  // `metavars`: the spans of names that a `$` stood before (in a macro body).
  void read(const TokenStream& s, const FileScan& scan, const std::vector<Rename>& renames,
            const std::string& macro, const std::vector<syntax::SpanId>& metavars = {}) {
    renames_ = &renames;
    metavars_ = &metavars;
    for (const TypeItem& item : scan.items) type(s, scan, item, macro);
    // The file's own pass sees the impls inside macro bodies too.
    if (macro.empty()) impls_and_allocator(s);
  }

 private:
  Audit::Facts& facts_;
  const SourceFile& file_;
  const SourceMap& map_;
  const Painter& painter_;
  std::string& notes_;  // for standard error
  const std::vector<Rename>* renames_ = nullptr;
  const std::vector<syntax::SpanId>* metavars_ = nullptr;

  Place place(syntax::SpanId span) const { return place_of(file_.name, map_, span); }

  // Our name for a derive named `name` in this file: a rename of ours is ours.
  std::string derive_name(const TokenStream& s, TokenIndex name) const {
    std::string text = unraw(s.text_of(name));
    for (const Rename& r : *renames_) {
      if (s.text_of(r.alias) == s.text_of(name)) return unraw(s.text_of(r.original));
    }
    return text;
  }

  // The entries of the `derive(...)` group at `g`, each by its last segment.
  void derive_list(const TokenStream& s, TokenIndex g, bool in_cfg_attr, TypeFacts& t) const {
    TokenIndex end = g + 1 + s[g].size;
    TokenIndex last = end;
    auto flush = [&] {
      if (last == end) return;
      t.derives.push_back(DeriveName{derive_name(s, last), place(s[last].span), in_cfg_attr});
      last = end;
    };
    for (TokenIndex i = g + 1; i < end; i = s.next(i)) {
      if (s[i].is_punct(',')) {
        flush();
      } else if (s[i].kind == TokenKind::Ident) {
        last = i;
      }
    }
    flush();
  }

  // The attribute whose bracket group is at `b`, for the type.
  void type_attribute(const TokenStream& s, TokenIndex b, TypeFacts& t) const {
    TokenIndex i = b + 1;
    TokenIndex end = b + 1 + s[b].size;
    if (i + 1 >= end || !s[i + 1].is_group(Delimiter::Parenthesis)) return;
    bool cfg_attr = s.is_ident(i, "cfg_attr");
    if (s.is_ident(i, "derive")) derive_list(s, i + 1, false, t);
    if (s.is_ident(i, "purgify") && has_word(s, i + 1, "drop")) t.drop_option = true;
    if (!cfg_attr) return;
    for (TokenIndex j = i + 2; j + 1 < end; ++j) {
      if (!s[j + 1].is_group(Delimiter::Parenthesis)) continue;
      if (s.is_ident(j, "derive")) derive_list(s, j + 1, true, t);
      if (s.is_ident(j, "purgify") && has_word(s, j + 1, "drop")) t.drop_option = true;
    }
  }

  // `word` among the top-level tokens of the group at `g`.
  static bool has_word(const TokenStream& s, TokenIndex g, std::string_view word) {
    for (TokenIndex i = g + 1; i < g + 1 + s[g].size; i = s.next(i)) {
      if (s.is_ident(i, word)) return true;
    }
    return false;
  }

  // The `skip` of a `#[purgify(skip)]` among the attributes of a field or
  // variant, or the end of the stream.
  static TokenIndex skip_marker(const TokenStream& s, const syntax::Slot& attrs) {
    for (const syntax::Slot& a : attrs) {
      if (!a.is_node()) continue;
      TokenIndex b = a.node->first + 1;
      if (b >= s.end() || !s[b].is_group(Delimiter::Bracket) || s[b].size < 2) continue;
      TokenIndex word = b + 1;
      TokenIndex args = b + 2;
      if (!s.is_ident(word, "purgify") || !s[args].is_group(Delimiter::Parenthesis)) continue;
      for (TokenIndex i = args + 1; i < args + 1 + s[args].size; i = s.next(i)) {
        if (s.is_ident(i, "skip")) return i;
      }
    }
    return s.end();
  }

  // The first growable heap type named in the field type [first, last).
  static TokenIndex growable_in(const TokenStream& s, TokenIndex first, TokenIndex last) {
    static const char* const kGrowable[] = {"Vec",      "VecDeque", "String",   "HashMap",
                                            "BTreeMap", "HashSet",  "BTreeSet", "BinaryHeap"};
    for (TokenIndex i = first; i < last; ++i) {
      if (s[i].kind != TokenKind::Ident) continue;
      for (const char* g : kGrowable) {
        if (s.text_of(i) == g) return i;
      }
    }
    return s.end();
  }

  void field(const TokenStream& s, const Node* f, std::size_t index, const std::string& variant,
             TypeFacts& t) const {
    std::string what =
        f->has(syntax::slot::Field::ident)
            ? "field `" + unraw(s.text_of(f->token(syntax::slot::Field::ident))) + "`"
            : "field " + std::to_string(index);
    if (!variant.empty()) what += " of variant `" + variant + "`";
    TokenIndex skip = skip_marker(s, f->list(syntax::slot::Field::attrs));
    if (skip < s.end()) t.skipped.push_back(MarkedPart{what, "", place(s[skip].span)});
    const Node* ty = f->child(syntax::slot::Field::ty);
    if (ty == nullptr) return;
    TokenIndex g = growable_in(s, ty->first, ty->last);
    if (g < s.end()) {
      t.growable.push_back(MarkedPart{what, std::string(s.text_of(g)), place(s[g].span)});
    }
  }

  void fields(const TokenStream& s, const Node* fields, const std::string& variant,
              TypeFacts& t) const {
    std::size_t index = 0;
    for (const syntax::Slot& f : attrs::field_list(fields)) {
      if (f.is_node()) field(s, f.node, index, variant, t);
      ++index;
    }
  }

  // Parses the item as the derives do, for its fields and variants.
  void parts(const TokenStream& s, const TypeItem& item, TypeFacts& t) const {
    TokenStream copy;
    copy.append(s, item.begin, item.end);
    syntax::DeriveInput input;
    syntax::Error err;
    if (!syntax::parse_derive_input(std::move(copy), input, err)) return;
    t.parsed = true;
    const TokenStream& p = input.stream();
    const Node* data = input.root->child(syntax::slot::DeriveInput::data);
    if (data == nullptr) return;
    if (data->is(NodeKind::DataEnum)) {
      for (const syntax::Slot& v : data->list(syntax::slot::DataEnum::variants)) {
        if (!v.is_node()) continue;
        std::string name = unraw(p.text_of(v.node->token(syntax::slot::Variant::ident)));
        TokenIndex skip = skip_marker(p, v.node->list(syntax::slot::Variant::attrs));
        if (skip < p.end()) {
          t.skipped.push_back(MarkedPart{"variant `" + name + "`", "", place(p[skip].span)});
        }
        fields(p, v.node->child(syntax::slot::Variant::fields), name, t);
      }
    } else {
      std::size_t slot = data->is(NodeKind::DataStruct)
                             ? std::size_t{syntax::slot::DataStruct::fields}
                             : std::size_t{syntax::slot::DataUnion::fields};
      fields(p, data->child(slot), "", t);
    }
  }

  void type(const TokenStream& s, const FileScan& scan, const TypeItem& item,
            const std::string& macro) {
    TypeFacts t;
    t.name = unraw(s.text_of(item.name));
    for (syntax::SpanId m : *metavars_) {
      if (m == s[item.name].span) t.name = "$" + t.name;
    }
    std::vector<std::string> parts_of_path = scope_names(scan.scopes, item.scope);
    parts_of_path.insert(parts_of_path.begin(), file_.module);
    parts_of_path.push_back(t.name);
    t.path = join_path(parts_of_path);
    t.at = place(s[item.name].span);
    t.target = facts_.targets.empty() ? 0 : facts_.targets.size() - 1;
    t.macro = macro;
    for (TokenIndex i = item.begin; i + 1 < item.name; i = s.next(i)) {
      if (s[i].is_punct('#') && s[i + 1].is_group(Delimiter::Bracket)) {
        type_attribute(s, i + 1, t);
        i = i + 1;
      }
    }
    bool ours = false;
    for (const DeriveName& d : t.derives) ours |= d.name == "Purgify" || d.name == "PurgifyOnDrop";
    bool purgified = false;
    for (TokenIndex i = item.name; i + 1 < item.end; ++i) {
      purgified |= s.is_ident(i, "Purgified") && s[i + 1].is_punct('<');
    }
    if (!ours && !purgified) return;
    parts(s, item, t);
    t.allowed = allowed_rules(s, item);
    facts_.types.push_back(std::move(t));
  }

  // The rules that `// purgify-audit: allow(a, b)` comments silence: on the
  // lines of comments right above the item, or among its attributes.
  std::vector<std::string> allowed_rules(const TokenStream& s, const TypeItem& item) {
    std::vector<std::string> out;
    if (!map_.knows(s[item.begin].span) || !map_.knows(s[item.name].span)) return out;
    std::string_view text = map_.source();
    std::size_t begin = map_.begin(s[item.begin].span);
    std::size_t stop = map_.begin(s[item.name].span);
    std::size_t line = line_start(text, begin);
    // Back over the comment lines right above the item.
    while (line > 0) {
      std::size_t prev = line_start(text, line - 1);
      std::string_view l = text.substr(prev, line - 1 - prev);
      std::size_t lead = l.find_first_not_of(" \t");
      if (lead == std::string_view::npos || l.substr(lead, 2) != "//") break;
      line = prev;
    }
    std::string_view head = text.substr(0, stop);  // the search ends at the name
    for (std::size_t at = head.find("purgify-audit:", line); at != std::string_view::npos;
         at = head.find("purgify-audit:", at + 1)) {
      std::size_t eol = text.find('\n', at);
      std::string_view rest = text.substr(at, eol == std::string_view::npos ? eol : eol - at);
      std::size_t open = rest.find("allow(");
      std::size_t close = rest.find(')', open);
      if (open == std::string_view::npos || close == std::string_view::npos) continue;
      std::string word;
      for (char c : rest.substr(open + 6, close - open - 6)) {
        if (c == ',' || c == ' ' || c == '\t') {
          if (!word.empty()) out.push_back(word);
          word.clear();
        } else {
          word += c;
        }
      }
      if (!word.empty()) out.push_back(word);
      for (const std::string& w : out) {
        if (rule_named(w) != nullptr) continue;
        syntax::LineColumn lc = map_.at_offset(static_cast<std::uint32_t>(at));
        painter_.diagnostic(notes_, Paint::Warning,
                            file_.name + ":" + std::to_string(lc.line) + ":" +
                                std::to_string(lc.column) + ": purgify-audit: allow(" + w +
                                ") names no rule of the audit; it silences nothing");
      }
    }
    return out;
  }

  // The last identifier of a path among [i, end) outside angle brackets,
  // stopping at `stop_word`, a brace group, `;`, `,` or `=`; `i` ends on
  // the token that stopped it.
  static TokenIndex path_end(const TokenStream& s, TokenIndex& i, TokenIndex end,
                             std::string_view stop_word) {
    TokenIndex last = end;
    int angle = 0;
    for (; i < end; i = s.next(i)) {
      const syntax::Token& t = s[i];
      if (angle == 0 &&
          (s.is_ident(i, stop_word) || s.is_ident(i, "where") || t.is_group(Delimiter::Brace) ||
           t.is_punct(';') || t.is_punct(',') || t.is_punct('='))) {
        break;
      }
      if (t.is_punct('<')) ++angle;
      if (t.is_punct('>') && angle > 0 && !(i > TokenIndex{0} && s[i - 1].is_punct('-'))) --angle;
      if (angle == 0 && t.kind == TokenKind::Ident && !s.is_ident(i, "dyn")) last = i;
    }
    return last;
  }

  // `impl<..> TRAIT for TYPE` at `kw`, inside a group that ends at `end`.
  void impl_item(const TokenStream& s, TokenIndex kw, TokenIndex end) {
    TokenIndex i = kw + 1;
    if (i < end && s[i].is_punct('<')) {
      int angle = 0;
      for (; i < end; i = s.next(i)) {
        if (s[i].is_punct('<')) ++angle;
        if (s[i].is_punct('>') && !s[i - 1].is_punct('-') && --angle == 0) break;
      }
      ++i;
    }
    if (i < end && s[i].is_punct('!')) return;  // a negative impl
    TokenIndex trait = path_end(s, i, end, "for");
    if (trait == end || i >= end || !s.is_ident(i, "for")) return;
    std::string name = unraw(s.text_of(trait));
    if (name != "Drop" && name != "Copy" && name != "Display") return;
    ++i;
    TokenIndex type = path_end(s, i, end, "");
    if (type == end) return;
    facts_.impls.push_back(ImplFacts{name, unraw(s.text_of(type)), place(s[trait].span)});
  }

  // `#[global_allocator] static NAME: TYPE` whose type names ZeroingAlloc.
  void allocator(const TokenStream& s, TokenIndex bracket, TokenIndex end) {
    if (s[bracket].size != 1 || !s.is_ident(bracket + 1, "global_allocator")) return;
    TokenIndex i = s.next(bracket);
    while (i < end && !s.is_ident(i, "static")) i = s.next(i);
    for (; i < end && !s[i].is_punct('=') && !s[i].is_punct(';'); i = s.next(i)) {
      if (s.is_ident(i, "ZeroingAlloc")) facts_.zeroing_alloc = true;
    }
  }

  // One pass over every token at any depth; `ends` holds the ends of the
  // groups around the current token.
  void impls_and_allocator(const TokenStream& s) {
    std::vector<TokenIndex> ends{s.end()};
    for (TokenIndex i{0}; i < s.end(); ++i) {
      while (ends.back() <= i) ends.pop_back();
      if (s.is_ident(i, "impl")) impl_item(s, i, ends.back());
      if (s[i].is_punct('#') && i + 1 < ends.back() && s[i + 1].is_group(Delimiter::Bracket)) {
        allocator(s, i + 1, ends.back());
      }
      if (s[i].kind == TokenKind::Group) ends.push_back(i + 1 + s[i].size);
    }
  }
};

// A macro_rules! body with every `$name` made `name`, so that the types it
// defines read as items: `struct $name { .. }` as `struct name { .. }`.
// `metavars` gets the spans of those names.
TokenStream macro_body(const TokenStream& s, TokenIndex g, std::vector<syntax::SpanId>& metavars) {
  TokenStream out;
  std::vector<std::pair<TokenIndex, TokenIndex>> open;  // handle, end in `s`
  TokenIndex end = g + 1 + s[g].size;
  for (TokenIndex i = g + 1; i < end; ++i) {
    while (!open.empty() && open.back().second <= i) {
      out.close_group(open.back().first);
      open.pop_back();
    }
    const syntax::Token& t = s[i];
    TokenIndex group_end = open.empty() ? end : open.back().second;
    if (t.is_punct('$') && i + 1 < group_end && s[i + 1].kind == TokenKind::Ident) {
      metavars.push_back(s[i + 1].span);
      continue;
    }
    switch (t.kind) {
      case TokenKind::Group:
        open.emplace_back(out.open_group(t.delimiter(), t.open, t.close, t.span), i + 1 + t.size);
        break;
      case TokenKind::Ident: out.ident(s.text_of(i), t.span); break;
      case TokenKind::Literal: out.literal(s.text_of(i), t.span); break;
      case TokenKind::Punct: out.punct(t.ch, t.spacing(), t.span); break;
    }
  }
  while (!open.empty()) {
    out.close_group(open.back().first);
    open.pop_back();
  }
  return out;
}

void print_lex_error(const syntax::Error& err, const SourceFile& file, const SourceMap& map,
                     const Painter& painter, std::string& out) {
  painter.diagnostic(out, Paint::Error, err.message);
  if (map.knows(err.start)) {
    painter.paint(out, Paint::Location, " --> ");
    out += position(file.name, map, err.start) + "\n";
  }
}

}  // namespace

Audit::Audit() : facts_(new Facts) {}
Audit::~Audit() { delete facts_; }

void Audit::begin_target(AuditTarget target) { facts_->targets.push_back(std::move(target)); }

FileReport Audit::file(SourceFile file, const Painter& painter) {
  FileReport report;
  ++facts_->files;
  SourceMap map(file.text);
  std::string().swap(file.text);
  TokenStream toks;
  syntax::Error lex_err;
  if (!syntax::lex(map.source(), map, toks, lex_err)) {
    print_lex_error(lex_err, file, map, painter, report.notes);
    report.failed = true;
    return report;
  }
  FileScan scan = scan_file(toks, file, map);
  FileReader reader(*facts_, file, map, painter, report.notes);
  reader.read(toks, scan, scan.renames, "");
  // Every macro_rules! body, not only those whose types derive ours by
  // name: a rename or a Purgified field makes a type audited too.
  std::vector<TokenIndex> ends{toks.end()};
  for (TokenIndex i{0}; i + 3 < toks.end(); ++i) {
    if (!toks.is_ident(i, "macro_rules") || !toks[i + 1].is_punct('!') ||
        toks[i + 2].kind != TokenKind::Ident || toks[i + 3].kind != TokenKind::Group) {
      continue;
    }
    std::vector<syntax::SpanId> metavars;
    TokenStream body = macro_body(toks, i + 3, metavars);
    FileScan inner = scan_file(body, file, map);
    reader.read(body, inner, scan.renames, std::string(toks.text_of(i + 2)), metavars);
  }
  report.modules = std::move(scan.modules);
  report.scopes = std::move(scan.scopes);
  return report;
}

AuditReport Audit::finish() { return judge(*facts_); }

}  // namespace purgify::cli
