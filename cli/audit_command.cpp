// `cargo purgify audit`: its command line, and the audit run over the
// files that expand reads, through the same readers.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "audit.hpp"
#include "cargo_purgify.hpp"
#include "input_file.hpp"
#include "inputs.hpp"
#include "shown_name.hpp"

namespace purgify::cli {

namespace {

// Parses the audit's arguments into a format, a deny level and either a target selection or a list
// of paths, then lets read_through drive an AuditHandler. The handler feeds targets and files to
// one Audit and prints nothing per file, since an impl or allocator in the last file can change
// what is reported on a type in the first. Its finish judges, writes the report and leaves the
// --deny verdict in `denied`, which run_audit reads after read_through returns to choose the exit
// status.
const char kAuditUsage[] =
    "usage: cargo purgify audit [OPTIONS] [PATH ...]\n"
    "\n"
    "Reports what can leak a secret type's contents: every type that derives\n"
    "Purgify or PurgifyOnDrop (also inside #[cfg_attr], renamed by a use, or in a\n"
    "macro_rules! body) and every type with a Purgified<..> field, in every target\n"
    "of the package (as `cargo purgify expand` reads them), or in the files,\n"
    "crates and directories named. Each finding has a rule, a level (warn or\n"
    "note), a position, why it matters and how to fix it:\n"
    "  copy          derives or implements Copy\n"
    "  clone         derives Clone\n"
    "  debug         derives Debug or implements Display\n"
    "  serialize     derives Serialize (note)\n"
    "  comparison    derives PartialEq, Eq, PartialOrd, Ord or Hash\n"
    "  no-drop-wipe  derives Purgify, and nothing wipes it on drop\n"
    "  skipped       a #[purgify(skip)] field or variant (note)\n"
    "  growable      a Vec, String, VecDeque or map field, and no target installs\n"
    "                ZeroingAlloc as its #[global_allocator]\n"
    "A comment `// purgify-audit: allow(RULE, ...)` on the line before a type (or\n"
    "among its attributes) silences those rules for it; the report counts them.\n"
    "\n"
    "  --format FORMAT         text (the default: as the compiler shows warnings),\n"
    "                          json (versioned; README) or sarif (SARIF 2.1.0)\n"
    "  --message-format json   cargo's stream of compiler messages, for editors\n"
    "                          (rust-analyzer's check command)\n"
    "  --deny warn|note        exit status 4 when a finding of that level (note:\n"
    "                          any) remains\n"
    "  --manifest-path PATH, -p PKG, --workspace, --lib, --bin NAME, --bins,\n"
    "  --example NAME, --examples, --test NAME, --tests, --bench NAME, --benches,\n"
    "  --all-targets\n"
    "                          the targets, as for `cargo purgify expand`\n"
    "  --color[=WHEN]          always (bare --color), auto or never (the default)\n"
    "  --max-file-size=SIZE    larger files are not read (12M by default)\n"
    "\n"
    "Exit status:\n"
    "  0  every file was read; no denied finding\n"
    "  1  something could not be read or lexed, or cargo metadata failed (each is\n"
    "     named on standard error)\n"
    "  2  the command line is wrong, or names a package or target that does not\n"
    "     exist\n"
    "  3  the tool itself failed (out of memory, a failed write): one message\n"
    "  4  --deny: a finding of a denied level remains\n";

// --format sets the first three, --message-format sets Text or CargoMessages. Both options write
// the same variable, so the later one on the command line wins.
enum class Format { Text, Json, Sarif, CargoMessages };

int usage_error(const std::string& msg) {
  return purgify::cli::usage_error(kAuditUsage, "cargo purgify audit --help", msg);
}

// Runs the audit over each file that the readers hand it and writes the
// report when the last is in.
class AuditHandler : public FileHandler {
 public:
  AuditHandler(Format format, int deny_level, const Painter& painter)
      : format_(format), deny_level_(deny_level), painter_(painter) {}

  // Written by finish, so it holds the verdict only once read_through is through with the handler.
  bool denied = false;

  // Files handed over after this call count for this target. A target without a src_path is
  // reported by its root instead.
  void target(const Target& t) override {
    audit_.begin_target(AuditTarget{t.package_id, t.manifest_path, t.name, target_kind_name(t.kind),
                                    t.src_path.empty() ? t.root : t.src_path, t.edition});
  }

  FileReport file(SourceFile file, const Painter& painter, Output& /*out*/) override {
    return audit_.file(std::move(file), painter);
  }

  // Order matters: the levels are counted and `denied` is settled before the switch, because the
  // cargo stream carries the verdict in its last line.
  void finish(Output& out, int status) override {
    AuditReport report = audit_.finish();
    std::size_t warnings = count_level(report, Level::Warn);
    std::size_t notes = count_level(report, Level::Note);
    // With 0 warnings and 3 notes, level 1 denies nothing and level 2 denies. Level 2 covers
    // warnings as well, so 1 warning and 0 notes is denied at either level.
    denied = (deny_level_ >= 1 && warnings > 0) || (deny_level_ >= 2 && notes > 0);
    switch (format_) {
      case Format::Text: out.write(audit_text(report, painter_)); break;
      case Format::Json: out.write(audit_json(report)); break;
      case Format::Sarif: out.write(audit_sarif(report)); break;
      case Format::CargoMessages:
        // The closing build-finished line reports success only if every read went well (status 0)
        // and no denied finding remains.
        out.write(audit_cargo_messages(report, status == 0 && !denied));
        break;
    }
  }

