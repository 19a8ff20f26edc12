// `cargo purgify SUBCOMMAND`: the cargo subcommand. Cargo runs
// `cargo-purgify purgify SUBCOMMAND ...`; run directly, `cargo-purgify
// SUBCOMMAND ...` does the same.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>
#include <string>
#include <vector>

#include "cargo_purgify.hpp"
#include "cli.hpp"
#include "input_file.hpp"
#include "package_targets.hpp"
#include "shown_name.hpp"
#include "stream_write.hpp"
#include "version.hpp"

namespace purgify::cli {

namespace {

// Picks the subcommand from the arguments, reads the options of `expand`, and turns every outcome
// into an exit status. purgify_cargo_main calls run, which hands over to run_expand or run_audit
// with the index of the first argument after the subcommand. run_expand offers each argument to
// shared_option first and handles only what that does not know; the selection it fills then goes
// to package_targets, and the targets found to expand_targets. Wrong command lines end in
// usage_error with status 2, exceptions in internal_failure with status 3.
const char kUsage[] =
    "usage: cargo purgify expand [OPTIONS]\n"
    "       cargo purgify audit [OPTIONS] [PATH ...]\n"
    "       cargo purgify --help | --version\n"
    "\n"
    "Subcommands:\n"
    "  expand  prints the items that #[derive(Purgify)] and #[derive(PurgifyOnDrop)]\n"
    "          generate for every type of the package's targets, as purgify-expand\n"
    "          does for a crate (`cargo purgify expand --help` for its options)\n"
    "  audit   reports what can leak the contents of the package's secret types\n"
    "          (`cargo purgify audit --help` for its rules and options)\n";

// The first blank line matters: usage_error prints only what stands before it, here the single
// usage line.
const char kExpandUsage[] =
    "usage: cargo purgify expand [OPTIONS]\n"
    "\n"
    "Prints the items that #[derive(Purgify)] and #[derive(PurgifyOnDrop)] generate\n"
    "for every struct, enum and union of the package, as purgify-expand does for a\n"
    "crate: each target's root file (from `cargo metadata`) and the files that its\n"
    "`mod` declarations name. By default every target of the package in the\n"
    "current directory (every member's, in a workspace's root); build scripts are\n"
    "not read.\n"
    "\n"
    "  --manifest-path PATH   the package's Cargo.toml\n"
    "  -p, --package PKG      that member of the workspace (repeatable)\n"
    "  --workspace            every member of the workspace\n"
    "  --lib                  the library\n"
    "  --bin NAME, --bins     that binary (repeatable), every binary\n"
    "  --example NAME, --examples\n"
    "  --test NAME, --tests\n"
    "  --bench NAME, --benches\n"
    "  --all-targets          every target (the default)\n"
    "  --color[=WHEN]         always (bare --color), auto or never (the default)\n"
    "  --max-file-size=SIZE   larger files are not read (12M by default)\n"
    "\n"
    "Exit status:\n"
    "  0  every file was read and every expansion succeeded\n"
    "  1  an expansion failed, something could not be read, or cargo metadata\n"
    "     failed (its messages are shown)\n"
    "  2  the command line is wrong, or names a package or target that does not\n"
    "     exist\n"
    "  3  the tool itself failed (out of memory, say): one message, nothing more\n";

// The options that take a value, as `--NAME VALUE` or `--NAME=VALUE`.
const char* const kValueOptions[] = {"--manifest-path", "-p",     "--package", "--bin",
                                     "--example",       "--test", "--bench",   "--max-file-size"};

// The value option that `arg` is, with its value after `=` when it has one.
const char* value_option(const char* arg, const char*& inline_value) {
  // The character after the name must be the end or `=`, so `--bins` is not taken for `--bin`, nor
  // `--package` for `-p`. `--bin=` yields an empty value rather than a null one, so the next
  // argument is not used up for it.
  for (const char* name : kValueOptions) {
    std::size_t n = std::strlen(name);
    if (std::strncmp(arg, name, n) == 0 && (arg[n] == '\0' || arg[n] == '=')) {
      inline_value = arg[n] == '=' ? arg + n + 1 : nullptr;
      return name;
    }
  }
  return nullptr;
}

// Puts the value of option `name` where it belongs; false for a wrong one.
bool set_value(TargetSelection& s, std::uint64_t& max_file_size, const std::string& name,
               const char* value) {
  // Selection values are stored unchecked; repeatable options append, while a second
  // --manifest-path replaces the first. The last branch takes every other name as --max-file-size,
  // so a new entry in kValueOptions needs its own branch here, or its value is parsed as a size.
  if (name == "--manifest-path") {
    s.manifest_path = value;
  } else if (name == "-p" || name == "--package") {
    s.packages.emplace_back(value);
  } else if (name == "--bin") {
    s.bin_names.emplace_back(value);
  } else if (name == "--example") {
    s.example_names.emplace_back(value);
  } else if (name == "--test") {
    s.test_names.emplace_back(value);
  } else if (name == "--bench") {
    s.bench_names.emplace_back(value);
  } else {
    return parse_size(value, max_file_size);
  }
  return true;
}

}  // namespace

// Tries the value options first, then the plain flags by exact match. On Not, nothing has been
// changed and `i` has not moved, so the caller can still examine argv[i] itself.
SharedOption shared_option(int argc, char** argv, int& i, TargetSelection& selection,
                           std::uint64_t& max_file_size, const char*& color, std::string& error) {
  const char* a = argv[i];
  const char* value = nullptr;
  if (const char* name = value_option(a, value)) {
    if (value == nullptr) {
      // Only a missing argument is an error; one that starts with a dash is taken as the value, so
      // `--bin --lib` selects a binary named `--lib`.
      if (i + 1 == argc) {
        error = std::string(name) + " needs a value";
        return SharedOption::Bad;
      }
      // Leaves `i` on the value, so that the caller's own ++i steps past it.
      value = argv[++i];
    }
    if (!set_value(selection, max_file_size, name, value)) {
      // The message can be fixed because parsing the size is the only way set_value fails.
      error = "--max-file-size takes a number of bytes, with K, M or G";
      return SharedOption::Bad;
    }
    // The size limit selects no targets, so it is reported apart from the options that do.
    return std::strcmp(name, "--max-file-size") == 0 ? SharedOption::Other : SharedOption::Target;
  }
  if (std::strcmp(a, "--workspace") == 0) {
    selection.workspace = true;
  } else if (std::strcmp(a, "--lib") == 0) {
    selection.lib = true;
  } else if (std::strcmp(a, "--bins") == 0) {
    selection.bins = true;
  } else if (std::strcmp(a, "--examples") == 0) {
    selection.examples = true;
  } else if (std::strcmp(a, "--tests") == 0) {
    selection.tests = true;
  } else if (std::strcmp(a, "--benches") == 0) {
    selection.benches = true;
  } else if (std::strcmp(a, "--all-targets") == 0) {
    selection.all_targets = true;
  } else if (std::strcmp(a, "--color") == 0) {
    // The bare form never takes the next argument: in `--color auto`, `auto` is left for the
    // caller to judge. The word is only stored here, not checked.
    color = "always";
    return SharedOption::Other;
  } else if (std::strncmp(a, "--color=", 8) == 0) {
    color = a + 8;
    return SharedOption::Other;
  } else {
    return SharedOption::Not;
  }
  return SharedOption::Target;
}

namespace {

int run_expand(int argc, char** argv, int first) {
  TargetSelection selection;
  std::uint64_t max_file_size = kDefaultMaxFileSize;
  const char* color = nullptr;
  for (int i = first; i < argc; ++i) {
    // Taken before shared_option can advance `i`; the checks below run only after Not, when both
    // still mean the same argument.
    const char* a = argv[i];
    std::string error;
    SharedOption shared = shared_option(argc, argv, i, selection, max_file_size, color, error);
    if (shared == SharedOption::Bad)
      return usage_error(kExpandUsage, "cargo purgify expand --help", error);
    if (shared != SharedOption::Not) continue;
    // Arguments are handled in order, so a wrong option before --help is reported instead of the
    // help.
    if (std::strcmp(a, "--help") == 0 || std::strcmp(a, "-h") == 0) {
      std::fputs(kExpandUsage, stdout);
      return 0;
    }
    return usage_error(kExpandUsage, "cargo purgify expand --help",
                       "unknown option " + shown_name(a));
  }
  bool paint = false;
  // Checked once after the loop, so the last --color wins and an earlier wrong word goes
  // unnoticed. Without the option, painting stays off.
  if (color != nullptr && !color_for(color, paint)) {
    return usage_error(kExpandUsage, "cargo purgify expand --help",
                       "--color takes always, auto or never");
  }
  TargetList list = package_targets(selection);
  // The list carries its own exit status, since a failing `cargo metadata` and an unknown target
  // end differently (1 and 2).
  if (!list.error.empty()) {
    std::fprintf(stderr, "cargo-purgify: %s\n", list.error.c_str());
    return list.status;
  }
  return expand_targets(list.targets, Painter(paint), max_file_size);
}

int run(int argc, char** argv) {
  // Cargo runs `cargo-purgify purgify ...`.
  int first = argc > 1 && std::strcmp(argv[1], "purgify") == 0 ? 2 : 1;
  // `cargo-purgify purgify` alone has argc 2 and first 2, so it counts as having no subcommand.
  if (first == argc) return usage_error(kUsage, "cargo purgify --help", "no subcommand");
  const char* command = argv[first];
  if (std::strcmp(command, "--help") == 0 || std::strcmp(command, "-h") == 0 ||
      std::strcmp(command, "help") == 0) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (std::strcmp(command, "--version") == 0 || std::strcmp(command, "-V") == 0) {
    std::printf("cargo-purgify %s\n", kVersion);
    return 0;
  }
  if (std::strcmp(command, "expand") == 0) return run_expand(argc, argv, first + 1);
  if (std::strcmp(command, "audit") == 0) return run_audit(argc, argv, first + 1);
  // Further subcommands go here, each with its own parser.
  return usage_error(kUsage, "cargo purgify --help", "unknown subcommand " + shown_name(command));
}

// The tool's own failure: one line, status 3.
int internal_failure(const char* what, const char* detail = "") {
  // Pushes out what is still buffered for standard output, so that it comes before the message
  // when both go to the same place.
  std::fflush(stdout);
  std::fprintf(stderr, "cargo-purgify: %s%s\n", what, detail);
  return 3;
}

}  // namespace

int usage_error(const char* usage, const char* help_command, const std::string& msg) {
  // The offset of the blank line plus one keeps the newline that ends the synopsis, so `Try`
  // starts on its own line. A usage without a blank line is printed whole. The length is an int
  // because `%.*s` requires one.
  const char* end = std::strstr(usage, "\n\n");
  int synopsis =
      end != nullptr ? static_cast<int>(end - usage) + 1 : static_cast<int>(std::strlen(usage));
  std::fprintf(stderr, "cargo-purgify: %s\n%.*sTry `%s` for more.\n", msg.c_str(), synopsis, usage,
               help_command);
  return 2;
}

}  // namespace purgify::cli

