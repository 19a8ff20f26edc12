// The audit's machine-readable reports: its own JSON, SARIF 2.1.0, and
// cargo's stream of compiler messages.
#include <filesystem>
#include <string>
#include <system_error>

#include "audit.hpp"
#include "json_writer.hpp"
#include "version.hpp"

namespace purgify::cli {

namespace {

// The version of the `--format json` schema: raised when a field changes
// meaning or goes away (new fields keep it).
constexpr std::uint64_t kJsonSchemaVersion = 1;

// Returns nullptr when the index is outside the list: Finding::target defaults to 0, which names
// nothing if the report has no targets. The pointer borrows from the report, and callers must
// handle null.
const AuditTarget* target_of(const AuditReport& report, const Finding& f) {
  return f.target < report.targets.size() ? &report.targets[f.target] : nullptr;
}

// Writes into the object the caller has open, so the position becomes plain fields of the finding
// and not an object of its own.
void place_fields(JsonWriter& w, const Place& at) {
  w.field("file", at.file)
      .field("line", std::uint64_t{at.line})
      .field("column", std::uint64_t{at.column})
      .field("end_line", std::uint64_t{at.end_line})
      .field("end_column", std::uint64_t{at.end_column});
}

void finding_object(JsonWriter& w, const AuditReport& report, const Finding& f) {
  const RuleInfo& rule = rule_info(f.rule);
  w.begin_object()
      .field("rule", rule.name)
      .field("level", level_name(rule.level))
      .field("message", f.message)
      .field("why", rule.why)
      .field("fix", rule.fix)
      .field("type", f.type_path);
  place_fields(w, f.at);
  // The key is written in both cases, with null for a finding that has no target, so a reader can
  // count on its presence.
  w.key("target");
  if (const AuditTarget* t = target_of(report, f)) {
    w.begin_object().field("name", t->name).field("kind", t->kind).end_object();
  } else {
    w.null();
  }
  w.end_object();
}

// A path as a URI reference: unreserved characters and `/` as they are,
// every other byte percent-encoded (so a path that is not UTF-8 survives).
std::string uri_of(const std::string& path) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out = !path.empty() && path[0] == '/' ? "file://" : "";
  for (char ch : path) {
    // The shift and the table index below need an unsigned value: where char is signed, a byte
    // such as 0xC3 would be negative and index before the table.
    auto c = static_cast<unsigned char>(ch);
    // Spelled out as ASCII ranges, so the result does not depend on the locale. `%` is not among
    // them, so a literal one becomes `%25`.
    bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                 c == '-' || c == '.' || c == '_' || c == '~' || c == '/';
    if (plain) {
      out += ch;
    } else {
      out += '%';
      // The high half comes first: a space is 0x20, so 2 and then 0 give `%20`.
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    }
  }
  return out;
}

// SARIF spells the level "warning", where level_name gives the "warn" of the tool's own JSON.
const char* sarif_level(Level level) { return level == Level::Warn ? "warning" : "note"; }

// The ruleIndex written here is the enum's value, so it is right only while audit_sarif lists the
// rules in enum order: Skipped is 6 and must be the seventh rule.
void sarif_result(JsonWriter& w, const Finding& f, bool silenced) {
  const RuleInfo& rule = rule_info(f.rule);
  w.begin_object()
      .field("ruleId", rule.name)
      .field("ruleIndex", std::uint64_t{static_cast<std::uint64_t>(f.rule)})
      .field("level", sarif_level(rule.level));
  w.key("message").begin_object().field("text", f.message).end_object();
  w.key("locations").begin_array().begin_object();
  w.key("physicalLocation").begin_object();
  w.key("artifactLocation").begin_object().field("uri", uri_of(f.at.file));
  // Added while artifactLocation is still open, and for just those paths that uri_of left
  // relative. SRCROOT is the key that audit_sarif defines under originalUriBaseIds.
  if (f.at.file.empty() || f.at.file[0] != '/') w.field("uriBaseId", "SRCROOT");
  w.end_object();
  w.key("region")
      .begin_object()
      .field("startLine", std::uint64_t{f.at.line})
      .field("startColumn", std::uint64_t{f.at.column})
      .field("endLine", std::uint64_t{f.at.end_line})
      .field("endColumn", std::uint64_t{f.at.end_column});
  w.key("snippet").begin_object().field("text", f.at.line_text).end_object();
  w.end_object();  // region
  w.end_object();  // physicalLocation
  w.key("logicalLocations").begin_array().begin_object();
  w.field("fullyQualifiedName", f.type_path).field("kind", "type").end_object().end_array();
  w.end_object().end_array();  // locations
  // A silenced finding stays in the log, marked as suppressed in the source, so a viewer can still
  // show it.
  if (silenced) {
    w.key("suppressions").begin_array().begin_object().field("kind", "inSource");
    // Rebuilt from the rule's name, not copied from the source: one `allow(copy, clone)` comment
    // shows as `allow(copy)` on one result and `allow(clone)` on another.
    w.field("justification", std::string("// purgify-audit: allow(") + rule.name + ")");
    w.end_object().end_array();
  }
  w.end_object();
}

// `t` may be null; the object then keeps its full set of keys, with kind "lib" and empty names.
// Every kind but lib has crate type "bin": a "test" target gives crate_types ["bin"], doc false,
// doctest false and test true. An empty edition becomes 2015, cargo's own default for a manifest
// that names none.
void target_object(JsonWriter& w, const AuditTarget* t) {
  std::string kind = t != nullptr ? t->kind : "lib";
  bool lib = kind == "lib";
  w.key("target").begin_object();
  w.key("kind").begin_array().string(kind).end_array();
  w.key("crate_types").begin_array().string(lib ? "lib" : "bin").end_array();
  w.field("name", t != nullptr ? t->name : "")
      .field("src_path", t != nullptr ? t->src_path : "")
      .field("edition", t != nullptr && !t->edition.empty() ? t->edition : "2015")
      .field("doc", lib || kind == "bin")
      .field("doctest", lib)
      .field("test", kind != "example");
  w.end_object();
}

// A file as the stream names it: absolute, since editors join the name to
// the workspace's root while the report shows it from the current directory.
std::string absolute_name(const std::string& file) {
  // With an error code the call reports failure instead of throwing, and the name is then used as
  // it came. Normalizing works on the text alone: `/w/./src/../a.rs` becomes `/w/a.rs` without a
  // look at the disk.
  std::error_code ec;
  std::filesystem::path p = std::filesystem::absolute(file, ec);
  return ec ? file : p.lexically_normal().string();
}

void rustc_span(JsonWriter& w, const Place& at) {
  w.begin_object()
      .field("byte_end", std::uint64_t{at.byte_end})
      .field("byte_start", std::uint64_t{at.byte_start})
      .field("column_end", std::uint64_t{at.end_column})
      .field("column_start", std::uint64_t{at.column});
  w.key("expansion").null();
  w.field("file_name", absolute_name(at.file)).field("is_primary", true);
  w.key("label").null();
  w.field("line_end", std::uint64_t{at.end_line}).field("line_start", std::uint64_t{at.line});
  w.key("suggested_replacement").null();
  w.key("suggestion_applicability").null();
  // One entry per line of the span; ours are single tokens on one line.
  std::uint32_t end = at.end_line == at.line ? at.end_column : at.column + 1;
  // Highlights are 1-based with an exclusive end: a four-character token at column 10 runs from 10
  // to 14. Had the place ended on a later line, just one character, 10 to 11, would be marked,
  // because line_text holds only the starting line.
  w.key("text").begin_array().begin_object();
  w.field("highlight_end", std::uint64_t{end})
      .field("highlight_start", std::uint64_t{at.column})
      .field("text", at.line_text);
  w.end_object().end_array();
  w.end_object();
}

// A child has no span or code of its own; it hangs on its parent's position. compiler_message uses
// it for the why (note) and the fix (help).
void rustc_child(JsonWriter& w, const char* level, std::string_view message) {
  w.begin_object();
  w.key("children").begin_array().end_array();
  w.key("code").null();
  w.field("level", level).field("message", message);
  w.key("rendered").null();
  w.key("spans").begin_array().end_array();
  w.end_object();
}

void compiler_message(JsonWriter& w, const AuditReport& report, const Finding& f) {
  const RuleInfo& rule = rule_info(f.rule);
  const AuditTarget* t = target_of(report, f);
  w.begin_object()
      .field("reason", "compiler-message")
      .field("package_id", t != nullptr ? t->package_id : "")
      .field("manifest_path", t != nullptr ? t->manifest_path : "");
  target_object(w, t);
  w.key("message").begin_object();
  // Rendered without colour, since the text goes into a JSON string whatever the terminal
  // supports.
  w.field("rendered", rendered_finding(f, Painter(false)));
  w.field("$message_type", "diagnostic");
  w.key("children").begin_array();
  rustc_child(w, "note", rule.why);
  rustc_child(w, "help", rule.fix);
  w.end_array();
  w.key("code")
      .begin_object()
      .field("code", std::string("purgify::") + rule.name)
      .key("explanation")
      .null()
      .end_object();
  w.field("level", rule.level == Level::Warn ? "warning" : "note").field("message", f.message);
  w.key("spans").begin_array();
  rustc_span(w, f.at);
  w.end_array();
  w.end_object();  // message
  w.end_object();
}

}  // namespace

