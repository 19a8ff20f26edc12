// Debug dump, driven by the kind tables: every kind prints the same way from
// its display name and slot descriptions.
#include "syntax/tree/dump.hpp"

#include <string_view>
#include "base/cold_code.hpp"
#include "base/pod_array.hpp"

PURGIFY_COLD_BEGIN

namespace purgify::syntax {

namespace {

struct OpName {
  std::string_view marks;
  const char* name;
};

// Longest first, so a token stream takes `<<=` before `<<`.
constexpr OpName kOps[] = {
    {"<<=", "ShlEq"},  {">>=", "ShrEq"},    {"...", "DotDotDot"}, {"..=", "DotDotEq"},
    {"::", "PathSep"}, {"->", "RArrow"},    {"<-", "LArrow"},     {"=>", "FatArrow"},
    {"..", "DotDot"},  {"&&", "AndAnd"},    {"||", "OrOr"},       {"==", "EqEq"},
    {"!=", "Ne"},      {"<=", "Le"},        {">=", "Ge"},         {"<<", "Shl"},
    {">>", "Shr"},     {"+=", "PlusEq"},    {"-=", "MinusEq"},    {"*=", "StarEq"},
    {"/=", "SlashEq"}, {"%=", "PercentEq"}, {"^=", "CaretEq"},    {"&=", "AndEq"},
    {"|=", "OrEq"},
};

// Returns null for a character that punct_chars.def does not list; single_mark then prints the
// character itself.
const char* mark_name(char c) {
  switch (c) {
#define PURGIFY_PUNCT(ch, name) \
  case ch:                      \
    return name;
#include "syntax/tree/punct_chars.def"
#undef PURGIFY_PUNCT
    default: return nullptr;
  }
}

const char* delimiter_name(Delimiter d) {
  switch (d) {
    case Delimiter::Parenthesis: return "Paren";
    case Delimiter::Brace: return "Brace";
    case Delimiter::Bracket: return "Bracket";
    case Delimiter::None: return "None";
  }
  return "None";
}

bool ends_with(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

// Appends the text of one node and everything below it to out_. node() goes through the kind's
// slot table, slot() applies the slot's mode and its special names, and value() picks the output
// by tag, calling node() again for a child. Slots named "tokens" go to stream() instead, which
// prints raw tokens. Both the stream and the output string are held by reference and must outlive
// the dumper.
class Dumper {
 public:
  Dumper(const TokenStream& ts, std::string& out) : ts_(ts), out_(out) {}

  void node(const Node* n) {
    const KindInfo& info = kind_info(n->kind);
    out_ += info.display;
    // A kind without slots prints as its bare name, with no braces, and does not count towards the
    // depth.
    if (info.nslots == 0) return;
    // A long operator chain makes a tree deeper than the parser's nesting
    // limit; past this depth the dump shows `{ .. }` instead of recursing on.
    if (depth_ >= kMaxDepth) {
      out_ += " { .. }";
      return;
    }
    ++depth_;
    out_ += " { ";
    bool first = true;
    for (std::uint16_t i = 0; i < info.nslots; ++i) {
      const Slot& s = n->slots[i];
      const char mode = info.slots[i].mode;
      // Modes X and Y are optional and list slots that are left out entirely when empty, where an
      // empty O slot still prints None. For a slot that holds no list, begin() and end() are both
      // null, so Y skips it too.
      if ((mode == 'X' && s.empty()) || (mode == 'Y' && s.begin() == s.end())) continue;
      if (!first) out_ += ", ";
      first = false;
      out_ += info.slots[i].name;
      out_ += ": ";
      slot(s, info.slots[i]);
    }
    out_ += " }";
    --depth_;
  }

 private:
  static constexpr int kMaxDepth = 2 * kMaxNesting;
  int depth_ = 0;

  void slot(const Slot& s, const SlotInfo& info) {
    std::string_view name = info.name;
    if (info.mode == 'L' || info.mode == 'Y') {
      if (name == "tokens") {
        // Consecutive token trees read as one stream, so joint marks pair up.
        out_ += "TokenStream [";
        bool first = true;
        for (const Slot* it = s.begin(); it != s.end();) {
          if (!first) out_ += ", ";
          first = false;
          if (!it->is_token()) {
            // A node between the tokens is printed as a tree, and the tokens after it start a new
            // run.
            value(*it++, false);
            continue;
          }
          TokenIndex begin = it->tok;
          TokenIndex end = ts_.next(begin);
          // The run goes on only while the next item starts exactly where the previous token tree
          // ended. A gap in the indices ends it, so marks that were not neighbours in the source
          // are not joined into one operator.
          for (++it; it != s.end() && it->is_token() && it->tok == end; ++it) end = ts_.next(end);
          stream(begin, end);
        }
        out_ += "]";
        return;
      }
      value(s, false);
      return;
    }
    if (s.empty()) {
      out_ += "None";
      return;
    }
    bool optional = info.mode == 'O' || info.mode == 'X';
    if (optional) out_ += "Some(";
    if (name == "tokens" && s.is_token()) {
      out_ += "TokenStream [";
      const Token& t = ts_[s.tok];
      // A group's contents are the t.size tokens after it, and its own delimiter is not printed
      // here. A group at 10 with size 3 prints tokens 11 to 13.
      if (t.kind == TokenKind::Group) {
        stream(s.tok + 1, s.tok + 1 + t.size);
      } else {
        stream(s.tok, s.tok + 1);
      }
      out_ += "]";
    } else {
      // In a slot whose name ends in "_token" an identifier is a fixed word and prints as
      // `Struct`; in other slots the same token prints as `Ident(struct)`.
      value(s, ends_with(name, "_token"));
    }
    if (optional) out_ += ")";
  }

  void value(const Slot& s, bool keyword) {
    switch (s.tag) {
      case Slot::Tag::Empty: out_ += "None"; break;
      case Slot::Tag::Node: node(s.node); break;
      case Slot::Tag::Token: token(s.tok, s.ntok, keyword); break;
      case Slot::Tag::List: {
        out_ += "[";
        bool first = true;
        for (const Slot& item : s) {
          if (!first) out_ += ", ";
          first = false;
          value(item, false);
        }
        out_ += "]";
        break;
      }
    }
  }

  // Prints a token as a slot value. Unlike stream(), it shows a group by its delimiter alone and
  // does not descend into it.
  void token(TokenIndex i, std::uint8_t ntok, bool keyword) {
    const Token& t = ts_[i];
    switch (t.kind) {
      case TokenKind::Ident: {
        std::string_view text = ts_.text_of(t);
        if (!keyword) {
          out_ += "Ident(";
          out_ += text;
          out_ += ")";
        } else if (text == "_") {
          out_ += "Underscore";
        } else {
          std::string word(text);
          // Only an ASCII lowercase first letter changes: `u` (117) minus 32 gives `U` (85).
          if (!word.empty() && word[0] >= 'a' && word[0] <= 'z') word[0] -= 'a' - 'A';
          out_ += word;
        }
        break;
      }
      case TokenKind::Literal: out_ += ts_.text_of(t); break;
      case TokenKind::Group: out_ += delimiter_name(t.delimiter()); break;
      // A count of 0 is read as one mark, so something is printed for it.
      case TokenKind::Punct: marks(i, ntok < 1 ? 1 : ntok); break;
    }
  }

  // Marks [i, i + n) of one operator slot.
  void marks(TokenIndex i, std::uint32_t n) {
    // The slot's count already says which marks belong together, so spacing is not checked here.
    // If the characters spell no entry of kOps, the marks are named one after another with no
    // separator.
    if (n > 1) {
      std::string chars;
      for (std::uint32_t k = 0; k < n; ++k) chars.push_back(ts_[i + k].ch);
      for (const OpName& op : kOps) {
        if (op.marks == chars) {
          out_ += op.name;
          return;
        }
      }
    }
    for (std::uint32_t k = 0; k < n; ++k) single_mark(ts_[i + k].ch);
  }

  void single_mark(char c) {
    if (const char* name = mark_name(c)) {
      out_ += name;
    } else {
      out_ += "Punct('";
      out_.push_back(c);
      out_ += "')";
    }
  }

  // Length of the operator of kOps that the joint marks at i spell, or 1.
  std::uint32_t op_length(TokenIndex i, TokenIndex end, const char** name) const {
    for (const OpName& op : kOps) {
      std::uint32_t n = static_cast<std::uint32_t>(op.marks.size());
      // An operator must fit before `end`, so marks inside a group never pair with marks after it.
      if (i + n > end) continue;
      bool match = true;
      for (std::uint32_t k = 0; k < n && match; ++k) {
        const Token& t = ts_[i + k];
        // Every mark but the last must be joint; the last one's own spacing does not matter. For
        // `< <=`, the first `<` is not joint, so it stands alone and `<=` matches on the next
        // call.
        match = t.is_punct(op.marks[k]) && (k + 1 == n || t.joint());
      }
      if (match) {
        *name = op.name;
        return n;
      }
    }
    // `*name` is left untouched here, so the caller must set it to null beforehand to tell this
    // from a match.
    return 1;
  }

  // The token trees [begin, end) as a raw token stream's items. Token groups
  // nest without limit (an attribute's tokens are never parsed), so groups
  // are entered on a stack of their own, not by recursion.
  void stream(TokenIndex begin, TokenIndex end) {
    struct Level {
      TokenIndex end;
      bool first;
    };
    PodArray<Level> levels;
    // The bottom level is the range itself. It is never popped, so levels.back() is valid
    // throughout the loop.
    levels.push_back({end, true});
    for (TokenIndex i = begin;;) {
      // Groups may end at the same index, so each pass closes one level without moving i. For
      // `((a))` at 0, the outer group has size 2 and the inner size 1; both levels end at 3, and
      // `])` is written twice.
      if (i >= levels.back().end) {
        if (levels.size() == 1) break;
        levels.pop_back();
        out_ += "])";
        continue;
      }
      const TokenIndex level_end = levels.back().end;
      if (!levels.back().first) out_ += ", ";
      // Cleared before a group pushes its own level, so that the token after the group gets its
      // comma.
      levels.back().first = false;
      const Token& t = ts_[i];
      switch (t.kind) {
        case TokenKind::Ident:
          out_ += "Ident(";
          out_ += ts_.text_of(t);
          out_ += ")";
          ++i;
          break;
        case TokenKind::Literal:
          out_ += "Literal(";
          out_ += ts_.text_of(t);
          out_ += ")";
          ++i;
          break;
        case TokenKind::Group:
          out_ += "Group(";
          out_ += delimiter_name(t.delimiter());
          out_ += ", [";
          levels.push_back({i + 1 + t.size, true});
          // Steps onto the group's first token. For an empty group this is already the end of the
          // new level, which closes on the next pass.
          ++i;
          break;
        case TokenKind::Punct: {
          // A quote joined to an identifier on the same level is a lifetime: both tokens are
          // consumed and `'a` prints as `Lifetime('a)`.
          if (t.ch == '\'' && t.joint() && i + 1 < level_end &&
              ts_[i + 1].kind == TokenKind::Ident) {
            out_ += "Lifetime('";
            out_ += ts_.text_of(i + 1);
            out_ += ")";
            i += 2;
            break;
          }
          const char* name = nullptr;
          std::uint32_t n = op_length(i, level_end, &name);
          if (name != nullptr) {
            out_ += name;
          } else {
            single_mark(t.ch);
          }
          i += n;
          break;
        }
      }
    }
  }

  const TokenStream& ts_;
  std::string& out_;
};

}  // namespace

void debug_dump(const Tree& tree, const Node* node, std::string& out) {
  // A null node prints the same text as an empty slot.
  if (node == nullptr) {
    out += "None";
    return;
  }
  Dumper(tree.stream(), out).node(node);
}

std::string debug_dump(const Tree& tree, const Node* node) {
  std::string out;
  debug_dump(tree, node, out);
  return out;
}

}  // namespace purgify::syntax

PURGIFY_COLD_END
