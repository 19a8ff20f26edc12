// `cargo purgify audit`: the hazards of a crate's secret types. Every type
// that derives Purgify or PurgifyOnDrop (plainly, inside `#[cfg_attr]`,
// under a name a `use` gave it, or in a `macro_rules!` body) and every type
// with a `Purgified<..>` field is checked against the rules below; the
// impls and the global allocator of all files read count for every type.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "cli.hpp"

namespace purgify::cli {

enum class Rule { Copy, Clone, Debug, Serialize, Comparison, NoDropWipe, Skipped, Growable };
inline constexpr std::size_t kRuleCount = 8;

enum class Level { Warn, Note };

struct RuleInfo {
  Rule rule;
  const char* name;  // stable: what allow comments, JSON and SARIF name
  Level level;
  const char* why;  // one line
  const char* fix;  // one line
};

const RuleInfo& rule_info(Rule rule);
const RuleInfo* rule_named(std::string_view name);
const char* level_name(Level level);  // "warn", "note"

// A place in a source file: one token, on one line.
struct Place {
  std::string file;
  std::uint32_t line = 0;    // 1-based
  std::uint32_t column = 0;  // 1-based, in characters
  std::uint32_t end_line = 0;
  std::uint32_t end_column = 0;  // one past the token
  std::uint32_t byte_start = 0;
  std::uint32_t byte_end = 0;
  std::string line_text;  // the whole line the place starts on, without its line break
};

// The target a file was read for, as cargo names it in its messages.
struct AuditTarget {
  std::string package_id;
  std::string manifest_path;
  std::string name;
  std::string kind;  // "lib", "bin", "example", "test", "bench"
  std::string src_path;
  std::string edition;
};

struct Finding {
  Rule rule;
  std::string message;    // what was found, in plain words
  std::string type_path;  // `crate::a::Name`
  Place at;
  std::size_t target = 0;  // in AuditReport::targets
};

struct AuditReport {
  std::vector<Finding> findings;           // in the order the types were read
  std::vector<Finding> silenced_findings;  // those an allow comment silenced
  std::size_t silenced = 0;
  std::size_t silenced_by_rule[kRuleCount] = {};
  std::size_t types = 0;  // types audited
  std::size_t files = 0;
  std::vector<AuditTarget> targets;
};

// Gathers what the rules need from each file read, then judges once every
// file is in: a `Drop` impl or the allocator may sit in any of them.
class Audit {
 public:
  Audit();
  ~Audit();
  Audit(const Audit&) = delete;
  Audit& operator=(const Audit&) = delete;

  // The target the files read from now on belong to.
  void begin_target(AuditTarget target);
  // Reads one file: its types, impls and allocator. Lex errors end up in
  // the report's `failed` and `notes` as file mode prints them.
  FileReport file(SourceFile file, const Painter& painter);
  AuditReport finish();

  struct Facts;  // audit_facts.hpp

 private:
  Facts* facts_;
};

// The report as a terminal shows it: each finding as the compiler shows a
// warning (position, source line, caret, why and fix), then a summary line.
std::string audit_text(const AuditReport& report, const Painter& painter);
// One finding as `audit_text` shows it, without colour (cargo's `rendered`).
std::string rendered_finding(const Finding& f, const Painter& painter);
// `--format json`: one object, versioned (README: "The audit's JSON").
std::string audit_json(const AuditReport& report);
// `--format sarif`: a SARIF 2.1.0 log with one run.
std::string audit_sarif(const AuditReport& report);
// `--message-format json`: a `compiler-message` line per finding as cargo
// prints rustc's diagnostics, then `build-finished`.
std::string audit_cargo_messages(const AuditReport& report, bool success);

std::size_t count_level(const AuditReport& report, Level level);

}  // namespace purgify::cli
