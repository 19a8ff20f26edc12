// Lexes arbitrary bytes. A failure must carry a message; a success must give
// well-formed tokens whose spans lie in the source and whose rendering lexes
// back into the same tokens.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz_support.hpp"
#include "syntax/lex/lexer.hpp"
#include "syntax/tree/token.hpp"
#include "tools/render.hpp"
#include "tools/source_map.hpp"

using namespace purgify;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view src(reinterpret_cast<const char*>(data), size);
  syntax::SourceMap map(src);
  syntax::TokenStream ts;
  syntax::Error err;
  bool ok = syntax::lex(src, map, ts, err);

  // The same text lexes the same way again, detached or not.
  syntax::TokenStream detached;
  syntax::Error err2;
  bool ok2 = syntax::lex_detached(src, detached, err2);
  // Detached lexing takes no source map, so the two must agree on success, message and tokens,
  // while spans are left out of the comparison.
  fuzz::check(ok == ok2, "lex and lex_detached disagree");
  if (!ok) {
    fuzz::check(!err.message.empty(), "lex error without a message");
    fuzz::check(err.message == err2.message, "lex error messages differ");
    fuzz::check(err.start == syntax::kCallSite || map.knows(err.start), "lex error span unknown");
    // An error at the call site has no range to test. For a known span, the line and column
    // lookups are made only to see that they survive it.
    if (map.knows(err.start)) {
      fuzz::check(map.begin(err.start) <= map.end(err.start) && map.end(err.start) <= size,
                  "lex error span outside the source");
      (void)map.start_of(err.start);
      (void)map.end_of(err.start);
    }
    return 0;
  }
  fuzz::check(fuzz::same_shape(ts, detached, true), "lex and lex_detached give different tokens");

  fuzz::check_well_formed(ts);
  fuzz::check_spans_known(ts, map);
  // Goes through the map's ids rather than the tokens, so spans that ended up on no token are
  // tested too. Ends are exclusive and may equal `size`.
  for (std::uint32_t id = 1; id < map.count(); ++id) {
    const syntax::SpanId s{id};
    fuzz::check(map.begin(s) <= map.end(s) && map.end(s) <= size, "span outside the source");
    syntax::LineColumn a = map.start_of(s);
    syntax::LineColumn b = map.end_of(s);
    // Columns are not compared with each other: a token running from 1:9 to 2:1 is valid.
    fuzz::check(a.line >= 1 && a.column >= 1 && b.line >= a.line, "bad line/column");
  }
  for (const syntax::Token& t : ts.toks) {
    if (t.kind == syntax::TokenKind::Group) {
      // The call site gets no exemption here, unlike in check_spans_known, since these tokens were
      // all read from the source.
      fuzz::check(map.knows(t.open) && map.knows(t.close) && map.knows(t.span),
                  "group without spans");
      // For `(a)` at offset 0, open is 0..1 and close is 2..3, so the group's span must be 0..3.
      fuzz::check(map.begin(t.span) == map.begin(t.open) && map.end(t.span) == map.end(t.close),
                  "group span does not run from open to close");
    } else {
      fuzz::check(map.knows(t.span), "token without a span");
    }
  }
  (void)syntax::render(ts, &map);
  fuzz::check_rendering_relexes(ts, "rendering does not lex back", true);
  return 0;
}