 private:
  Audit audit_;
  Format format_;
  int deny_level_;  // 0: none; 1: warnings; 2: notes too
  // Held by reference: the painter must outlive the handler, so run_audit declares it first.
  const Painter& painter_;
};

// --format's and --message-format's words.
bool format_named(const char* word, bool message_format, Format& out) {
  // `out` is written only when the word is known; on false the caller's format is unchanged.
  std::string w = word;
  if (message_format) {
    // cargo's json forms all give the JSON stream; human and short the text.
    if (w.rfind("json", 0) == 0) {
      out = Format::CargoMessages;
    } else if (w == "human" || w == "short") {
      out = Format::Text;
    } else {
      return false;
    }
    return true;
  }
  if (w == "text") {
    out = Format::Text;
  } else if (w == "json") {
    out = Format::Json;
  } else if (w == "sarif") {
    out = Format::Sarif;
  } else {
    return false;
  }
  return true;
}

// The audit's own `--NAME WORD` or `--NAME=WORD` at argv[i]: the word (i
// moves past a separate one), or nullptr; `missing` when the word is.
const char* word_option(int argc, char** argv, int& i, const char* name, bool& missing) {
  std::size_t n = std::strlen(name);
  const char* a = argv[i];
  // The name must be followed by `=` or the end of the argument, so `--format` does not match
  // `--formatter`.
  if (std::strncmp(a, name, n) != 0 || (a[n] != '=' && a[n] != '\0')) return nullptr;
  // `--format=` gives an empty word rather than nullptr, so the option counts as given and its own
  // check refuses the word.
  if (a[n] == '=') return a + n + 1;
  if (i + 1 == argc) {
    // Returning nullptr lets the caller's chain of options run on; `missing` then tells this case
    // from an argument that did not match.
    missing = true;
    return nullptr;
  }
  // The next argument is taken whatever it looks like: in `--deny --format`, the word is
  // `--format`, which --deny then refuses.
  return argv[++i];
}

}  // namespace

int run_audit(int argc, char** argv, int first) {
  TargetSelection selection;
  std::uint64_t max_file_size = kDefaultMaxFileSize;
  const char* color = nullptr;
  Format format = Format::Text;
  int deny = 0;
  std::vector<std::string> paths;
  bool selects = false;  // a target option was given
  for (int i = first; i < argc; ++i) {
    const char* a = argv[i];
    bool missing = false;
    const char* v = nullptr;
    std::string error;
    SharedOption shared = shared_option(argc, argv, i, selection, max_file_size, color, error);
    if (shared == SharedOption::Bad) return usage_error(error);
    if (shared != SharedOption::Not) {
      // Remembered for the check after the loop, where target options and paths are found to
      // exclude each other in whatever order they came.
      selects |= shared == SharedOption::Target;
      continue;
    }
    if (std::strcmp(a, "--help") == 0 || std::strcmp(a, "-h") == 0) {
      std::fputs(kAuditUsage, stdout);
      return 0;
    } else if ((v = word_option(argc, argv, i, "--format", missing)) != nullptr) {
      if (!format_named(v, false, format)) return usage_error("--format takes text, json or sarif");
    } else if ((v = word_option(argc, argv, i, "--message-format", missing)) != nullptr) {
      if (!format_named(v, true, format)) return usage_error("--message-format takes json");
    } else if ((v = word_option(argc, argv, i, "--deny", missing)) != nullptr) {
      // -1 marks an unknown word; 1 and 2 are the levels that AuditHandler::finish compares
      // against.
      deny = std::strcmp(v, "warn") == 0 ? 1 : std::strcmp(v, "note") == 0 ? 2 : -1;
      if (deny < 0) return usage_error("--deny takes warn or note");
    } else if (missing) {
      return usage_error(std::string(a) + " needs a value");
    } else if (a[0] == '-' && a[1] != '\0') {
      // A lone `-` has nothing after the dash, so it is not an option and falls through to the
      // paths.
      return usage_error("unknown option " + shown_name(a));
    } else {
      paths.emplace_back(a);
    }
  }
  if (selects && !paths.empty()) {
    return usage_error("the target options (--lib, -p, --manifest-path, ...) go without PATHs");
  }
  bool paint = false;
  if (color != nullptr && !color_for(color, paint)) {
    return usage_error("--color takes always, auto or never");
  }
  std::vector<Target> targets;
  if (paths.empty()) {
    TargetList list = package_targets(selection);
    if (!list.error.empty()) {
      std::fprintf(stderr, "cargo-purgify: %s\n", list.error.c_str());
      // package_targets chooses the status, since a failed cargo metadata and a package that does
      // not exist exit differently.
      return list.status;
    }
    targets = std::move(list.targets);
  }
  // Colour is for the text report alone; escape codes would end up among the output of the JSON
  // forms.
  Painter painter(paint && format == Format::Text);
  AuditHandler handler(format, deny, painter);
  int status = read_through(handler, targets, paths, painter, max_file_size);
  // Cleared so that the message below cannot show an error left by an earlier call. If a previous
  // write failed and this flush succeeds, errno stays 0 and EIO stands in.
  errno = 0;
  // Flushing here brings out a failed write, such as on a full disk, while the exit status can
  // still tell of it; ferror catches a write that failed before the flush.
  if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
    std::fprintf(stderr, "cargo-purgify: cannot write the report to standard output: %s\n",
                 std::strerror(errno != 0 ? errno : EIO));
    return 3;
  }
  // A reading failure outranks a denial: status 1 with a denied finding exits 1, and 4 is returned
  // only when status is 0.
  return status != 0 ? status : handler.denied ? 4 : 0;
}

}  // namespace purgify::cli
