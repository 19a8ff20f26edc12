// The audit's rules, and their judgement over what the files held.
#include <algorithm>
#include <string>

#include "audit.hpp"
#include "audit_facts.hpp"

namespace purgify::cli {

namespace {

// Turns the facts gathered from all files into findings, type by type. For each type, judge()
// builds a TypeJudge, which compares the type's derives, skipped parts and growable fields with
// the crate-wide impls and allocator flag and collects findings in out. judge() then sorts each
// finding into the report as active or silenced, going by the type's allow list. Judging has to
// wait until every file is read, because an impl or the allocator may stand in a later file than
// the type it affects. The rule table supplies the names that allow comments are matched against.
const RuleInfo kRules[kRuleCount] = {
    {Rule::Copy, "copy", Level::Warn, "copies of a Copy type are made silently and never wiped",
     "remove Copy (derive or impl) and move or borrow the value instead"},
    {Rule::Clone, "clone", Level::Warn,
     "every clone is one more copy of the secret, to be wiped on its own",
     "remove Clone, or make sure every clone is wiped too (derive PurgifyOnDrop)"},
    {Rule::Debug, "debug", Level::Warn,
     "printing the value (in a log line, a panic, an error) shows the secret",
     "remove Debug or Display, or implement Debug by hand without the secret fields"},
    {Rule::Serialize, "serialize", Level::Note,
     "serialising writes the secret out, where no wipe reaches it",
     "check that every serialised form is needed and protected; skip the secret otherwise"},
    {Rule::Comparison, "comparison", Level::Warn,
     "derived comparisons stop at the first difference, so their timing tells where secrets "
     "differ",
     "remove the derive and compare secrets in constant time"},
    {Rule::NoDropWipe, "no-drop-wipe", Level::Warn,
     "a type that derives only Purgify is wiped only where purgify() is called, not when it is "
     "dropped",
     "derive PurgifyOnDrop instead, or implement Drop to call purgify()"},
    {Rule::Skipped, "skipped", Level::Note,
     "a skipped field or variant keeps its contents when the value is wiped",
     "make sure it holds nothing secret, or remove #[purgify(skip)]"},
    {Rule::Growable, "growable", Level::Warn,
     "a growable buffer moves to a new heap block as it grows and leaves the old block unwiped",
     "install purgify::ZeroingAlloc as the #[global_allocator], or reserve the final size up "
     "front"},
};

bool is_comparison(const std::string& name) {
  return name == "PartialEq" || name == "Eq" || name == "PartialOrd" || name == "Ord" ||
         name == "Hash";
}

// The result goes in the middle of a message, hence the leading space; a plain derive gets an
// empty string.
const char* cfg_attr_note(const DeriveName& d) {
  return d.in_cfg_attr ? " (inside #[cfg_attr], when its condition holds)" : "";
}

// The findings of one type, before the allow comments are applied.
class TypeJudge {
 public:
  // Both arguments are kept by reference, so the facts must outlive the judge and stay unchanged
  // while it runs.
  TypeJudge(const Audit::Facts& facts, const TypeFacts& t) : facts_(facts), t_(t) {
    subject_ = "`" + t.name + "`";
    // A type whose name is a macro variable reads, for example, "`$name` (defined by macro_rules!
    // secret)", so the macro's name helps the reader find it.
    if (!t.macro.empty()) subject_ += " (defined by macro_rules! " + t.macro + ")";
  }

  std::vector<Finding> out;

  // The order of the calls is the order of the findings within one type.
  void run() {
    copy();
    trait_derive(Rule::Clone, "Clone", "each clone is one more copy of the secret to wipe");
    debug();
    trait_derive(Rule::Serialize, "Serialize",
                 "its secret can be written out in serialised form; review where it goes");
    comparison();
    no_drop_wipe();
    for (const MarkedPart& p : t_.skipped) {
      add(Rule::Skipped,
          "the " + p.what + " of " + subject_ +
              " is skipped by #[purgify(skip)]: a wipe leaves it as it is",
          p.at);
    }
    // This return ends the whole run, so a rule added after the growable loop would be dropped
    // whenever ZeroingAlloc is installed.
    if (facts_.zeroing_alloc) return;
    for (const MarkedPart& p : t_.growable) {
      add(Rule::Growable,
          "the " + p.what + " of " + subject_ + " is a growable buffer (" + p.detail +
              "): growing it leaves old heap blocks behind unwiped, and no target installs "
              "ZeroingAlloc as its global allocator",
          p.at);
    }
  }

 private:
  const Audit::Facts& facts_;
  const TypeFacts& t_;
  std::string subject_;

