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

}  // namespace purgify::cli
