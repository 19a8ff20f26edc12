// The kinds of literal token, shared by the literal scanner and its readers.
#pragma once

namespace purgify::syntax {

enum class LiteralKind { Str, ByteStr, CStr, Byte, Char, Int, Float, Invalid };

}  // namespace purgify::syntax