  void add(Rule rule, std::string message, const Place& at) {
    out.push_back(Finding{rule, std::move(message), t_.path, at, t_.target});
  }

  // The pointer leads into the type's own derive list and stays valid only while that list is
  // unchanged. Names were already resolved through the file's renames, so a renamed Purgify is
  // found here too.
  const DeriveName* derive(const char* name) const {
    for (const DeriveName& d : t_.derives) {
      if (d.name == name) return &d;
    }
    return nullptr;
  }

  // The impls of `trait` for a type of this name anywhere in the crate.
  std::vector<const ImplFacts*> impls(const char* trait) const {
    std::vector<const ImplFacts*> found;
    for (const ImplFacts& i : facts_.impls) {
      if (i.trait == trait && i.type_name == t_.name) found.push_back(&i);
    }
    return found;
  }

  void trait_derive(Rule rule, const char* trait, const char* consequence) {
    if (const DeriveName* d = derive(trait)) {
      add(rule, subject_ + " derives " + trait + cfg_attr_note(*d) + ": " + consequence, d->at);
    }
  }

  void copy() {
    trait_derive(Rule::Copy, "Copy",
                 "every copy of it is a copy of the secret that is never wiped");
    for (const ImplFacts* i : impls("Copy")) {
      add(Rule::Copy,
          subject_ +
              " implements Copy: every copy of it is a copy of the secret that is never "
              "wiped",
          i->at);
    }
  }

  void debug() {
    trait_derive(Rule::Debug, "Debug", "printing it with {:?} shows the secret");
    for (const ImplFacts* i : impls("Display")) {
      add(Rule::Debug, subject_ + " implements Display: printing it with {} shows the secret",
          i->at);
    }
  }

  // Gives one finding for all the comparison derives together, placed at the first of them.
  void comparison() {
    std::string names;
    const DeriveName* first = nullptr;
    for (const DeriveName& d : t_.derives) {
      if (!is_comparison(d.name)) continue;
      if (first == nullptr) first = &d;
      names += (names.empty() ? "" : ", ") + d.name;
    }
    if (first == nullptr) return;
    add(Rule::Comparison,
        subject_ + " derives the comparison trait" +
            (names.find(',') == std::string::npos ? " " : "s ") + names + cfg_attr_note(*first) +
            ": derived comparisons exit at the first difference and leak timing",
        first->at);
  }

  void no_drop_wipe() {
    const DeriveName* purgify = derive("Purgify");
    // A type can be audited just for a Purgified field, without deriving Purgify, and this rule
    // then doesn't apply. Otherwise any one of the three forms of drop handling is enough to stay
    // silent.
    if (purgify == nullptr || derive("PurgifyOnDrop") != nullptr || t_.drop_option ||
        !impls("Drop").empty()) {
      return;
    }
    add(Rule::NoDropWipe,
        subject_ +
            " derives Purgify but has no wipe on drop (no PurgifyOnDrop, no "
            "#[purgify(drop)], no Drop impl in the crate): it is wiped only where "
            "purgify() is called",
        purgify->at);
  }
};

}  // namespace

// The enum value is the index, so the table's entries must stand in the order of the enumerators.
const RuleInfo& rule_info(Rule rule) { return kRules[static_cast<std::size_t>(rule)]; }

// Matches the whole name, case included, and returns null for an unknown one, which the reader of
// allow comments uses to warn about it.
const RuleInfo* rule_named(std::string_view name) {
  for (const RuleInfo& r : kRules) {
    if (name == r.name) return &r;
  }
  return nullptr;
}

const char* level_name(Level level) { return level == Level::Warn ? "warn" : "note"; }

AuditReport judge(Audit::Facts& facts) {
  AuditReport report;
  report.files = facts.files;
  report.types = facts.types.size();
  for (const TypeFacts& t : facts.types) {
    TypeJudge j(facts, t);
    j.run();
    for (Finding& f : j.out) {
      const char* name = rule_info(f.rule).name;
      // One allow entry silences every finding of that rule on this type, and on no other type.
      if (std::find(t.allowed.begin(), t.allowed.end(), name) != t.allowed.end()) {
        ++report.silenced;
        ++report.silenced_by_rule[static_cast<std::size_t>(f.rule)];
        // Silenced findings are kept as well as counted, so the report can still show them.
        report.silenced_findings.push_back(std::move(f));
      } else {
        report.findings.push_back(std::move(f));
      }
    }
  }
  // Each finding holds an index into this list, so its order must stay as it was during the scan.
  report.targets = facts.targets;
  return report;
}

}  // namespace purgify::cli
