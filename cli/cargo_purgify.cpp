// `cargo purgify SUBCOMMAND`: the cargo subcommand. Cargo runs
// `cargo-purgify purgify SUBCOMMAND ...`; run directly, `cargo-purgify
// SUBCOMMAND ...` does the same.
#include <unistd.h>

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
#include "version.hpp"

namespace purgify::cli {

const char* option_value(int argc, char** argv, int& i, const char* name, bool& missing) {
  const char* a = argv[i];
  if (a == nullptr) return nullptr;  // argv[argc]
  std::size_t n = std::strlen(name);
  if (std::strncmp(a, name, n) != 0) return nullptr;
  if (a[n] == '=') return a + n + 1;
  if (a[n] != '\0') return nullptr;
  if (i + 1 == argc) {
    missing = true;
    return nullptr;
  }
  return argv[++i];
}

namespace {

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
    "  --lib                  the library\n"
    "  --bin NAME, --bins     that binary (repeatable), every binary\n"
    "  --example NAME, --examples\n"
    "  --test NAME, --tests\n"
    "  --bench NAME, --benches\n"
    "  --all-targets          every target (the default)\n"
    "  --color[=WHEN]         always (bare --color), auto or never (the default)\n"
    "  --max-file-size=SIZE   larger files are not read (64M by default)\n"
    "\n"
    "Exit status:\n"
    "  0  every file was read and every expansion succeeded\n"
    "  1  an expansion failed, something could not be read, or cargo metadata\n"
    "     failed (its messages are shown)\n"
    "  2  the command line is wrong, or names a package or target that does not\n"
    "     exist\n"
    "  3  the tool itself failed (out of memory, say): one message, nothing more\n";

int usage_error(const char* usage, const std::string& msg) {
  std::fprintf(stderr, "cargo-purgify: %s\n\n%s", msg.c_str(), usage);
  return 2;
}

// `--color=auto`: a terminal that is not marked as colourless (as
// purgify-expand decides it).
bool stdout_wants_color() {
  const char* term = std::getenv("TERM");
  return isatty(STDOUT_FILENO) != 0 && std::getenv("NO_COLOR") == nullptr &&
         !(term != nullptr && std::strcmp(term, "dumb") == 0);
}

// The value of `--NAME VALUE` or `--NAME=VALUE` at argv[i] (i moves past a
// separate value); nullptr when argv[i] is not that option.
struct Args {
  int argc;
  char** argv;
  int i;

  const char* value(const char* name, bool& missing) {
    return option_value(argc, argv, i, name, missing);
  }
};

}  // namespace

bool selection_option(int argc, char** argv, int& i, TargetSelection& selection, bool& missing) {
  Args args{argc, argv, i};
  const char* a = argv[i];
  const char* v = nullptr;
  bool known = true;
  if (std::strcmp(a, "--lib") == 0) {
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
  } else if ((v = args.value("--manifest-path", missing)) != nullptr) {
    selection.manifest_path = v;
  } else if ((v = args.value("--package", missing)) != nullptr ||
             (!missing && (v = args.value("-p", missing)) != nullptr)) {
    selection.packages.emplace_back(v);
  } else if ((v = args.value("--bin", missing)) != nullptr) {
    selection.bin_names.emplace_back(v);
  } else if ((v = args.value("--example", missing)) != nullptr) {
    selection.example_names.emplace_back(v);
  } else if ((v = args.value("--test", missing)) != nullptr) {
    selection.test_names.emplace_back(v);
  } else if ((v = args.value("--bench", missing)) != nullptr) {
    selection.bench_names.emplace_back(v);
  } else {
    known = false;
  }
  i = args.i;
  return known;
}

bool color_choice(const char* color, bool& paint) {
  paint = false;
  if (color == nullptr || std::strcmp(color, "never") == 0) return true;
  if (std::strcmp(color, "auto") == 0) {
    paint = stdout_wants_color();
  } else if (std::strcmp(color, "always") == 0) {
    paint = true;
  } else {
    return false;
  }
  return true;
}

namespace {

int run_expand(int argc, char** argv, int first) {
  TargetSelection selection;
  std::uint64_t max_file_size = kDefaultMaxFileSize;
  const char* color = nullptr;
  Args args{argc, argv, first};
  for (; args.i < argc; ++args.i) {
    const char* a = argv[args.i];
    bool missing = false;
    const char* v = nullptr;
    if (std::strcmp(a, "--help") == 0 || std::strcmp(a, "-h") == 0) {
      std::fputs(kExpandUsage, stdout);
      return 0;
    } else if (selection_option(argc, argv, args.i, selection, missing)) {
      continue;
    } else if (std::strcmp(a, "--color") == 0) {
      color = "always";
    } else if (std::strncmp(a, "--color=", 8) == 0) {
      color = a + 8;
    } else if ((v = args.value("--max-file-size", missing)) != nullptr) {
      if (!parse_size(v, max_file_size)) {
        return usage_error(kExpandUsage, "--max-file-size takes a number of bytes, with K, M or G");
      }
    } else if (missing) {
      return usage_error(kExpandUsage, std::string(a) + " needs a value");
    } else {
      return usage_error(kExpandUsage, std::string("unknown option ") + a);
    }
  }
  bool paint = false;
  if (!color_choice(color, paint)) {
    return usage_error(kExpandUsage, "--color takes always, auto or never");
  }
  TargetList list = package_targets(selection);
  if (!list.error.empty()) {
    std::fprintf(stderr, "cargo-purgify: %s\n", list.error.c_str());
    return list.status;
  }
  return expand_targets(list.targets, Painter(paint), max_file_size);
}

int run(int argc, char** argv) {
  // Cargo runs `cargo-purgify purgify ...`.
  int first = argc > 1 && std::strcmp(argv[1], "purgify") == 0 ? 2 : 1;
  if (first == argc) return usage_error(kUsage, "no subcommand");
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
  return usage_error(kUsage, std::string("unknown subcommand ") + command);
}

// The tool's own failure: one line, status 3.
int internal_failure(const char* what, const char* detail = "") {
  std::fflush(stdout);
  std::fprintf(stderr, "cargo-purgify: %s%s\n", what, detail);
  return 3;
}

}  // namespace

}  // namespace purgify::cli

extern "C" int purgify_cargo_main(int argc, char** argv) {
  // Rust's start-up ignores SIGPIPE; `cargo purgify expand | head` should
  // end as quietly as any other filter's writer.
  std::signal(SIGPIPE, SIG_DFL);
  try {
    return purgify::cli::run(argc, argv);
  } catch (const std::bad_alloc&) {
    return purgify::cli::internal_failure("out of memory");
  } catch (const std::exception& e) {
    return purgify::cli::internal_failure("internal error: ", e.what());
  } catch (...) {
    return purgify::cli::internal_failure("internal error");
  }
}
