// The audit's rules over small crates held in memory: which findings each
// shape of source gives, and where.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "../../cli/audit.hpp"
#include "../../cli/json_writer.hpp"

namespace purgify::cli {
namespace {

using Files = std::vector<std::pair<std::string, std::string>>;

// The report over the files, read in order as one crate.
AuditReport audit(const Files& files) {
  // One Audit lives through the whole list, because no-drop-wipe and growable depend on code that
  // may stand in a file read later. The order is begin_target, then file for each source, then
  // finish.
  Audit a;
  a.begin_target(AuditTarget{"id", "/p/Cargo.toml", "p", "lib", "/p/src/lib.rs", "2021"});
  Painter painter(false);
  for (const auto& [name, text] : files) {
    // A source that does not lex shows up here, in its own FileReport. EXPECT lets the run go on
    // to finish, so the caller still gets a report to compare.
    FileReport r = a.file(SourceFile{name, text, "crate"}, painter);
    EXPECT_FALSE(r.failed) << name << ": " << r.notes;
  }
  // Findings are taken from finish and not from the FileReports: a Drop impl or a global allocator
  // in the last file can still withdraw a finding about a type in the first.
  return a.finish();
}

// `rule@line:column` of each finding, in order.
std::string findings(const Files& files) {
  std::string out;
  // Binding the loop to a member of the returned report keeps the whole temporary alive until the
  // loop ends, so it needs no named copy.
  for (const Finding& f : audit(files).findings) {
    if (!out.empty()) out += " ";
    // The file is not part of the text, so in a crate of several files only line and column tell
    // where a finding lies.
    out += std::string(rule_info(f.rule).name) + "@" + std::to_string(f.at.line) + ":" +
           std::to_string(f.at.column);
  }
  return out;
}

struct Case {
  const char* what;
  const char* source;
  // Compared as one string, so the order counts too, and it is not by column: in the cfg_attr row
  // clone at 43 comes before no-drop-wipe at 34. Empty means no finding at all.
  const char* expected;
};

TEST(Audit, EachShapeOfSourceGivesItsFindings) {
  // Columns count from 1: `#[derive(` takes 1 to 9, so the Copy after it is at 10. A derive given
  // as a path is reported at its last segment: `core::fmt::Debug` starts at 10, its Debug at 21. A
  // growable field is reported at the growable type itself, so `a: Option<Vec<u8>>` gives 47,
  // where Vec starts, and not 40.
  const Case cases[] = {
      {"a clean type", "#[derive(PurgifyOnDrop)] struct K([u8; 32]);", ""},
      {"not a secret type", "#[derive(Clone, Copy, Debug, PartialEq)] struct P(u8);", ""},
      {"copy by derive", "#[derive(Copy, PurgifyOnDrop)] struct K(u8);", "copy@1:10"},
      {"clone", "#[derive(PurgifyOnDrop, Clone)] struct K(u8);", "clone@1:25"},
      {"debug by derive, a path", "#[derive(core::fmt::Debug, PurgifyOnDrop)] struct K(u8);",
       "debug@1:21"},
      {"serialize", "#[derive(PurgifyOnDrop, serde::Serialize)] struct K(u8);", "serialize@1:32"},
      {"comparisons: one finding at the first",
       "#[derive(PurgifyOnDrop, Hash, PartialEq, Eq)] struct K(u8);", "comparison@1:25"},
      {"no wipe on drop", "#[derive(Purgify)] struct K(u8);", "no-drop-wipe@1:10"},
      {"#[purgify(drop)] wipes on drop", "#[derive(Purgify)] #[purgify(drop)] struct K(u8);", ""},
      {"so does a Drop impl, generic",
       "#[derive(Purgify)] struct K<T>(T);\nimpl<T: Purgify> core::ops::Drop for K<T> { fn "
       "drop(&mut self) {} }",
       ""},
      {"a skipped field and variant",
       "#[derive(PurgifyOnDrop)] enum E { A { #[purgify(skip)] n: u8 }, #[purgify(skip)] B }",
       "skipped@1:49 skipped@1:75"},
      {"growable fields, nested",
       "#[derive(PurgifyOnDrop)] struct K { a: Option<Vec<u8>>, b: [u8; 4], c: "
       "std::collections::HashMap<u8, u8> }",
       "growable@1:47 growable@1:90"},
      {"the zeroing allocator anywhere in the crate",
       "#[derive(PurgifyOnDrop)] struct K { a: String }\n#[global_allocator]\nstatic A: "
       "purgify::ZeroingAlloc<std::alloc::System> = purgify::ZeroingAlloc::new(System);",
       ""},
      {"inside cfg_attr", "#[cfg_attr(feature = \"x\", derive(Purgify, Clone))] struct K(u8);",
       "clone@1:43 no-drop-wipe@1:34"},
      {"a renamed derive", "use purgify_derive::Purgify as Wipe;\n#[derive(Wipe)] struct K(u8);",
       "no-drop-wipe@2:10"},
      {"a Purgified field, no derive of ours",
       "#[derive(Debug)] struct H { k: Purgified<[u8; 4]> }", "debug@1:10"},
      {"Copy and Display by hand",
       "#[derive(PurgifyOnDrop)] struct K(u8);\nimpl Copy for K {}\nimpl fmt::Display for K "
       "{}\nimpl Display for Other {}",
       "copy@2:6 debug@3:11"},
      {"a negative impl and an inherent one are not impls of Copy",
       "#[derive(PurgifyOnDrop)] struct K(u8);\nimpl !Copy for K {}\nimpl K { fn f(x: impl "
       "Copy) {} }",
       ""},
      {"a macro_rules! body",
       "macro_rules! m { ($n:ident) => { #[derive(Purgify, Clone)] struct "
       "$n(u8); } }",
       "clone@1:52 no-drop-wipe@1:43"},
      {"types in functions and modules",
       "mod a { fn f() { #[derive(PurgifyOnDrop, Debug)] struct K(u8); } }", "debug@1:42"},
      {"a silenced rule",
       "// purgify-audit: allow(debug)\n#[derive(PurgifyOnDrop, Debug, Clone)] "
       "struct K(u8);",
       "clone@2:32"},
      {"silenced from among the attributes, several rules",
       "/// A key.\n// purgify-audit: allow(clone, debug)\n#[derive(PurgifyOnDrop, Debug, "
       "Clone)]\nstruct K(u8);",
       ""},
      {"a comment further up silences nothing",
       "// purgify-audit: allow(debug)\n\n#[derive(PurgifyOnDrop, Debug)] struct K(u8);",
       "debug@3:25"},
  };
  // Each row is a crate of its own with a fresh Audit, so an impl, an allocator or an allow
  // comment in one row cannot change the next.
  for (const Case& c : cases) {
    EXPECT_EQ(findings({{"src/lib.rs", c.source}}), c.expected) << c.what;
  }
}

TEST(Audit, ImplsAndTheAllocatorCountFromEveryFileOfTheCrate) {
  // The type is read before its Drop impl, so the no-drop-wipe rule can be decided only once both
  // files are in. The Vec field stays reported, since a Drop impl does not answer for growable
  // fields.
  Files crate = {
      {"src/lib.rs", "mod imp;\n#[derive(Purgify)] struct K { v: Vec<u8> }"},
      {"src/imp.rs", "impl Drop for K { fn drop(&mut self) {} }"},
  };
  EXPECT_EQ(findings(crate), "growable@2:34");
  // Added last on purpose: the allocator must clear a growable finding from a file read two steps
  // earlier. It is named here by its bare last segment, without `purgify::`.
  crate.push_back({"src/main.rs", "#[global_allocator] static A: ZeroingAlloc<System> = X;"});
  EXPECT_EQ(findings(crate), "");
}

TEST(Audit, TheReportCountsWhatWasSilencedByRule) {
  // The allow comment reaches only K, the type right below it. L also derives Clone, and its
  // finding must stay in the report although the same rule was silenced one line up.
  AuditReport r =
      audit({{"src/lib.rs",
              "// purgify-audit: allow(clone, comparison)\n#[derive(Clone, Eq, "
              "PurgifyOnDrop)] struct K(u8);\n#[derive(Clone, Purgify)] struct L(u8);"}});
  EXPECT_EQ(r.silenced, 2u);
  // The array is indexed by the value of the Rule, and its entries add up to the total above: one
  // clone and one comparison make 2.
  EXPECT_EQ(r.silenced_by_rule[static_cast<std::size_t>(Rule::Clone)], 1u);
  EXPECT_EQ(r.silenced_by_rule[static_cast<std::size_t>(Rule::Comparison)], 1u);
  EXPECT_EQ(r.findings.size(), 2u);  // L's clone and no-drop-wipe
  // Both types count, also K, whose findings were all silenced.
  EXPECT_EQ(r.types, 2u);
}

TEST(Audit, AFileThatDoesNotLexFailsAsFileModeDoes) {
  Audit a;
  // The string literal is never closed. No begin_target comes first, so a file must be readable
  // without a target too.
  FileReport r = a.file(SourceFile{"bad.rs", "struct K { a: \"open", ""}, Painter(false));
  EXPECT_TRUE(r.failed);
  EXPECT_NE(r.notes.find("error: "), std::string::npos) << r.notes;
  // The line is pinned but the column is left open.
  EXPECT_NE(r.notes.find("--> bad.rs:1:"), std::string::npos) << r.notes;
}

TEST(Audit, AnAllowCommentNamingNoRuleIsNamed) {
  Audit a;
  // One good name and one misspelt name share the list, so the test can tell whether the bad one
  // spoils the good one.
  FileReport r = a.file(SourceFile{"k.rs",
                                   "// purgify-audit: allow(clone, clonne)\n#[derive(Clone, "
                                   "PurgifyOnDrop)] struct K(u8);",
                                   ""},
                        Painter(false));
  EXPECT_EQ(r.notes,
            "warning: k.rs:1:4: purgify-audit: allow(clonne) names no rule of the audit; it "
            "silences nothing\n");
  // The misspelt name draws the warning, but clone in the same list still takes effect and
  // silences one finding.
  EXPECT_EQ(a.finish().silenced, 1u);
}

TEST(Audit, EveryRuleHasAStableNameAWhyAndAFix) {
  for (std::size_t i = 0; i < kRuleCount; ++i) {
    // The table has to stand in the order of the enum, since a rule's value is its index both here
    // and in silenced_by_rule.
    const RuleInfo& r = rule_info(static_cast<Rule>(i));
    EXPECT_EQ(static_cast<std::size_t>(r.rule), i);
    // Compares addresses, so the lookup must return the table's own entry. Two rules sharing a
    // name would fail here, as one lookup can give only one of them.
    EXPECT_EQ(rule_named(r.name), &r);
    EXPECT_STRNE(r.why, "");
    EXPECT_STRNE(r.fix, "");
  }
  EXPECT_EQ(rule_named("nope"), nullptr);
}

TEST(JsonWriter, EscapesControlCharactersAndBytesThatAreNotUtf8) {
  // Bad bytes give one U+FFFD for each byte that cannot start or continue a character: the
  // surrogate's three bytes give three, the overlong pair two. Strings holding a NUL need their
  // length spelled out, or the constructor would stop at it.
  const std::pair<std::string, std::string> cases[] = {
      {"plain", "\"plain\""},
      {"a\"b\\c", "\"a\\\"b\\\\c\""},
      {std::string("\n\t\r\x01\x1f\x7f", 6), "\"\\n\\t\\r\\u0001\\u001f\\u007f\""},
      {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x94\x91",
       "\"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x94\x91\""},
      {"bad\xff", "\"bad\\ufffd\""},
      {"\xc3", "\"\\ufffd\""},                        // cut short
      {"\xc0\xaf", "\"\\ufffd\\ufffd\""},             // overlong
      {"\xed\xa0\x80", "\"\\ufffd\\ufffd\\ufffd\""},  // a surrogate
      {std::string("nul\0x", 5), "\"nul\\u0000x\""},
  };
  for (const auto& [in, want] : cases) {
    std::string out;
    // Appends to the string it is given and writes the surrounding quotes itself, so out starts
    // empty here.
    append_json_string(out, in);
    EXPECT_EQ(out, want);
  }
  JsonWriter w;
  // The caller writes no commas: the writer must leave one out after a key and after an opening
  // bracket, and put one between null and true.
  w.begin_object().field("a", std::uint64_t{1}).key("b").begin_array().null().boolean(true);
  // A comma is due again after the array closes. The literal "x" must come out as a string,
  // although a pointer converts to bool in C++.
  w.end_array().field("c", "x").end_object();
  EXPECT_EQ(w.text(), "{\"a\":1,\"b\":[null,true],\"c\":\"x\"}");
}

}  // namespace
}  // namespace purgify::cli