// The handlers cover everything thrown by run and close_streams, so no exception crosses the C
// interface. bad_alloc derives from std::exception and must be caught before it to get its own
// message.
extern "C" int purgify_cargo_main(int argc, char** argv) {
  // Rust's start-up ignores SIGPIPE; `cargo purgify expand | head` should
  // end as quietly as any other filter's writer.
  std::signal(SIGPIPE, SIG_DFL);
  try {
    // The status is kept until the streams are closed: a run that returned 0 still ends with 3 if
    // closing reports a failure.
    int status = purgify::cli::run(argc, argv);
    // A write that failed unseen (--help's, the last buffer's) fails the run.
    return purgify::cli::close_streams() != 0 ? 3 : status;
  } catch (const purgify::cli::WriteFailed& w) {
    // The temporary string lives until the call returns, so the pointer from c_str() stays valid
    // while the message is printed.
    return purgify::cli::internal_failure(
        "cannot write to ", (std::string(w.stream) + ": " + std::strerror(w.error)).c_str());
  } catch (const std::bad_alloc&) {
    return purgify::cli::internal_failure("out of memory");
  } catch (const std::exception& e) {
    return purgify::cli::internal_failure("internal error: ", e.what());
  } catch (...) {
    return purgify::cli::internal_failure("internal error");
  }
}
