// purgify-expand: runs the core on Rust source outside the compiler.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "entry/entry.hpp"
#include "paint.hpp"
#include "syntax/tree/token.hpp"

namespace purgify::cli {

using entry::Derive;

// `--records --check`: one line per record, `ok` or `error: MSG @L:C`.
std::string check_records(std::string_view text);
// `--records --derive D [--spans]`: one line per record, `tokens: ...` or
// `stop: ...`.
std::string expand_records(std::string_view text, Derive derive, bool spans);

// Splits at lines that are exactly `//---`.
std::vector<std::string_view> split_records(std::string_view text);

// One Rust source file of the input.
struct SourceFile {
  std::string name;  // as headers and messages show it
  std::string text;
  std::string module;  // `crate::a::b` within a crate; empty for a file alone
};

// `mod NAME;` found in a file: its contents live in another file.
struct OutlineModule {
  std::string name;
  std::string module;                    // its full path: `crate::a::NAME`
  std::vector<std::string> inline_dirs;  // the inline modules it is declared in
  bool has_path = false;                 // `#[path = "..."]`
  std::string path;
  std::string location;  // `file:line:column` of its name
};

// What file mode makes of one file.
struct FileReport {
  std::string out;    // generated items and expansion errors, for stdout
  std::string notes;  // what the reader should know, for stderr
  bool failed = false;
  std::vector<OutlineModule> modules;
};

// File mode: the generated items for every type in the file that derives
// one of ours, as readable Rust, each after a header naming the derive, the
// type's path and its position; compiler-style errors when an expansion
// fails. Notes a file without such types and `macro_rules!` whose types
// derive ours.
FileReport expand_file(const SourceFile& file, const Painter& painter);

// Readable Rust from a token stream (indentation, line breaks, spacing).
std::string pretty(const syntax::TokenStream& s, const Painter& painter);

// File mode over the command line's inputs: files, `-` for stdin, crates
// (directories with Cargo.toml, read from src/lib.rs and src/main.rs through
// their `mod` declarations) and other directories (every `.rs` file below).
// Returns the exit status: 0, or 1 when an input could not be read or an
// expansion failed.
int expand_paths(const std::vector<std::string>& paths, const Painter& painter);

// Reads a whole file, or stdin for "-"; false with errno set on failure.
bool read_input(const std::string& path, std::string& out);

}  // namespace purgify::cli
