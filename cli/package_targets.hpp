// The targets of a Cargo package or workspace: which files are crate roots,
// of which kind and edition. `cargo purgify expand`, `purgify-expand CRATE`
// and `cargo purgify audit` all find the files of a package through this.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace purgify::cli {

class Files;

enum class TargetKind { Lib, Bin, Example, Test, Bench };

// "lib", "bin", "example", "test", "bench": cargo's words.
const char* target_kind_name(TargetKind kind);

struct Target {
  std::string package;  // the package's name; empty when found without cargo
  std::string name;
  TargetKind kind = TargetKind::Lib;
  // The crate root, as messages show it: relative to the directory the
  // paths were asked from (see PathBase) when it lies below it.
  std::string root;
  // "2015", "2018", "2021", ...; empty when found without cargo. The parser
  // reads every edition's syntax, so expansion does not depend on it.
  std::string edition;
  // As cargo metadata says (empty when found without cargo): for messages
  // in cargo's own form (`cargo purgify audit --message-format json`).
  std::string package_id;
  std::string manifest_path;  // absolute
  std::string src_path;       // absolute
};

// What a command line selects, in cargo's own terms.
struct TargetSelection {
  // --manifest-path; empty: the Cargo.toml of the current directory or the
  // nearest one above it, as cargo finds it.
  std::string manifest_path;
  // -p/--package, by name; empty: the package of the manifest, or every
  // member when the manifest is the workspace's root.
  std::vector<std::string> packages;
  // --workspace: every member, wherever the manifest is.
  bool workspace = false;
  // --lib, --bins, --bin NAME, ...; none of them (or --all-targets): every
  // target but build scripts.
  bool lib = false;
  bool bins = false;
  bool examples = false;
  bool tests = false;
  bool benches = false;
  bool all_targets = false;
  std::vector<std::string> bin_names;
  std::vector<std::string> example_names;
  std::vector<std::string> test_names;
  std::vector<std::string> bench_names;
};

// How the roots are shown: a path below `absolute_dir` as `shown_as` (a
// directory as the user named it; empty for the current one) and the rest
// of the path; any other path as it is.
struct PathBase {
  std::string absolute_dir;
  std::string shown_as;
};

struct TargetList {
  std::vector<Target> targets;  // libraries first, then bins, examples, tests, benches
  std::string error;            // why there is no list; empty when there is one
  // 0; 1 when cargo could not be run, failed, or printed no metadata that
  // can be read; 2 when the selection names a package or target that does
  // not exist.
  int status = 0;
};

// The selected targets of the package that `cargo metadata --format-version 1
// --no-deps` printed as `json`. `manifest` is the absolute path of the
// manifest the selection starts from.
TargetList select_targets(std::string_view json, const TargetSelection& selection,
                          const std::string& manifest, const PathBase& base);

// Runs `cargo metadata` ($CARGO when set, as cargo sets it for its
// subcommands, else `cargo` on PATH) and selects from what it prints. Paths
// are shown relative to the current directory.
TargetList package_targets(const TargetSelection& selection);

// What cargo says about the package in a directory.
struct CargoAnswer {
  enum class State { NoCargo, Failed, Listed };
  State state = State::NoCargo;
  TargetList list;  // Listed: every target; Failed: `list.error` says why
};

// `cargo metadata` for the package (or workspace) whose Cargo.toml is in
// `dir`: every target, the paths below `dir` shown below it as named.
// NoCargo when there is no cargo to run.
CargoAnswer cargo_targets_in(const std::string& dir);

// The targets cargo finds by itself in the package directory `dir`, for
// when cargo cannot say: src/lib.rs, src/main.rs, src/bin/*.rs and
// src/bin/*/main.rs, and examples/, tests/ and benches/ likewise. Targets
// that Cargo.toml declares at other paths are not found this way.
std::vector<Target> discover_targets(Files& files, const std::string& dir);

}  // namespace purgify::cli
