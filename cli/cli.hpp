// purgify-expand: runs the core on Rust source outside the compiler.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "syntax/token.hpp"

namespace purgify::cli {

enum class Derive { Purgify, PurgifyOnDrop };

// `--records --check`: one line per record, `ok` or `error: MSG @L:C`.
std::string check_records(std::string_view text);
// `--records --derive D [--spans]`: one line per record, `tokens: ...` or
// `stop: ...`.
std::string expand_records(std::string_view text, Derive derive, bool spans);
// File mode: the generated items for every type in the file that derives
// one of ours, as readable Rust. Sets `failed` when any expansion failed.
std::string expand_file(std::string_view text, std::string_view file_name, bool& failed);

// Splits at lines that are exactly `//---`.
std::vector<std::string_view> split_records(std::string_view text);

// Readable Rust from a token stream (indentation, line breaks, spacing).
std::string pretty(const syntax::TokenStream& s);

}  // namespace purgify::cli
