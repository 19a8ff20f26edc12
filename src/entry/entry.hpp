// The two derive entries: tokens in, generated tokens (or compile-error
// tokens, or a stop) out.
#pragma once

#include <cstdint>
#include <string>

#include "base/stop.hpp"
#include "entry/c_abi.h"
#include "syntax/tree/token.hpp"

namespace purgify::entry {

// The two derives, by their ids in the C ABI.
enum class Derive : std::uint32_t {
  Purgify = PURGIFY_DERIVE_PURGIFY,
  PurgifyOnDrop = PURGIFY_DERIVE_PURGIFY_ON_DROP,
};

struct EntryResult {
  enum class Kind { Tokens, Stop };
  Kind kind = Kind::Tokens;
  syntax::TokenStream tokens;                    // Kind::Tokens
  std::string message;                           // Kind::Stop: what the host is given
  StopKind stop_kind = StopKind::Unknown;        // Kind::Stop: what it is about,
  syntax::SpanId stop_span = syntax::kCallSite;  // and where it stands
};

EntryResult derive_purgify(syntax::TokenStream input);
EntryResult derive_purgify_on_drop(syntax::TokenStream input);
// The one that `derive` names.
EntryResult run_derive(Derive derive, syntax::TokenStream input);

}  // namespace purgify::entry
