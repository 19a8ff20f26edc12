// Command line of purgify-expand.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>
#include <string>
#include <vector>

#include "cli.hpp"
#include "input_file.hpp"
#include "shown_name.hpp"
#include "stream_write.hpp"
#include "version.hpp"

namespace {

// Reads the command line of purgify-expand and turns the outcome into an exit status. main calls
// run, which goes through the arguments once, then checks which options go together, and only then
// starts work: run_records for --records, expand_paths for files and directories. Command-line
// mistakes go through usage_error as status 2, before any input is read. Exceptions end in main,
// which answers with internal_failure and status 3.
const char kUsage[] =
    "usage: purgify-expand [--color[=WHEN]] FILE.rs|CRATE|DIR|- ...\n"
    "       purgify-expand --records --check [FILE|-]\n"
    "       purgify-expand --records --derive Purgify|PurgifyOnDrop [--spans] [FILE|-]\n"
    "       purgify-expand --help | --version\n"
    "\n"
    "Prints the items that #[derive(Purgify)] and #[derive(PurgifyOnDrop)] generate\n"
    "for every struct, enum and union of each input, each after a comment naming\n"
    "the derive, the type's path and its position. An input is one of:\n"
    "  FILE.rs  a Rust source file (the files of its `mod NAME;` are not read)\n"
    "  -        the source on standard input\n"
    "  CRATE    a directory with Cargo.toml: the root file of every target that\n"
    "           cargo lists (of every member, in a workspace's root) and the files\n"
    "           that their `mod` declarations name\n"
    "  DIR      any other directory: every .rs file below it\n"
    "Notes on standard error name the files without such a type, the module files\n"
    "not read, the macro_rules! whose types cannot be shown, and the derives not\n"
    "expanded (inside #[cfg_attr], or renamed by a use). Only regular files are\n"
    "read: a FIFO, device, socket or directory named by an input or a #[path] is\n"
    "skipped with a message, and so is a directory that cannot be listed.\n"
    "\n"
    "  --color[=WHEN]         colours for a terminal: always (bare --color), auto\n"
    "                         (when standard output is a terminal) or never (the\n"
    "                         default)\n"
    "  --max-file-size=SIZE   larger files (and standard input) are not read: a\n"
    "                         number of bytes, or with K, M or G (1024-based);\n"
    "                         12M by default\n"
    "\n"
    "--records: the input holds type definitions separated by lines that are\n"
    "exactly //---; prints one line per record.\n"
    "  --check   parses each record as a derive input: `ok` or its first syntax\n"
    "            error `error: MSG @L:C`. A parse check only: no derive runs\n"
    "  --derive  runs that derive on each record: `tokens: ...` or `stop: MSG`\n"
    "  --spans   every generated token followed by @L:C, or @- when it has no\n"
    "            position in the record\n"
    "\n"
    "Exit status:\n"
    "  0  every input was read and every expansion succeeded\n"
    "  1  an expansion failed (its error is printed as the compiler shows it), or\n"
    "     something was skipped: an input, a module file or a directory that\n"
    "     could not be read (each is named on standard error)\n"
    "  2  the command line is wrong\n"
    "  3  the tool itself failed (out of memory, say): one message, nothing more\n"
    "With --records, `stop:` and `error:` lines are results, not failures: the\n"
    "status is 0 once the input was read, whatever the records hold.\n";

// What a wrong command line gets: the message, the two forms, and where the
// rest is.
const char kShortUsage[] =
    "usage: purgify-expand [OPTION]... FILE.rs|CRATE|DIR|- ...\n"
    "       purgify-expand --records --check|--derive DERIVE [--spans] [FILE|-]\n"
    "Try `purgify-expand --help` for more.\n";

int usage_error(const std::string& msg) {
  // The message goes through %s and not as the format, because it can hold an argument of the
  // user's with a percent sign in it. Returning the status lets callers write `return
  // usage_error(...)`.
  std::fprintf(stderr, "purgify-expand: %s\n%s", msg.c_str(), kShortUsage);
  return 2;
}

// `--color=auto`: a terminal that is not marked as colourless.
bool stdout_wants_color() {
  const char* term = std::getenv("TERM");
  // NO_COLOR counts by being set, whatever its value. An unset TERM does not rule colours out;
  // only the exact value "dumb" does.
  return isatty(STDOUT_FILENO) != 0 && std::getenv("NO_COLOR") == nullptr &&
         !(term != nullptr && std::strcmp(term, "dumb") == 0);
}

int run_records(bool check, const char* derive, bool spans, const char* file, std::uint64_t limit) {
  // Without --derive this value goes unused, because run lets a null `derive` through only
  // together with --check.
  purgify::cli::Derive which = purgify::cli::Derive::PurgifyOnDrop;
  if (derive != nullptr) {
    if (std::strcmp(derive, "Purgify") == 0) {
      which = purgify::cli::Derive::Purgify;
    } else if (std::strcmp(derive, "PurgifyOnDrop") != 0) {
      // Comes before the input is read, so a misspelt derive is reported at once and does not wait
      // for standard input to end.
      return usage_error("--derive takes Purgify or PurgifyOnDrop");
    }
  }
  std::string text;
  std::string why;
  // A missing file argument means standard input, which read_input knows as "-". The same fallback
  // names the input in the message.
  if (!purgify::cli::read_input(file ? file : "-", limit, text, why)) {
    std::fprintf(stderr, "purgify-expand: cannot read %s: %s\n",
                 purgify::cli::shown_name(file ? file : "-").c_str(), why.c_str());
    return 1;
  }
  std::string out =
      check ? purgify::cli::check_records(text) : purgify::cli::expand_records(text, which, spans);
  purgify::cli::write_all(stdout, out);
  // Records that failed to parse or expand are lines in `out` and leave the status at 0.
  return 0;
}

int run(int argc, char** argv) {
  std::uint64_t max_file_size = purgify::cli::kDefaultMaxFileSize;
  bool records = false;
  bool check = false;
  bool spans = false;
  const char* derive = nullptr;
  const char* color = nullptr;
  std::vector<std::string> paths;
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    if (std::strcmp(a, "--records") == 0) {
      records = true;
    } else if (std::strcmp(a, "--check") == 0) {
      check = true;
    } else if (std::strcmp(a, "--spans") == 0) {
      spans = true;
    } else if (std::strcmp(a, "--derive") == 0) {
      // The next argument is taken as the value even if it starts with a dash. Its spelling is
      // checked later, in run_records.
      if (++i == argc) return usage_error("--derive needs a value");
      derive = argv[i];
    } else if (std::strcmp(a, "--color") == 0) {
      color = "always";
    } else if (std::strncmp(a, "--color=", 8) == 0) {
      color = a + 8;
    } else if (std::strncmp(a, "--max-file-size", 15) == 0 && (a[15] == '=' || a[15] == '\0')) {
      // Accepts both `--max-file-size=1M` and `--max-file-size 1M`. The name is 15 characters
      // long, so the value after the equals sign starts at 16; in the other form the index moves
      // on, so that the value is not taken for a path.
      const char* value = a[15] == '=' ? a + 16 : (++i < argc ? argv[i] : nullptr);
      if (value == nullptr || !purgify::cli::parse_size(value, max_file_size)) {
        return usage_error("--max-file-size takes a number of bytes, with K, M or G");
      }
    } else if (std::strcmp(a, "--help") == 0 || std::strcmp(a, "-h") == 0) {
      std::fputs(kUsage, stdout);
      // Takes effect where it stands: later arguments are not looked at, but a mistake before it
      // has already ended the run.
      return 0;
    } else if (std::strcmp(a, "--version") == 0 || std::strcmp(a, "-V") == 0) {
      std::printf("purgify-expand %s\n", purgify::cli::kVersion);
      return 0;
    } else if (a[0] == '-' && a[1] != '\0') {
      // A lone `-` does not come here and joins the paths as standard input. `--` does and is
      // refused, so a file whose name starts with a dash has to be written like `./-a.rs`.
      return usage_error("unknown option " + purgify::cli::shown_name(a));
    } else {
      paths.emplace_back(a);
    }
  }
  if (records) {
    // True when both are given or neither is: the two sides are equal exactly in those cases.
    if (check == (derive != nullptr)) {
      return usage_error("--records needs exactly one of --check and --derive");
    }
    // Any --color is refused here, even `never`, and its value is not checked.
    if (color != nullptr) return usage_error("--color goes without --records");
    if (paths.size() > 1) return usage_error("--records reads one input");
    return run_records(check, derive, spans, paths.empty() ? nullptr : paths[0].c_str(),
                       max_file_size);
  }
  if (check || derive != nullptr || spans) {
    // Without --records these three would have no effect, so they are refused and not silently
    // ignored.
    return usage_error("--check, --derive and --spans go with --records");
  }
  if (paths.empty()) return usage_error("no input file");
  bool paint = false;
  if (color != nullptr) {
    // The value is checked only now, after the whole command line is known. When --color was given
    // more than once, the last one counts.
    if (std::strcmp(color, "auto") == 0) {
      paint = stdout_wants_color();
    } else if (std::strcmp(color, "always") == 0) {
      paint = true;
    } else if (std::strcmp(color, "never") != 0) {
      return usage_error("--color takes always, auto or never");
    }
  }
  return purgify::cli::expand_paths(paths, purgify::cli::Painter(paint), max_file_size);
}

// The tool's own failure: one line, status 3.
int internal_failure(const char* what, const char* detail = "") {
  // Pushes out what was printed so far, so that it comes before the message when both streams go
  // to one terminal. The result is ignored, since the run has failed already.
  std::fflush(stdout);
  std::fprintf(stderr, "purgify-expand: %s%s\n", what, detail);
  return 3;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    int status = run(argc, argv);
    // A write that failed unseen (--help's, the last buffer's) fails the run.
    return purgify::cli::close_streams() != 0 ? 3 : status;
  } catch (const purgify::cli::WriteFailed& w) {
    return internal_failure("cannot write to ",
                            (std::string(w.stream) + ": " + std::strerror(w.error)).c_str());
  } catch (const std::bad_alloc&) {
    // Stands before the handler for std::exception, from which bad_alloc derives and which would
    // otherwise catch it. The fixed text needs no std::string to be built when memory is short.
    return internal_failure("out of memory");
  } catch (const std::exception& e) {
    return internal_failure("internal error: ", e.what());
  } catch (...) {
    // Catches what does not derive from std::exception, so that it too ends with a message and
    // status 3 and not in std::terminate.
    return internal_failure("internal error");
  }
}
