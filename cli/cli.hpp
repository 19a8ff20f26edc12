// purgify-expand: runs the core on Rust source outside the compiler.
#pragma once

#include <cstdint>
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

// A module or function of a file that items sit in. Each names only itself
// and its parent, so that deep nesting costs no more than its text.
struct Scope {
  std::uint32_t parent;  // kFileScope at the file's level
  std::string name;
  bool is_module;
};
inline constexpr std::uint32_t kFileScope = UINT32_MAX;

// The names of `scope` and the scopes around it, outermost first.
std::vector<std::string> scope_names(const std::vector<Scope>& scopes, std::uint32_t scope);

// Parts joined with `::`, empty ones left out.
std::string join_path(const std::vector<std::string>& parts);

// `mod NAME;` found in a file: its contents live in another file.
struct OutlineModule {
  std::string name;
  std::uint32_t scope = kFileScope;  // the inline module it is declared in
  bool has_path = false;             // `#[path = "..."]`
  std::string path;
  std::string location;  // `file:line:column` of its name
};

// Where file mode writes generated items and expansion errors as it makes
// them (standard output), so that no more than one type's are held.
class Output {
 public:
  virtual ~Output() = default;
  virtual void write(std::string_view text) = 0;
  // The end of a file: what was written goes out now.
  virtual void flush() {}
};

// What file mode makes of one file, besides what it wrote to its Output.
struct FileReport {
  std::string notes;  // what the reader should know, for stderr
  bool failed = false;
  std::vector<OutlineModule> modules;
  std::vector<Scope> scopes;  // those that `modules` refer to
};

// File mode: the generated items for every type in the file that derives
// one of ours, as readable Rust, each after a header naming the derive, the
// type's path and its position; compiler-style errors when an expansion
// fails. Notes a file without such types, `macro_rules!` whose types
// derive ours, and derives of ours that it does not expand (inside
// `#[cfg_attr]`, or renamed by a `use`).
FileReport expand_file(SourceFile file, const Painter& painter, Output& output);

// Readable Rust from a token stream (indentation, line breaks, spacing),
// written to `output` in pieces of bounded size.
void pretty(const syntax::TokenStream& s, const Painter& painter, Output& output);

// File mode over the command line's inputs: files, `-` for stdin, packages
// (directories with Cargo.toml, read from every target's root through their
// `mod` declarations) and other directories (every `.rs` file below),
// no file larger than `max_file_size` read. Returns the exit status: 0, or 1
// when an input, a module file or a directory could not be read or an
// expansion failed.
int expand_paths(const std::vector<std::string>& paths, const Painter& painter,
                 std::uint64_t max_file_size);

}  // namespace purgify::cli
