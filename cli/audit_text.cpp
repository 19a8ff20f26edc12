// The audit's report for a terminal, as the compiler shows its warnings.
#include <string>

#include "audit.hpp"

namespace purgify::cli {

namespace {

// Renders audit findings as text, each as a block with the source line and carets below it, then
// one summary line. audit_text drives it: every finding goes through rendered_finding in report
// order, then count_level goes over the same findings for the totals. Names, levels and advice
// come from rule_info, and all colour goes through the painter.
bool is_continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Blanks as wide as the first `columns - 1` characters of `line` (tabs kept,
// so that the caret lines up however tabs are shown).
std::string pad_to(const std::string& line, std::uint32_t column) {
  // Counts characters, not bytes: UTF-8 continuation bytes add no blank, so a two-byte letter
  // before the column gives one space. A column past the end of the line stops at the line's
  // length.
  std::string out;
  std::uint32_t seen = 1;
  for (char c : line) {
    if (seen >= column) break;
    if (is_continuation(c)) continue;
    out += c == '\t' ? '\t' : ' ';
    ++seen;
  }
  return out;
}

}  // namespace

std::size_t count_level(const AuditReport& report, Level level) {
  std::size_t n = 0;
  for (const Finding& f : report.findings) n += rule_info(f.rule).level == level ? 1 : 0;
  return n;
}

std::string rendered_finding(const Finding& f, const Painter& painter) {
  const RuleInfo& rule = rule_info(f.rule);
  bool warn = rule.level == Level::Warn;
  std::string out;
  painter.paint(out, warn ? Paint::Warning : Paint::Note,
                std::string(warn ? "warning" : "note") + "[" + rule.name + "]");
  out += ": " + f.message + "\n";
  std::string number = std::to_string(f.at.line);
  std::string gutter(number.size(), ' ');
  painter.paint(out, Paint::Location, gutter + "--> ");
  out += f.at.file + ":" + number + ":" + std::to_string(f.at.column) + "\n";
  painter.paint(out, Paint::Location, gutter + " |\n" + number + " | ");
  out += f.at.line_text + "\n";
  painter.paint(out, Paint::Location, gutter + " | ");
  // Columns 5 to 9 on one line give four carets. A span that is empty or ends on a later line gets
  // one, which also keeps the unsigned subtraction from wrapping.
  std::uint32_t width = f.at.end_line == f.at.line && f.at.end_column > f.at.column
                            ? f.at.end_column - f.at.column
                            : 1;
  out += pad_to(f.at.line_text, f.at.column);
  painter.paint(out, warn ? Paint::Warning : Paint::Note, std::string(width, '^'));
  out += "\n";
  painter.paint(out, Paint::Location, gutter + " |\n" + gutter + " = ");
  out += std::string("why: ") + rule.why + "\n";
  painter.paint(out, Paint::Location, gutter + " = ");
  out += std::string("fix: ") + rule.fix + "\n\n";
  return out;
}

std::string audit_text(const AuditReport& report, const Painter& painter) {
  std::string out;
  for (const Finding& f : report.findings) out += rendered_finding(f, painter);
  std::size_t warnings = count_level(report, Level::Warn);
  std::size_t notes = count_level(report, Level::Note);
  out += "purgify audit: " + std::to_string(warnings) +
         (warnings == 1 ? " warning, " : " warnings, ") + std::to_string(notes) +
         (notes == 1 ? " note" : " notes") + " in " + std::to_string(report.types) +
         (report.types == 1 ? " type" : " types") + " of " + std::to_string(report.files) +
         (report.files == 1 ? " file" : " files") + "; " + std::to_string(report.silenced) +
         " silenced";
  std::string by_rule;
  // The index serves as array position and as Rule value, so silenced_by_rule must follow the
  // enum's order. Rules with a zero count are left out, and with none left the parentheses go too.
  for (std::size_t r = 0; r < kRuleCount; ++r) {
    if (report.silenced_by_rule[r] == 0) continue;
    by_rule += (by_rule.empty() ? "" : ", ") + std::string(rule_info(static_cast<Rule>(r)).name) +
               " " + std::to_string(report.silenced_by_rule[r]);
  }
  if (!by_rule.empty()) out += " (" + by_rule + ")";
  out += "\n";
  return out;
}

}  // namespace purgify::cli
