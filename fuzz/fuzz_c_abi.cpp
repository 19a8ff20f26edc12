// The C ABI on token buffers that the lexer would never make: identifier and
// literal texts of any bytes, any span ids, and (in raw mode) the bytes taken
// as the buffer itself. The answer must be one of the three statuses with a
// usable payload: tokens that are well formed with span ids below `nspans`
// and identifiers marked as the caller needs them (what the Rust shim takes
// on trust), a known stop message, or an internal error. A well-formed buffer
// whose texts the compiler could have made is never refused; one with other
// texts only by the answer check. The same buffer gets the same answer twice.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "base/chars.hpp"
#include "entry/abi_checks.hpp"
#include "entry/c_abi.h"
#include "fuzz_entry.hpp"
#include "fuzz_support.hpp"
#include "syntax/tree/token.hpp"

using namespace purgify;

namespace {

class Reader {
 public:
  Reader(const std::uint8_t* p, std::size_t n) : p_(p), n_(n) {}
  bool done() const { return i_ >= n_; }
  std::uint8_t byte() { return i_ < n_ ? p_[i_++] : 0; }
  std::string_view bytes(std::size_t k) {
    k = k < n_ - i_ ? k : n_ - i_;
    std::string_view s(reinterpret_cast<const char*>(p_ + i_), k);
    i_ += k;
    return s;
  }
  std::size_t left() const { return n_ - i_; }

