// What the audit gathers from the files before it judges: the types it
// audits, the impls of the traits its rules ask about, and whether a
// target installs the zeroing allocator.
#pragma once

#include <string>
#include <vector>

#include "audit.hpp"

namespace purgify::cli {

// A derive named in an attribute of the type, by the last segment of its
// path (`serde::Serialize` is `Serialize`); a rename of ours by our name.
struct DeriveName {
  std::string name;
  Place at;
  bool in_cfg_attr = false;
};

// A field or variant that one rule names: `field `key``, `variant `A``.
struct MarkedPart {
  std::string what;
  std::string detail;  // growable: the type found, `Vec`
  Place at;
};

struct TypeFacts {
  std::string name;
  std::string path;  // `crate::a::Name`
  Place at;          // the name
  std::size_t target = 0;
  std::string macro;  // the macro_rules! that defines it, if one does
  std::vector<DeriveName> derives;
  bool drop_option = false;  // `#[purgify(drop)]`
  bool parsed = false;       // the fields could be read
  std::vector<MarkedPart> skipped;
  std::vector<MarkedPart> growable;
  std::vector<std::string> allowed;  // rule names of `// purgify-audit: allow(..)`
};

// `impl TRAIT for TYPE`, by the last segments of both paths.
struct ImplFacts {
  std::string trait;
  std::string type_name;
  Place at;  // the trait's name
};

struct Audit::Facts {
  std::vector<AuditTarget> targets;
  std::vector<TypeFacts> types;
  std::vector<ImplFacts> impls;
  bool zeroing_alloc = false;
  std::size_t files = 0;
};

// The rules over everything gathered.
AuditReport judge(Audit::Facts& facts);

}  // namespace purgify::cli
