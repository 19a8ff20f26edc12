// The scan of one file for file mode.
#include "scan.hpp"

#include "syntax/lex/literal.hpp"

namespace purgify::cli {

namespace {

using syntax::Delimiter;
using syntax::SourceMap;
using syntax::TokenIndex;
using syntax::TokenKind;
using syntax::TokenStream;

// The outer attributes and visibility read before an item.
struct Pending {
  TokenIndex begin{};  // first token of the item (its first attribute)
  std::vector<Derive> derives;
  std::vector<syntax::SpanId> derive_spans;
  bool has_path = false;  // `#[path = "..."]`, for a `mod`
  std::string path;
};

// The derives named in one `#[derive(...)]` group, by the last segment of
// each path.
void read_derive_list(const TokenStream& s, TokenIndex group, Pending& p) {
  TokenIndex end = group + 1 + s[group].size;
  TokenIndex last_ident = end;
  auto flush = [&] {
    if (last_ident == end) return;
    std::string_view name = s.text_of(last_ident);
    if (name == "Purgify" || name == "r#Purgify") {
      p.derives.push_back(Derive::Purgify);
      p.derive_spans.push_back(s[last_ident].span);
    } else if (name == "PurgifyOnDrop" || name == "r#PurgifyOnDrop") {
      p.derives.push_back(Derive::PurgifyOnDrop);
      p.derive_spans.push_back(s[last_ident].span);
    }
    last_ident = end;
  };
  for (TokenIndex i = group + 1; i < end; i = s.next(i)) {
    if (s[i].is_punct(',')) {
      flush();
    } else if (s[i].kind == TokenKind::Ident) {
      last_ident = i;
    }
  }
  flush();
}

// `#[derive(...)]` or `#[path = "..."]`: the attribute's bracket group at
// `bracket`.
void read_attribute(const TokenStream& s, TokenIndex bracket, Pending& p) {
  TokenIndex i = bracket + 1;
  TokenIndex end = bracket + 1 + s[bracket].size;
  if (i < end && s.is_ident(i, "derive") && i + 1 < end &&
      s[i + 1].is_group(Delimiter::Parenthesis)) {
    read_derive_list(s, i + 1, p);
  } else if (i + 3 == end && s.is_ident(i, "path") && s[i + 1].is_punct('=') &&
             s[i + 2].kind == TokenKind::Literal) {
    syntax::StringLiteral lit;
    if (syntax::read_string_literal(s.text_of(i + 2), lit)) {
      p.has_path = true;
      p.path = lit.value;
    }
  }
}

// True when some item inside the group at `g` derives one of ours.
bool derives_ours(const TokenStream& s, TokenIndex g) {
  TokenIndex end = g + 1 + s[g].size;
  for (TokenIndex i = g + 1; i < end; i = s.next(i)) {
    if (s[i].is_punct('#') && i + 1 < end && s[i + 1].is_group(Delimiter::Bracket)) {
      Pending p;
      read_attribute(s, i + 1, p);
      if (!p.derives.empty()) return true;
    } else if (s[i].kind == TokenKind::Group && derives_ours(s, i)) {
      return true;
    }
  }
  return false;
}

// The token that ends the item whose keyword is at `kw`: a top-level `;`, or
// the first brace group after the name (angle brackets skipped, so a const
// argument block `<{ N }>` does not end it, nor the `>` of `->` close one).
TokenIndex item_last(const TokenStream& s, TokenIndex kw, TokenIndex end) {
  int angle = 0;
  for (TokenIndex i = kw; i < end; i = s.next(i)) {
    const syntax::Token& t = s[i];
    if (t.is_punct('<')) ++angle;
    if (t.is_punct('>') && angle > 0 && !(i > TokenIndex{0} && s[i - 1].is_punct('-'))) --angle;
    if ((t.is_punct(';') || t.is_group(Delimiter::Brace)) && angle == 0) return i;
  }
  return end;
}

std::string join(const std::vector<std::string>& parts) {
  std::string out;
  for (const std::string& p : parts) {
    if (p.empty()) continue;
    if (!out.empty()) out += "::";
    out += p;
  }
  return out;
}

// Walks a file's token trees, keeping track of the modules and functions
// that items sit in.
class Scanner {
 public:
  Scanner(const TokenStream& s, const SourceFile& file, const SourceMap& map)
      : s_(s), file_(file), map_(map) {
    path_.push_back(file.module);
  }

  FileScan result;