// Silenced findings appear here only as counts, in total and by rule, unlike in the SARIF log,
// which lists them.
std::string audit_json(const AuditReport& report) {
  JsonWriter w;
  w.begin_object()
      .field("version", kJsonSchemaVersion)
      .field("tool", "cargo-purgify")
      .field("tool_version", kVersion);
  w.key("findings").begin_array();
  for (const Finding& f : report.findings) finding_object(w, report, f);
  w.end_array();
  w.key("silenced").begin_object().field("total", std::uint64_t{report.silenced});
  w.key("by_rule").begin_object();
  // Casting the index needs Rule's values to run from 0 without gaps and kRuleCount to match them.
  // Rules with a count of 0 are written too.
  for (std::size_t r = 0; r < kRuleCount; ++r) {
    w.field(rule_info(static_cast<Rule>(r)).name, std::uint64_t{report.silenced_by_rule[r]});
  }
  w.end_object().end_object();
  w.key("summary")
      .begin_object()
      .field("files", std::uint64_t{report.files})
      .field("types", std::uint64_t{report.types})
      .field("warnings", std::uint64_t{count_level(report, Level::Warn)})
      .field("notes", std::uint64_t{count_level(report, Level::Note)})
      .end_object();
  w.end_object();
  return w.take() + "\n";
}