 private:
  const std::uint8_t* p_;
  std::size_t n_;
  std::size_t i_ = 0;
};

constexpr char kMarks[] = {
#define PURGIFY_PUNCT(c, name) c,
#include "syntax/tree/punct_chars.def"
#undef PURGIFY_PUNCT
};
constexpr const char* kWords[] = {
    "struct", "enum", "union", "purgify", "skip",  "bound",  "drop",  "where", "for",
    "impl",   "fn",   "dyn",   "pub",     "crate", "in",     "const", "mut",   "r#type",
    "Self",   "self", "match", "if",      "as",    "unsafe", "_",     "doc",   "T",
};
constexpr const char* kLiterals[] = {
    "\"T: Clone\"",
    "r#\"T: Copy\"#",
    "\"\"",
    "\"x\"suffix",
    "b\"x\"",
    "1",
    "'a'",
    "1.5",
    "\"",
    "r#\"",
    "r",
    "\"\\u{110000}\"",
    "\"\\",
    "c\"x\"",
    "0x",
    "\"T: (\"",
    "\"'a: 'b\"",
    "-1",
    "\"\\x80\"",
    "br\"x\"",
};

struct Buffer {
  std::vector<PurgifyToken> toks;
  std::string text;
  std::uint32_t nspans = 1;
};

PurgifyToken leaf(std::uint8_t kind, std::string& pool, std::string_view text) {
  PurgifyToken t{};
  t.kind = kind;
  t.off = static_cast<std::uint32_t>(pool.size());
  t.len = static_cast<std::uint32_t>(text.size());
  pool += text;
  return t;
}

// A well-formed buffer described by the bytes: a stream of small operations.
Buffer build(Reader& r) {
  Buffer b;
  b.nspans = 1 + r.byte() % 64;
  std::vector<std::size_t> open;
  while (!r.done() && b.toks.size() < 4096) {
    std::uint8_t op = r.byte();
    PurgifyToken t{};
    switch (op % 8) {
      case 0:
        t.kind = PURGIFY_KIND_GROUP;
        t.flag = r.byte() % (PURGIFY_DELIM_NONE + 1);
        t.open = r.byte() % b.nspans;
        t.close = r.byte() % b.nspans;
        open.push_back(b.toks.size());
        break;
      case 1:
        if (!open.empty()) {
          PurgifyToken& g = b.toks[open.back()];
          g.size = static_cast<std::uint32_t>(b.toks.size() - open.back() - 1);
          open.pop_back();
        }
        continue;
      case 2:
      case 3: {
        std::string_view text = r.bytes(1 + r.byte() % 16);
        if (text.empty()) continue;
        t = leaf(op % 8 == 2 ? PURGIFY_KIND_IDENT : PURGIFY_KIND_LITERAL, b.text, text);
        break;
      }
      case 4:
        t.kind = PURGIFY_KIND_PUNCT;
        t.ch = kMarks[r.byte() % sizeof kMarks];
        t.flag = ((op >> 3) & 1) != 0 ? PURGIFY_SPACING_JOINT : PURGIFY_SPACING_ALONE;
        break;
      case 5:
        t = leaf(PURGIFY_KIND_IDENT, b.text, kWords[r.byte() % (sizeof kWords / sizeof kWords[0])]);
        break;
      case 6:
        t = leaf(PURGIFY_KIND_LITERAL, b.text,
                 kLiterals[r.byte() % (sizeof kLiterals / sizeof kLiterals[0])]);
        break;
      default:
        // A few common marks, joint where they pair up.
        t.kind = PURGIFY_KIND_PUNCT;
        t.ch = "#:,<>=&"[(op >> 3) % 7];
        t.flag = t.ch == ':' && (op >> 6) != 0 ? PURGIFY_SPACING_JOINT : PURGIFY_SPACING_ALONE;
        break;
    }
    t.span = (op >> 5) == 7 ? std::uint32_t{PURGIFY_SPAN_CALL_SITE} : r.byte() % b.nspans;
    b.toks.push_back(t);
  }
  while (!open.empty()) {
    PurgifyToken& g = b.toks[open.back()];
    g.size = static_cast<std::uint32_t>(b.toks.size() - open.back() - 1);
    open.pop_back();
  }
  return b;
}

// The bytes as the buffer itself: the validator's side.
Buffer raw(Reader& r) {
  Buffer b;
  b.nspans = r.byte();
  std::size_t ntoks = r.byte() % 32;
  for (std::size_t i = 0; i < ntoks && r.left() >= sizeof(PurgifyToken); ++i) {
    PurgifyToken t;
    std::memcpy(&t, r.bytes(sizeof t).data(), sizeof t);
    b.toks.push_back(t);
  }
  b.text = std::string(r.bytes(r.left()));
  return b;
}

struct Answer {
  int status;
  syntax::TokenStream tokens;
  std::string text;
};

Answer call(std::uint32_t derive, const Buffer& b) {
  PurgifyOutput out;
  purgify_derive_expand(derive, b.toks.data(), b.toks.size(), b.text.data(), b.text.size(),
                        b.nspans, &out);
  Answer a{out.status, {}, {}};
  fuzz::check(out.text != nullptr || out.text_len == 0, "null text with a length");
  if (out.status == PURGIFY_STATUS_TOKENS) {
    fuzz::check(out.toks != nullptr || out.ntoks == 0, "null tokens with a count");
    a.tokens.toks.resize(out.ntoks);
    if (out.ntoks != 0) std::memcpy(a.tokens.toks.data(), out.toks, out.ntoks * sizeof *out.toks);
    a.tokens.text.assign(out.text == nullptr ? "" : out.text, out.text_len);
  } else {
    a.text.assign(out.text == nullptr ? "" : out.text, out.text_len);
  }
  purgify_derive_free(&out);
  fuzz::check(out.owner == nullptr && out.ntoks == 0 && out.text_len == 0, "free left a payload");
  return a;
}

bool is_utf8(std::string_view s) { return chars::invalid_utf8_at(s) == std::string_view::npos; }

// True when every identifier text is one that `Ident::new` takes and every
// literal text is UTF-8: texts the compiler could have handed over.
bool compiler_texts(const Buffer& b) {
  for (const PurgifyToken& t : b.toks) {
    if (t.kind != PURGIFY_KIND_IDENT && t.kind != PURGIFY_KIND_LITERAL) continue;
    if (t.off > b.text.size() || t.len > b.text.size() - t.off) return false;
    std::string_view s(b.text.data() + t.off, t.len);
    if (t.kind == PURGIFY_KIND_IDENT && !entry::ident_form(s).valid) return false;
    if (t.kind == PURGIFY_KIND_LITERAL && !is_utf8(s)) return false;
  }
  return true;
}

// What the caller takes on trust: texts are UTF-8, each identifier is marked
// as its form asks (raw without `r#`, non-ASCII ones the input did not hold
// and a macro's `$crate` unverified), marks and groups carry no identifier
// bits.
void check_answer_facts(const Answer& a, const Buffer& b) {
  for (const syntax::Token& t : a.tokens.toks) {
    if (t.kind == syntax::TokenKind::Literal) {
      fuzz::check(is_utf8(a.tokens.text_of(t)), "literal text not UTF-8");
    }
    if (t.kind != syntax::TokenKind::Ident) continue;
    fuzz::check(t.flag <= (PURGIFY_IDENT_RAW | PURGIFY_IDENT_UNVERIFIED),
                "unknown identifier bits");
    bool raw = (t.flag & PURGIFY_IDENT_RAW) != 0;
    std::string text = (raw ? "r#" : "") + std::string(a.tokens.text_of(t));
    if (text == "$crate") {
      fuzz::check(t.flag == PURGIFY_IDENT_UNVERIFIED, "`$crate` not marked unverified");
      continue;
    }
    entry::IdentForm form = entry::ident_form(text);
    fuzz::check(form.valid && form.raw == raw, "identifier handed out unfit", text);
    bool known = false;
    for (const PurgifyToken& in : b.toks) {
      known = known || (in.kind == PURGIFY_KIND_IDENT &&
                        std::string_view(b.text.data() + in.off, in.len) == text);
    }
    bool unverified = (t.flag & PURGIFY_IDENT_UNVERIFIED) != 0;
    fuzz::check(unverified == (form.unicode && !known), "identifier wrongly (un)verified", text);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Reader r(data, size);
  std::uint8_t flags = r.byte();
  std::uint32_t derive = (flags & 1) != 0 ? PURGIFY_DERIVE_PURGIFY_ON_DROP : PURGIFY_DERIVE_PURGIFY;
  bool well_formed = (flags & 6) != 0;  // raw bytes one time in four
  Buffer b = well_formed ? build(r) : raw(r);

  Answer a = call(derive, b);
  Answer again = call(derive, b);
  fuzz::check(
      a.status == again.status && a.text == again.text && fuzz::same_tokens(a.tokens, again.tokens),
      "same buffer, different answer");
  switch (a.status) {
    case PURGIFY_STATUS_TOKENS:
      fuzz::check_well_formed(a.tokens);
      check_answer_facts(a, b);
      for (const syntax::Token& t : a.tokens.toks) {
        auto known = [&](syntax::SpanId s) { return syntax::to_u32(s) < b.nspans; };
        fuzz::check(known(t.span) && known(t.open) && known(t.close),
                    "output span id outside the caller's table");
        fuzz::check(t.reserved == 0, "reserved byte set in the output");
      }
      break;
    case PURGIFY_STATUS_STOP:
      fuzz::check(!a.text.empty(), "a stop without a message");
      fuzz::check(fuzz::known_stop(a.text) != nullptr, "unknown stop message", a.text);
      break;
    case PURGIFY_STATUS_INTERNAL_ERROR:
      fuzz::check(a.text.rfind(PURGIFY_INTERNAL_ERROR_PREFIX, 0) == 0,
                  "internal error without its prefix", a.text);
      if (well_formed) {
        fuzz::check(!compiler_texts(b), "a well-formed buffer refused", a.text);
        fuzz::check(a.text.rfind(PURGIFY_INTERNAL_ERROR_PREFIX "malformed answer: ", 0) == 0,
                    "a well-formed buffer refused before the answer check", a.text);
      }
      break;
    default: fuzz::fail("unknown status");
  }
  return 0;
}
