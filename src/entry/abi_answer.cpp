// The core's answer, checked before the caller makes the compiler's tokens
// from it: every invariant that `Ident::new`, `Punct::new` and `Group::new`
// need holds afterwards, and each identifier says how it is to be made.
// Literal texts are judged by the compiler (`Literal::from_str` fails
// without panicking).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/chars.hpp"
#include "entry/abi_checks.hpp"
#include "entry/group_walk.hpp"

namespace purgify::entry {

namespace {

using syntax::Token;
using syntax::TokenKind;

constexpr const char* kNotAnIdent = "is not a valid identifier";

// The non-empty text of an identifier or literal, if it lies in the pool.
bool text_in_pool(const Token& t, std::string_view pool) {
  return t.len != 0 && t.off <= pool.size() && t.len <= pool.size() - t.off;
}

// Checks and marks one identifier; returns what is wrong, or nullptr.
const char* mark_ident(Token& t, std::string_view pool,
                       const std::vector<std::string_view>& unicode_idents) {
  if (!text_in_pool(t, pool)) return "bad text range";
  std::string_view s(pool.data() + t.off, t.len);
  IdentForm form = ident_form(s);
  if (!form.valid) {
    // Shown with its text only if that is UTF-8: the message goes to the compiler.
    bool utf8 = chars::invalid_utf8_at(s) == std::string_view::npos;
    return utf8 ? kNotAnIdent : "text is not UTF-8";
  }
  t.flag = 0;
  if (form.unicode) {
    bool known = false;
    for (std::string_view k : unicode_idents) known = known || k == s;
    if (!known) t.flag |= PURGIFY_IDENT_UNVERIFIED;
  }
  if (form.raw) {
    t.flag |= PURGIFY_IDENT_RAW;
    t.off += 2;
    t.len -= 2;
  }
  return nullptr;
}

// Checks (and marks) one token on its own; its group's extent is the walk's.
const char* check_answer_token(Token& t, std::string_view pool, std::uint32_t nspans,
                               const std::vector<std::string_view>& unicode_idents) {
  if (syntax::to_u32(t.span) >= nspans) return "span id out of range";
  switch (t.kind) {
    case TokenKind::Ident: return mark_ident(t, pool, unicode_idents);
    case TokenKind::Literal:
      if (!text_in_pool(t, pool)) return "bad text range";
      if (chars::invalid_utf8_at({pool.data() + t.off, t.len}) != std::string_view::npos) {
        return "text is not UTF-8";
      }
      return nullptr;
    case TokenKind::Punct:
      if (t.flag > PURGIFY_SPACING_JOINT) return "unknown spacing";
      if (!is_punct_char(t.ch)) return "not a punctuation character";
      return nullptr;
    case TokenKind::Group:
      if (t.flag > PURGIFY_DELIM_NONE) return "unknown delimiter";
      return nullptr;
  }
  return "unknown token kind";
}

}  // namespace

std::string check_answer(syntax::TokenStream& answer, std::uint32_t nspans,
                         const std::vector<std::string_view>& unicode_idents) {
  const std::string_view pool = answer.text;
  std::vector<Token>& toks = answer.toks;
  if (toks.size() > UINT32_MAX || pool.size() > UINT32_MAX) return "answer too large";
  GroupWalk walk(toks.size());
  for (std::size_t i = 0; i < toks.size(); ++i) {
    walk.enter(i);
    if (const char* what = check_answer_token(toks[i], pool, nspans, unicode_idents)) {
      // Its text lies in the pool: that was checked first.
      if (what != kNotAnIdent) return token_problem(i, what);
      return token_problem(i,
                           "`" + std::string(pool.substr(toks[i].off, toks[i].len)) + "` " + what);
    }
    if (toks[i].kind == TokenKind::Group && !walk.open(i, toks[i].size)) {
      return token_problem(i, kGroupPastParent);
    }
  }
  return {};
}

}  // namespace purgify::entry
