// An error returned as a value: the one type in which lexing, parsing, a
// bound string and the checks of the C ABI report what went wrong. A
// function that can fail so returns false and fills an Error it is given;
// the caller decides what the error becomes (compile-error tokens, a stop,
// an internal error). The stop itself (base/stop.hpp) is the one failure
// that is thrown.
#pragma once

#include <string>

#include "syntax/tree/ids.hpp"

namespace purgify::syntax {

struct Error {
  std::string message;       // e.g. "expected `,`"
  SpanId start = kCallSite;  // where it points: from the span of `start`
  SpanId end = kCallSite;    // to that of `end` (the same for one token)
};

}  // namespace purgify::syntax
