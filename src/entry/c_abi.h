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

/* The codes below are the whole vocabulary of this ABI: src/ffi.rs mirrors
 * each by name (a test compares the two files), and the entry layer asserts
 * them against the core's own enums. */

/* kind: what a token is. */
enum {
  PURGIFY_KIND_IDENT = 0,
  PURGIFY_KIND_PUNCT = 1,
  PURGIFY_KIND_LITERAL = 2,
  PURGIFY_KIND_GROUP = 3,
};

/* flag of a punctuation mark: its spacing. */
enum {
  PURGIFY_SPACING_ALONE = 0,
  PURGIFY_SPACING_JOINT = 1,
};

/* flag of a group: its delimiter. */
enum {
  PURGIFY_DELIM_PARENTHESIS = 0,
  PURGIFY_DELIM_BRACE = 1,
  PURGIFY_DELIM_BRACKET = 2,
  PURGIFY_DELIM_NONE = 3,
};

/* flag of an answer identifier: these bits (none for a plain one). */
enum {
  /* A raw identifier: make it with Ident::new_raw; the text is without `r#`. */
  PURGIFY_IDENT_RAW = 1,
  /* Not ASCII and not an identifier of the input, or a macro's `$crate`:
   * the compiler may refuse it. */
  PURGIFY_IDENT_UNVERIFIED = 2,
};

/* The span id of the call site: index 0 of the caller's span table. */
enum {
  PURGIFY_SPAN_CALL_SITE = 0,
};

/* kind: a PURGIFY_KIND_*.
 * flag: a PURGIFY_SPACING_* for punctuation, a PURGIFY_DELIM_* for a group;
 *       in the answer, an identifier's PURGIFY_IDENT_* bits; otherwise 0.
 * ch:   the punctuation character (one of syntax/tree/punct_chars.def);
 *       otherwise 0.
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

/* The `derive` argument of purgify_derive_expand. */
enum {
  PURGIFY_DERIVE_PURGIFY = 0,
  PURGIFY_DERIVE_PURGIFY_ON_DROP = 1,
};

/* PurgifyOutput's status. */
enum {
  /* toks/ntoks and text/text_len hold the generated tokens. */
  PURGIFY_STATUS_TOKENS = 0,
  /* The expansion stopped; text/text_len hold its message. */
  PURGIFY_STATUS_STOP = 1,
  /* Malformed input or a failure of the core itself; text holds why. */
  PURGIFY_STATUS_INTERNAL_ERROR = 2,
};

/* How every PURGIFY_STATUS_INTERNAL_ERROR message starts; the shim starts its
 * own internal errors the same way. */
#define PURGIFY_INTERNAL_ERROR_PREFIX "internal error in purgify_derive: "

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
