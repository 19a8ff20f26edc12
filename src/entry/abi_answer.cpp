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

// The non-empty text of an identifier or literal, if it lies in the pool.
bool text_in_pool(const Token& t, std::string_view pool) {
  return t.len != 0 && t.off <= pool.size() && t.len <= pool.size() - t.off;
}

// Checks and marks identifier `i`; false with `err` filled when it is wrong.
bool mark_ident(Token& t, std::size_t i, std::string_view pool,
                const std::vector<std::string_view>& unicode_idents, syntax::Error& err) {
  if (!text_in_pool(t, pool)) return token_problem(err, i, "bad text range");
  std::string_view s(pool.data() + t.off, t.len);
  IdentForm form = ident_form(s);
  if (!form.valid && s == "$crate") {
    // A macro's `$crate`, copied: only the compiler can make it.
    t.flag = PURGIFY_IDENT_UNVERIFIED;
    return true;
  }
  if (!form.valid) {
    // Shown with its text only if that is UTF-8: the message goes to the compiler.
    bool utf8 = chars::invalid_utf8_at(s) == std::string_view::npos;
    if (!utf8) return token_problem(err, i, "text is not UTF-8");
    return token_problem(err, i, "`" + std::string(s) + "` is not a valid identifier");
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
  return true;
}

// Checks (and marks) token `i` on its own; its group's extent is the walk's.
bool check_answer_token(Token& t, std::size_t i, std::string_view pool, std::uint32_t nspans,
                        const std::vector<std::string_view>& unicode_idents, syntax::Error& err) {
  if (syntax::to_u32(t.span) >= nspans) return token_problem(err, i, "span id out of range");
  switch (t.kind) {
    case TokenKind::Ident: return mark_ident(t, i, pool, unicode_idents, err);
    case TokenKind::Literal:
      if (!text_in_pool(t, pool)) return token_problem(err, i, "bad text range");
      if (chars::invalid_utf8_at({pool.data() + t.off, t.len}) != std::string_view::npos) {
        return token_problem(err, i, "text is not UTF-8");
      }
      return true;
    case TokenKind::Punct:
      if (t.flag > PURGIFY_SPACING_JOINT) return token_problem(err, i, "unknown spacing");
      if (!is_punct_char(t.ch)) return token_problem(err, i, "not a punctuation character");
      return true;
    case TokenKind::Group:
      if (t.flag > PURGIFY_DELIM_NONE) return token_problem(err, i, "unknown delimiter");
      return true;
  }
  return token_problem(err, i, "unknown token kind");
}

}  // namespace

bool check_answer(syntax::TokenStream& answer, std::uint32_t nspans,
                  const std::vector<std::string_view>& unicode_idents, syntax::Error& err) {
  const std::string_view pool = answer.text;
  std::vector<Token>& toks = answer.toks;
  if (toks.size() > UINT32_MAX || pool.size() > UINT32_MAX)
    return buffer_problem(err, "answer too large");
  GroupWalk walk(toks.size());
  for (std::size_t i = 0; i < toks.size(); ++i) {
    walk.enter(i);
    if (!check_answer_token(toks[i], i, pool, nspans, unicode_idents, err)) return false;
    if (toks[i].kind == TokenKind::Group && !walk.open(i, toks[i].size)) {
      return token_problem(err, i, kGroupPastParent);
    }
  }
  return true;
}

}  // namespace purgify::entry
