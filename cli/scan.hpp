// Finding what file mode expands: the types that derive one of ours, the
// `mod NAME;` declarations, and `macro_rules!` whose types derive ours.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "cli.hpp"
#include "syntax/tree/token.hpp"
#include "tools/source_map.hpp"

namespace purgify::cli {

// A struct, enum or union that derives one of ours.
struct DerivingType {
  syntax::TokenIndex begin;  // first token of the item (its first attribute)
  syntax::TokenIndex end;    // one past its last token
  syntax::TokenIndex name;   // the type's name
  std::vector<Derive> derives;
  std::vector<syntax::SpanId> derive_spans;
  std::string module;  // the path of the module (or function) it is in
};

struct FileScan {
  std::vector<DerivingType> types;
  std::vector<OutlineModule> modules;
  std::vector<syntax::TokenIndex> macros;  // names of macro_rules! whose types derive ours
};

// Walks a file's token trees at any depth, keeping track of the modules and
// functions that items sit in.
FileScan scan_file(const syntax::TokenStream& s, const SourceFile& file,
                   const syntax::SourceMap& map);

// `file:line:column` of a span.
std::string position(std::string_view file, const syntax::SourceMap& map, syntax::SpanId span);

}  // namespace purgify::cli
