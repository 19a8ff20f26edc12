/* The C ABI between the Rust proc-macro shim and the core.
 *
 * Tokens cross as a pre-order array in the layout of
 * purgify::syntax::Token (see syntax/tree/token.hpp) plus one text pool. Span ids
 * index the caller's span table; 0 is the call site. Nothing here throws and
 * nothing is kept between calls.
 *
 * Both directions are checked on this side. An answer with status
 * PURGIFY_STATUS_TOKENS is well formed: kinds, spacings, delimiters and
 * punctuation characters are known ones, groups lie within their parents,
 * span ids are below `nspans`, every identifier and literal text is
 * non-empty UTF-8 within the pool, and every identifier is one that the
 * compiler's `Ident::new` (or `Ident::new_raw` when PURGIFY_IDENT_RAW is
 * set) accepts, except those marked PURGIFY_IDENT_UNVERIFIED, which only the
 * compiler can judge. Literal texts are left to the compiler. */
#ifndef PURGIFY_ENTRY_C_ABI_H
#define PURGIFY_ENTRY_C_ABI_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(__GNUC__) || defined(__clang__)
#define PURGIFY_EXPORT __attribute__((visibility("default")))
#else
#define PURGIFY_EXPORT
#endif

/* kind: 0 identifier, 1 punctuation, 2 literal, 3 group.
 * flag: punctuation spacing (0 alone, 1 joint) or group delimiter
 *       (0 parenthesis, 1 brace, 2 bracket, 3 none); in the answer, an
 *       identifier's PURGIFY_IDENT_* bits; otherwise 0.
 * ch:   the punctuation character; otherwise 0.
 * span: the token's span (a group's whole span); open/close: a group's
 *       delimiter spans; size: how many entries a group's contents take;
 * off/len: an identifier's or literal's text in the pool; a raw identifier's
 *       text holds its `r#` in the input, and not in the answer. */
typedef struct PurgifyToken {
  uint8_t kind;
  uint8_t flag;
  char ch;
  uint8_t reserved;
  uint32_t span;
  uint32_t open;
  uint32_t close;
  uint32_t size;
  uint32_t off;
  uint32_t len;
} PurgifyToken;

/* Bits of an answer identifier's flag. */
enum {
  /* A raw identifier: make it with Ident::new_raw; the text is without `r#`. */
  PURGIFY_IDENT_RAW = 1,
  /* Not ASCII and not an identifier of the input: the compiler may refuse it. */
  PURGIFY_IDENT_UNVERIFIED = 2,
};

enum {
  PURGIFY_DERIVE_PURGIFY = 0,
  PURGIFY_DERIVE_PURGIFY_ON_DROP = 1,
};

enum {
  /* toks/ntoks and text/text_len hold the generated tokens. */
  PURGIFY_STATUS_TOKENS = 0,
  /* The expansion stopped; text/text_len hold its message. */
  PURGIFY_STATUS_STOP = 1,
  /* Malformed input or a failure of the core itself; text holds why. */
  PURGIFY_STATUS_INTERNAL_ERROR = 2,
};

typedef struct PurgifyOutput {
  int32_t status;
  const PurgifyToken* toks;
  size_t ntoks;
  const char* text;
  size_t text_len;
  void* owner; /* released by purgify_derive_free */
} PurgifyOutput;

/* Runs one derive over the input tokens. `nspans` is the size of the
 * caller's span table: every span id of the input must be below it. Texts
 * are not judged on the way in: one that the compiler would not take gets
 * the answer refused if the expansion copies it. Always fills `out`, which
 * must then be passed to purgify_derive_free. */
PURGIFY_EXPORT void purgify_derive_expand(uint32_t derive, const PurgifyToken* toks, size_t ntoks,
                                          const char* text, size_t text_len, uint32_t nspans,
                                          PurgifyOutput* out);

/* Releases what purgify_derive_expand put into `out`; `out` is then empty. */
PURGIFY_EXPORT void purgify_derive_free(PurgifyOutput* out);

#ifdef __cplusplus
}
#endif

#endif
