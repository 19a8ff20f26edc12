// The scan of one file for file mode.
#include "scan.hpp"

#include <algorithm>

#include "syntax/lex/literal.hpp"

namespace purgify::cli {

namespace {

using syntax::Delimiter;
using syntax::SourceMap;
using syntax::TokenIndex;
using syntax::TokenKind;
using syntax::TokenStream;

bool is_ours(std::string_view name, Derive& d) {
  if (name == "Purgify" || name == "r#Purgify") {
    d = Derive::Purgify;
  } else if (name == "PurgifyOnDrop" || name == "r#PurgifyOnDrop") {
    d = Derive::PurgifyOnDrop;
  } else {
    return false;
  }
  return true;
}

// The outer attributes and visibility read before an item.
struct Pending {
  TokenIndex begin{};  // first token of the item (its first attribute)
  std::vector<Derive> derives;
  std::vector<syntax::SpanId> derive_spans;
  bool has_path = false;  // `#[path = "..."]`, for a `mod`
  std::string path;
  // Names in derive lists that the scan does not expand: ours inside
  // `#[cfg_attr(...)]`, and renames of ours.
  std::vector<std::pair<TokenIndex, HiddenDerive::Why>> hidden;
};

// What the scan knows about the whole file before it walks the items.
struct FileFacts {
  std::vector<Rename> renames;
};

// The derives named in one `#[derive(...)]` group, by the last segment of
// each path.
void read_derive_list(const TokenStream& s, TokenIndex group, const FileFacts& facts,
                      bool in_cfg_attr, Pending& p) {
  TokenIndex end = group + 1 + s[group].size;
  TokenIndex last_ident = end;
  auto flush = [&] {
    if (last_ident == end) return;
    std::string_view name = s.text_of(last_ident);
    Derive d{};
    if (is_ours(name, d)) {
      if (in_cfg_attr) {
        p.hidden.emplace_back(last_ident, HiddenDerive::Why::CfgAttr);
      } else {
        p.derives.push_back(d);
        p.derive_spans.push_back(s[last_ident].span);
      }
    } else {
      for (const Rename& r : facts.renames) {
        if (s.text_of(r.alias) == name)
          p.hidden.emplace_back(last_ident, HiddenDerive::Why::Renamed);
      }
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

// `derive(...)` lists anywhere inside `#[cfg_attr(...)]`'s group at `g`
// (nested `cfg_attr` included): one pass over its tokens.
void read_cfg_attr(const TokenStream& s, TokenIndex g, const FileFacts& facts, Pending& p) {
  TokenIndex end = g + 1 + s[g].size;
  for (TokenIndex i = g + 1; i + 1 < end; ++i) {
    if (s.is_ident(i, "derive") && s[i + 1].is_group(Delimiter::Parenthesis)) {
      read_derive_list(s, i + 1, facts, true, p);
    }
  }
}

// `#[derive(...)]`, `#[cfg_attr(...)]` or `#[path = "..."]`: the attribute's
// bracket group at `bracket`.
void read_attribute(const TokenStream& s, TokenIndex bracket, const FileFacts& facts, Pending& p) {
  TokenIndex i = bracket + 1;
  TokenIndex end = bracket + 1 + s[bracket].size;
  if (i < end && s.is_ident(i, "derive") && i + 1 < end &&
      s[i + 1].is_group(Delimiter::Parenthesis)) {
    read_derive_list(s, i + 1, facts, false, p);
  } else if (i < end && s.is_ident(i, "cfg_attr") && i + 1 < end &&
             s[i + 1].is_group(Delimiter::Parenthesis)) {
    read_cfg_attr(s, i + 1, facts, p);
  } else if (i + 3 == end && s.is_ident(i, "path") && s[i + 1].is_punct('=') &&
             s[i + 2].kind == TokenKind::Literal) {
    syntax::StringLiteral lit;
    if (syntax::read_string_literal(s.text_of(i + 2), lit)) {
      p.has_path = true;
      p.path = lit.value;
    }
  }
}

// True when some item inside the group at `g`, at any depth, derives one
// of ours. One pass over the group's tokens; `ends` holds the ends of the
// groups around the current token, so that an attribute's `#` and its
// brackets are siblings.
bool derives_ours(const TokenStream& s, TokenIndex g) {
  std::vector<TokenIndex> ends{g + 1 + s[g].size};
  FileFacts none;
  for (TokenIndex i = g + 1; i < ends.front(); ++i) {
    while (ends.back() <= i) ends.pop_back();
    if (s[i].is_punct('#') && i + 1 < ends.back() && s[i + 1].is_group(Delimiter::Bracket)) {
      Pending p;
      read_attribute(s, i + 1, none, p);
      if (!p.derives.empty()) return true;
    }
    if (s[i].kind == TokenKind::Group) ends.push_back(i + 1 + s[i].size);
  }
  return false;
}

// `Purgify as NAME` and `PurgifyOnDrop as NAME` anywhere in the file (in
// `use` declarations: elsewhere the words mean nothing), `as _` left out.
std::vector<Rename> find_renames(const TokenStream& s) {
  std::vector<Rename> out;
  Derive d{};
  for (TokenIndex i{0}; i + 2 < s.end(); ++i) {
    if (s[i].kind == TokenKind::Ident && s.is_ident(i + 1, "as") &&
        s[i + 2].kind == TokenKind::Ident && s.text_of(i + 2) != "_" && is_ours(s.text_of(i), d)) {
      out.push_back(Rename{i, i + 2});
    }
  }
  return out;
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

// Walks a file's token trees, keeping track of the modules and functions
// that items sit in. The groups being walked are a stack of frames rather
// than calls, so that no nesting of the input exhausts the thread's stack.
class Scanner {
 public:
  Scanner(const TokenStream& s, const SourceFile& file, const SourceMap& map)
      : s_(s), file_(file), map_(map) {
    facts_.renames = find_renames(s);
  }

  FileScan result;

  FileScan take() {
    result.renames = std::move(facts_.renames);
    return std::move(result);
  }

  void run() {
    enter(TokenIndex{0}, s_.end(), Frame::Kind::Group);
    while (!frames_.empty()) {
      if (frames_.back().i >= frames_.back().end) {
        leave();
      } else {
        step();
      }
    }
  }

 private:
  // One group being walked: a module's or function's body, or any other
  // group (whose items, in blocks and expressions, are found too).
  struct Frame {
    enum class Kind { Group, Module, Function };
    TokenIndex i;
    TokenIndex end;
    Kind kind;
  };

  const TokenStream& s_;
  const SourceFile& file_;
  const SourceMap& map_;
  FileFacts facts_;
  std::vector<Frame> frames_;
  // The attributes and visibility read before an item of the top frame.
  // One is enough: a group is entered only after the run before it ended,
  // and the run of the frame around it has ended too when it resumes.
  Pending pending_;
  bool in_run_ = false;               // attributes or a visibility were read
  std::uint32_t scope_ = kFileScope;  // the innermost module or function
  int fn_depth_ = 0;

  void enter(TokenIndex begin, TokenIndex end, Frame::Kind kind) {
    frames_.push_back(Frame{begin, end, kind});
  }

  // The contents of a module's or function's brace group at `g`.
  void enter_named(std::string_view name, TokenIndex g, bool is_module) {
    result.scopes.push_back(Scope{scope_, std::string(name), is_module});
    scope_ = static_cast<std::uint32_t>(result.scopes.size() - 1);
    if (!is_module) ++fn_depth_;
    enter(g + 1, g + 1 + s_[g].size, is_module ? Frame::Kind::Module : Frame::Kind::Function);
  }

  void leave() {
    Frame::Kind kind = frames_.back().kind;
    frames_.pop_back();
    in_run_ = false;  // attributes at a group's end belong to no item
    if (kind == Frame::Kind::Group) return;
    if (kind == Frame::Kind::Function) --fn_depth_;
    scope_ = result.scopes[scope_].parent;
  }

  // Reads the item or token at the top frame's position and moves past it.
  // Entering a group pushes a frame, so the top frame is finished with first.
  void step() {
    Frame& f = frames_.back();
    TokenIndex i = f.i;
    TokenIndex end = f.end;
    const syntax::Token& t = s_[i];
    auto start_run = [&] {
      if (in_run_) return;
      in_run_ = true;
      pending_ = Pending{};
      pending_.begin = i;
    };
    if (t.is_punct('#') && i + 1 < end && s_[i + 1].is_group(Delimiter::Bracket)) {
      start_run();
      read_attribute(s_, i + 1, facts_, pending_);
      f.i = s_.next(i + 1);
      return;
    }
    if (s_.is_ident(i, "pub")) {
      start_run();
      f.i = i + 1 < end && s_[i + 1].is_group(Delimiter::Parenthesis) ? s_.next(i + 1) : i + 1;
      return;
    }
    bool in_run = in_run_;
    in_run_ = false;
    bool named = i + 1 < end && s_[i + 1].kind == TokenKind::Ident;
    if (named && (s_.is_ident(i, "struct") || s_.is_ident(i, "enum") || s_.is_ident(i, "union"))) {
      TokenIndex last = item_last(s_, i, end);
      f.i = last < end ? s_.next(last) : end;
      if (in_run) found_type(pending_, i + 1, f.i);
      result.items.push_back(TypeItem{in_run ? pending_.begin : i, f.i, i + 1, scope_});
      return;
    }
    if (named && s_.is_ident(i, "mod")) {
      module(i, end, in_run ? pending_ : Pending{});
      return;
    }
    if (named && s_.is_ident(i, "fn")) {
      TokenIndex last = item_last(s_, i, end);
      f.i = last < end ? s_.next(last) : end;
      if (last < end && s_[last].is_group(Delimiter::Brace)) {
        enter_named(s_.text_of(i + 1), last, false);
      }
      return;
    }
    if (s_.is_ident(i, "macro_rules") && i + 3 < end && s_[i + 1].is_punct('!') &&
        s_[i + 2].kind == TokenKind::Ident && s_[i + 3].kind == TokenKind::Group) {
      // Its types are made where it is called, as often as it is called:
      // not expanded here, only noted.
      if (derives_ours(s_, i + 3)) result.macros.push_back(i + 2);
      f.i = s_.next(i + 3);
      return;
    }
    f.i = s_.next(i);
    if (t.kind == TokenKind::Group) enter(i + 1, i + 1 + t.size, Frame::Kind::Group);
  }

  void found_type(const Pending& p, TokenIndex name, TokenIndex stop) {
    if (!p.derives.empty()) {
      result.types.push_back(DerivingType{p.begin, stop, name, p.derives, p.derive_spans, scope_});
    }
    for (const auto& [derive_name, why] : p.hidden) {
      result.hidden.push_back(HiddenDerive{why, name, derive_name, scope_});
    }
  }

  // `mod NAME { ... }` or `mod NAME;` at `kw`, in the top frame.
  void module(TokenIndex kw, TokenIndex end, const Pending& attrs) {
    TokenIndex n = kw + 2;
    std::string name(s_.text_of(kw + 1));
    if (n < end && s_[n].is_group(Delimiter::Brace)) {
      frames_.back().i = s_.next(n);
      enter_named(name, n, true);
      return;
    }
    frames_.back().i = n;
    if (n < end && s_[n].is_punct(';') && fn_depth_ == 0) {
      OutlineModule m;
      m.name = name;
      m.scope = scope_;
      m.has_path = attrs.has_path;
      m.path = attrs.path;
      m.location = position(file_.name, map_, s_[kw + 1].span);
      result.modules.push_back(m);
    }
  }
};

}  // namespace

FileScan scan_file(const TokenStream& s, const SourceFile& file, const SourceMap& map) {
  Scanner scanner(s, file, map);
  scanner.run();
  return scanner.take();
}

std::vector<std::string> scope_names(const std::vector<Scope>& scopes, std::uint32_t scope) {
  std::vector<std::string> out;
  for (std::uint32_t s = scope; s != kFileScope; s = scopes[s].parent)
    out.push_back(scopes[s].name);
  std::reverse(out.begin(), out.end());
  return out;
}

std::string join_path(const std::vector<std::string>& parts) {
  std::string out;
  for (const std::string& p : parts) {
    if (p.empty()) continue;
    if (!out.empty()) out += "::";
    out += p;
  }
  return out;
}

// `file:line:column` of a span.
std::string position(std::string_view file, const SourceMap& map, syntax::SpanId span) {
  syntax::LineColumn lc = map.start_of(span);
  return std::string(file) + ":" + syntax::decimal(lc.line) + ":" + syntax::decimal(lc.column);
}

}  // namespace purgify::cli
