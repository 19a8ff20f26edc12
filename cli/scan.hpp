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
  std::uint32_t scope;  // the module (or function) it is in
};

// A derive of ours that the scan sees but does not expand.
struct HiddenDerive {
  enum class Why {
    CfgAttr,  // inside `#[cfg_attr(...)]`, whose condition the tool does not know
    Renamed,  // a name that a `use ... as` gave one of ours
  };
  Why why;
  syntax::TokenIndex type_name;
  syntax::TokenIndex derive_name;  // as the derive list names it
  std::uint32_t scope;
};

// `Purgify as NAME` in the file.
struct Rename {
  syntax::TokenIndex original;
  syntax::TokenIndex alias;
};

// Any struct, enum or union, whatever it derives (for the audit).
struct TypeItem {
  syntax::TokenIndex begin;  // its first attribute, or its keyword
  syntax::TokenIndex end;
  syntax::TokenIndex name;
  std::uint32_t scope;
};

struct FileScan {
  std::vector<DerivingType> types;
  std::vector<TypeItem> items;
  std::vector<HiddenDerive> hidden;
  std::vector<Rename> renames;
  std::vector<OutlineModule> modules;
  std::vector<Scope> scopes;
  std::vector<syntax::TokenIndex> macros;  // names of macro_rules! whose types derive ours
};

// Walks a file's token trees at any depth (with a stack of its own, not the
// thread's), keeping track of the modules and functions that items sit in.
FileScan scan_file(const syntax::TokenStream& s, const SourceFile& file,
                   const syntax::SourceMap& map);

// `file:line:column` of a span.
std::string position(std::string_view file, const syntax::SourceMap& map, syntax::SpanId span);

}  // namespace purgify::cli