std::string audit_sarif(const AuditReport& report) {
  JsonWriter w;
  w.begin_object()
      .field("$schema", "https://json.schemastore.org/sarif-2.1.0.json")
      .field("version", "2.1.0");
  w.key("runs").begin_array().begin_object();
  w.key("tool").begin_object().key("driver").begin_object();
  w.field("name", "cargo-purgify").field("version", kVersion);
  w.key("rules").begin_array();
  // Enum order is required here: the position in this array is what each result's ruleIndex refers
  // to.
  for (std::size_t r = 0; r < kRuleCount; ++r) {
    const RuleInfo& rule = rule_info(static_cast<Rule>(r));
    w.begin_object().field("id", rule.name).field("name", rule.name);
    w.key("shortDescription").begin_object().field("text", rule.why).end_object();
    w.key("help").begin_object().field("text", rule.fix).end_object();
    w.key("defaultConfiguration").begin_object().field("level", sarif_level(rule.level));
    w.end_object().end_object();
  }
  w.end_array().end_object().end_object();  // rules, driver, tool
  w.key("results").begin_array();
  for (const Finding& f : report.findings) sarif_result(w, f, false);
  for (const Finding& f : report.silenced_findings) sarif_result(w, f, true);
  w.end_array();
  // Tells viewers that columns count characters: one outside the basic plane, such as an emoji, is
  // one column here but two in UTF-16 units.
  w.field("columnKind", "unicodeCodePoints");
  // What relative files are relative to: the directory the audit ran in.
  std::error_code ec;
  std::string here = std::filesystem::current_path(ec).string();
  // On failure the path is empty, so this test also keeps back() below from being called on an
  // empty string. The log then goes out without a base for its relative files.
  if (!ec) {
    w.key("originalUriBaseIds").begin_object().key("SRCROOT").begin_object();
    w.field("uri", uri_of(here.back() == '/' ? here : here + "/")).end_object().end_object();
  }
  w.end_object().end_array().end_object();
  return w.take() + "\n";
}

// Each message is a JSON document of its own, hence a new writer per finding. Silenced findings
// are left out of the stream.
std::string audit_cargo_messages(const AuditReport& report, bool success) {
  std::string out;
  for (const Finding& f : report.findings) {
    JsonWriter w;
    compiler_message(w, report, f);
    out += w.take() + "\n";
  }
  // Written even when there are no findings, so a reader of the stream can tell that the run is
  // over.
  JsonWriter end;
  end.begin_object().field("reason", "build-finished").field("success", success).end_object();
  return out + end.take() + "\n";
}

}  // namespace purgify::cli