  void scan(TokenIndex begin, TokenIndex end) {
    Pending pending;
    bool in_run = false;  // attributes or a visibility were read
    auto start_run = [&](TokenIndex i) {
      if (in_run) return;
      in_run = true;
      pending = Pending{};
      pending.begin = i;
    };
    for (TokenIndex i = begin; i < end;) {
      const syntax::Token& t = s_[i];
      if (t.is_punct('#') && i + 1 < end && s_[i + 1].is_group(Delimiter::Bracket)) {
        start_run(i);
        read_attribute(s_, i + 1, pending);
        i = s_.next(i + 1);
        continue;
      }
      if (s_.is_ident(i, "pub")) {
        start_run(i);
        i = i + 1 < end && s_[i + 1].is_group(Delimiter::Parenthesis) ? s_.next(i + 1) : i + 1;
        continue;
      }
      bool named = i + 1 < end && s_[i + 1].kind == TokenKind::Ident;
      if (named &&
          (s_.is_ident(i, "struct") || s_.is_ident(i, "enum") || s_.is_ident(i, "union"))) {
        TokenIndex last = item_last(s_, i, end);
        TokenIndex stop = last < end ? s_.next(last) : end;
        if (in_run && !pending.derives.empty()) {
          result.types.push_back(DerivingType{pending.begin, stop, i + 1, pending.derives,
                                              pending.derive_spans, join(path_)});
        }
        in_run = false;
        i = stop;
        continue;
      }
      if (named && s_.is_ident(i, "mod")) {
        i = module(i, end, in_run ? pending : Pending{});
        in_run = false;
        continue;
      }
      if (named && s_.is_ident(i, "fn")) {
        TokenIndex last = item_last(s_, i, end);
        if (last < end && s_[last].is_group(Delimiter::Brace)) {
          nested(s_.text_of(i + 1), last, false);
        }
        in_run = false;
        i = last < end ? s_.next(last) : end;
        continue;
      }
      if (s_.is_ident(i, "macro_rules") && i + 3 < end && s_[i + 1].is_punct('!') &&
          s_[i + 2].kind == TokenKind::Ident && s_[i + 3].kind == TokenKind::Group) {
        // Its types are made where it is called, as often as it is called:
        // not expanded here, only noted.
        if (derives_ours(s_, i + 3)) result.macros.push_back(i + 2);
        in_run = false;
        i = s_.next(i + 3);
        continue;
      }
      in_run = false;
      if (t.kind == TokenKind::Group) scan(i + 1, i + 1 + t.size);
      i = s_.next(i);
    }
  }

 private:
  const TokenStream& s_;
  const SourceFile& file_;
  const SourceMap& map_;
  std::vector<std::string> path_;         // the file's module, then modules and functions
  std::vector<std::string> inline_dirs_;  // the inline modules alone
  int fn_depth_ = 0;

  // `mod NAME { ... }` or `mod NAME;` at `kw`; returns the index after it.
  TokenIndex module(TokenIndex kw, TokenIndex end, const Pending& attrs) {
    TokenIndex n = kw + 2;
    std::string name(s_.text_of(kw + 1));
    if (n < end && s_[n].is_group(Delimiter::Brace)) {
      nested(name, n, true);
      return s_.next(n);
    }
    if (n < end && s_[n].is_punct(';') && fn_depth_ == 0) {
      OutlineModule m;
      m.name = name;
      path_.push_back(name);
      m.module = join(path_);
      path_.pop_back();
      m.inline_dirs = inline_dirs_;
      m.has_path = attrs.has_path;
      m.path = attrs.path;
      m.location = position(file_.name, map_, s_[kw + 1].span);
      result.modules.push_back(m);
    }
    return n;
  }

  // The contents of a module's or function's brace group at `g`.
  void nested(std::string_view name, TokenIndex g, bool is_module) {
    path_.emplace_back(name);
    if (is_module) inline_dirs_.emplace_back(name);
    if (!is_module) ++fn_depth_;
    scan(g + 1, g + 1 + s_[g].size);
    if (!is_module) --fn_depth_;
    if (is_module) inline_dirs_.pop_back();
    path_.pop_back();
  }
};

}  // namespace

FileScan scan_file(const TokenStream& s, const SourceFile& file, const SourceMap& map) {
  Scanner scanner(s, file, map);
  scanner.scan(TokenIndex{0}, s.end());
  return std::move(scanner.result);
}

// `file:line:column` of a span.
std::string position(std::string_view file, const SourceMap& map, syntax::SpanId span) {
  syntax::LineColumn lc = map.start_of(span);
  return std::string(file) + ":" + syntax::decimal(lc.line) + ":" + syntax::decimal(lc.column);
}

}  // namespace purgify::cli
