// `cargo purgify`: the cargo subcommand's entry and what it runs.
#pragma once

#include <cstdint>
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

// The value of `--NAME VALUE` or `--NAME=VALUE` at argv[i] (i moves past a
// separate value); nullptr when argv[i] is not that option, with `missing`
// set when it is but its value is not there.
const char* option_value(int argc, char** argv, int& i, const char* name, bool& missing);

// One option of the target selection that the subcommands share (--lib,
// --bin NAME, -p PKG, --manifest-path PATH, ...) at argv[i]: true when it
// is one (i moves past a separate value). `missing` when it lacks its value.
bool selection_option(int argc, char** argv, int& i, TargetSelection& selection, bool& missing);

// `--color`'s WHEN (nullptr: never): whether to paint; false when WHEN is
// none of always, auto and never.
bool color_choice(const char* when, bool& paint);

// `cargo purgify audit` with the arguments after `audit`: the exit status.
int run_audit(int argc, char** argv, int first);

}  // namespace purgify::cli
