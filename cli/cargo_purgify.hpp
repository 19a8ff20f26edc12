// `cargo purgify`: the cargo subcommand's entry and what it runs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "package_targets.hpp"
#include "paint.hpp"

// The cargo-built `cargo-purgify`'s program, called by its Rust `main`:
// the exit status. Catches every exception.
extern "C" int purgify_cargo_main(int argc, char** argv);

namespace purgify::cli {

// File mode over the crates whose roots `targets` name, each followed
// through its `mod` declarations, on the real file system: the exit status
// as for `expand_paths`.
int expand_targets(const std::vector<Target>& targets, const Painter& painter,
                   std::uint64_t max_file_size);

// What an argument is among the options that `cargo purgify expand` and
// `audit` share: not one of them, one of the target selection (--lib, --bin
// NAME, -p PKG, --manifest-path PATH, ...), another (--color[=WHEN],
// --max-file-size SIZE), or one that is wrong.
enum class SharedOption { Not, Target, Other, Bad };

// Reads the shared option at argv[i] into `selection`, `max_file_size` or
// `color` (i moves past a separate value); Bad with `error` saying why.
SharedOption shared_option(int argc, char** argv, int& i, TargetSelection& selection,
                           std::uint64_t& max_file_size, const char*& color, std::string& error);

// A wrong command line: `msg`, the synopsis of `usage` (its lines before the
// first blank one) and where the whole help is, on standard error; status 2.
int usage_error(const char* usage, const char* help_command, const std::string& msg);

// `cargo purgify audit` with the arguments after `audit`: the exit status.
int run_audit(int argc, char** argv, int first);

}  // namespace purgify::cli
