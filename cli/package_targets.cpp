// The targets of a package, from `cargo metadata` (run as a child process,
// its JSON read here) or, without cargo, by cargo's own file-name rules.
#include "package_targets.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "child_process.hpp"
#include "inputs.hpp"
#include "json.hpp"

namespace purgify::cli {

namespace fs = std::filesystem;

namespace {

// The most that `cargo metadata` may print: far more than a workspace of
// thousands of members does.
constexpr std::size_t kMetadataLimit = std::size_t{64} << 20;

// Works on the text alone: the file system is not asked and symbolic links stay unresolved.
// `/w/./a/../Cargo.toml` becomes `/w/Cargo.toml`. Manifest paths are compared as strings later, so
// both sides must pass through here.
std::string normal(const std::string& path) { return fs::path(path).lexically_normal().string(); }

// With `absolute_dir` `/w/app` and `shown_as` `app`, `/w/app/src/lib.rs` is shown as
// `app/src/lib.rs`. `/w/application/x.rs` stays whole, because the prefix must end at a `/`.
std::string shown(const std::string& path, const PathBase& base) {
  std::string p = normal(path);
  const std::string& dir = base.absolute_dir;
  // The size test comes before the index: it guarantees that `p[dir.size()]` exists and that
  // something is left after the slash.
  if (!dir.empty() && p.size() > dir.size() + 1 && p.compare(0, dir.size(), dir) == 0 &&
      p[dir.size()] == '/') {
    // The remainder is taken from after the slash; with a leading `/` it would be an absolute path
    // and replace `shown_as` when joined.
    return (fs::path(base.shown_as) / p.substr(dir.size() + 1)).lexically_normal().string();
  }
  return p;
}

// Only the first kind decides, so `["lib", "cdylib"]` is a Lib. Every word but the four tested
// falls to Lib too, including `custom-build`, which read_package has to drop itself. False when
// `kinds` is not an array that starts with a string.
bool kind_of(const JsonValue& kinds, TargetKind& kind) {
  if (kinds.kind != JsonValue::Kind::Array || kinds.items.empty() ||
      kinds.items[0].kind != JsonValue::Kind::String) {
    return false;
  }
  const std::string& k = kinds.items[0].text;
  kind = k == "bin"       ? TargetKind::Bin
         : k == "example" ? TargetKind::Example
         : k == "test"    ? TargetKind::Test
         : k == "bench"   ? TargetKind::Bench
                          : TargetKind::Lib;
  return true;
}

// A string of the metadata that names a file: absolute, no NUL byte.
bool is_file_name(const std::string* s) {
  // An embedded NUL would end the path early wherever it is passed on as a C string.
  return s != nullptr && !s->empty() && s->find('\0') == std::string::npos &&
         fs::path(*s).is_absolute();
}

// One package of the metadata, read; false with `error` when it is not
// what cargo prints.
struct Package {
  std::string name;
  // Normalised, so that choose_packages can compare it with the wanted manifest by `==`.
  std::string manifest;
  std::vector<Target> targets;
};

// One malformed target rejects the whole package. `out` may then be half filled, so a caller must
// not use it after false.
bool read_package(const JsonValue& p, const PathBase& base, Package& out, std::string& error) {
  const std::string* name = p.string("name");
  const std::string* manifest = p.string("manifest_path");
  const JsonValue* targets = p.get("targets");
  if (name == nullptr || !is_file_name(manifest) || targets == nullptr ||
      targets->kind != JsonValue::Kind::Array) {
    error = "a package without a name, a manifest_path or targets";
    return false;
  }
  // May be null: a target's own edition comes first, then this one, then an empty string. A
  // missing edition is no error.
  const std::string* package_edition = p.string("edition");
  out.name = *name;
  out.manifest = normal(*manifest);
  for (const JsonValue& t : targets->items) {
    const std::string* target_name = t.string("name");
    const std::string* src = t.string("src_path");
    const JsonValue* kinds = t.get("kind");
    Target target;
    if (target_name == nullptr || !is_file_name(src) || kinds == nullptr ||
        !kind_of(*kinds, target.kind)) {
      error = "a target of package `" + *name + "` without a name, a kind or an absolute src_path";
      return false;
    }
    // kind_of has already established that `items[0]` exists and is a string. Because the skip
    // follows the checks, a malformed build script still fails the package.
    if (kinds->items[0].text == "custom-build") continue;  // build scripts are not read
    const std::string* edition = t.string("edition");
    if (edition == nullptr) edition = package_edition;
    target.package = *name;
    target.name = *target_name;
    // Only `root` is rewritten for display; `src_path` below keeps the path exactly as cargo
    // printed it.
    target.root = shown(*src, base);
    target.edition = edition != nullptr ? *edition : std::string();
    const std::string* id = p.string("id");
    target.package_id = id != nullptr ? *id : std::string();
    target.manifest_path = out.manifest;
    target.src_path = *src;
    out.targets.push_back(std::move(target));
  }
  return true;
}

// `packages` and `workspace` do not count as narrowing: `-p a` alone still means every target of
// `a`, while `--bin x` alone leaves out the library and the rest.
bool wants_all(const TargetSelection& s) {
  return s.all_targets ||
         !(s.lib || s.bins || s.examples || s.tests || s.benches || !s.bin_names.empty() ||
           !s.example_names.empty() || !s.test_names.empty() || !s.bench_names.empty());
}

bool named(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// Whether the selection asks for `t`, besides --all-targets.
bool selected(const TargetSelection& s, const Target& t) {
  switch (t.kind) {
    case TargetKind::Lib: return s.lib;
    case TargetKind::Bin: return s.bins || named(s.bin_names, t.name);
    case TargetKind::Example: return s.examples || named(s.example_names, t.name);
    case TargetKind::Test: return s.tests || named(s.test_names, t.name);
    case TargetKind::Bench: return s.benches || named(s.bench_names, t.name);
  }
  return false;
}

// The first of `names` that no target of `kind` has; empty when all do.
std::string missing_name(const std::vector<std::string>& names, TargetKind kind,
                         const std::vector<const Package*>& packages) {
  // The packages are searched together, so a name is found when any one of them has it. The kind
  // must match as well: an example `x` does not satisfy `--bin x`.
  for (const std::string& n : names) {
    bool found = false;
    for (const Package* p : packages) {
      for (const Target& t : p->targets) found = found || (t.kind == kind && t.name == n);
    }
    if (!found) return n;
  }
  return std::string();
}

TargetList failure(int status, std::string error) {
  TargetList list;
  list.status = status;
  list.error = std::move(error);
  return list;
}

// The packages the selection starts from: those it names, or the one of
// `manifest`, or every member when `manifest` is the workspace's root.
bool choose_packages(const std::vector<Package>& all, const JsonValue& doc,
                     const TargetSelection& selection, const std::string& manifest,
                     std::vector<const Package*>& chosen, TargetList& list) {
  // Named packages win over both the manifest and `--workspace`, and keep the order in which they
  // were named. The pointers put in `chosen` lead into `all`, which must not be resized or
  // destroyed while they are in use.
  for (const std::string& name : selection.packages) {
    auto it =
        std::find_if(all.begin(), all.end(), [&](const Package& p) { return p.name == name; });
    if (it == all.end()) {
      list = failure(2, "no package `" + name + "` in the workspace");
      return false;
    }
    // A package named twice is taken once, so its targets are not listed twice.
    if (std::find(chosen.begin(), chosen.end(), &*it) == chosen.end()) chosen.push_back(&*it);
  }
  if (!selection.packages.empty()) return true;
  std::string wanted = normal(manifest);
  const std::string* root = doc.string("workspace_root");
  // With the root `/w`, the manifest `/w/Cargo.toml` takes in every member, but `/w/a/Cargo.toml`
  // only its own package unless `--workspace` is given.
  bool workspace_root =
      selection.workspace || (root != nullptr && normal(*root + "/Cargo.toml") == wanted);
  // The manifest's own package first, then the other members.
  for (const Package& p : all) {
    // Adds nothing for a workspace manifest that has no package of its own; the second loop then
    // supplies all the members.
    if (p.manifest == wanted) chosen.push_back(&p);
  }
  for (const Package& p : all) {
    if (workspace_root && p.manifest != wanted) chosen.push_back(&p);
  }
  if (chosen.empty()) {
    list = failure(1, "cargo metadata lists no package with the manifest " + wanted);
    return false;
  }
  return true;
}

// The targets of `packages` that the selection asks for, libraries first
// within each package; or why there are none.
TargetList pick(const std::vector<const Package*>& packages, const TargetSelection& selection) {
  struct Name {
    const std::vector<std::string>* names;
    TargetKind kind;
  };
  // Names are checked before anything is picked, so a misspelt `--bin` is an error even beside
  // `--all-targets`.
  for (const Name& n : {Name{&selection.bin_names, TargetKind::Bin},
                        Name{&selection.example_names, TargetKind::Example},
                        Name{&selection.test_names, TargetKind::Test},
                        Name{&selection.bench_names, TargetKind::Bench}}) {
    std::string missing = missing_name(*n.names, n.kind, packages);
    if (!missing.empty()) {
      return failure(
          2, std::string("no ") + target_kind_name(n.kind) + " target named `" + missing + "`");
    }
  }
  bool all = wants_all(selection);
  TargetList list;
  bool lib = false;
  for (const Package* p : packages) {
    // Where this package's targets begin. Sorting from here on, not the whole list, keeps the
    // packages in their chosen order.
    std::size_t first = list.targets.size();
    for (const Target& t : p->targets) {
      if (all || selected(selection, t)) list.targets.push_back(t);
      lib = lib || t.kind == TargetKind::Lib;
    }
    // Relies on the order of the TargetKind enumerators, Lib being the lowest. Stability keeps
    // cargo's order among targets of one kind.
    std::stable_sort(list.targets.begin() + static_cast<std::ptrdiff_t>(first), list.targets.end(),
                     [](const Target& a, const Target& b) { return a.kind < b.kind; });
  }
  // One library among all the packages is enough. `--bins` and the like have no such check: when
  // nothing matches them, the list is empty with status 0.
  if (selection.lib && !lib) return failure(2, "no library target in the selected packages");
  return list;
}

// An empty CARGO counts as unset.
std::string cargo_program() {
  const char* cargo = std::getenv("CARGO");
  return cargo != nullptr && *cargo != '\0' ? cargo : "cargo";
}

// `cargo metadata` for `manifest`: its JSON, or the state and why not.
CargoAnswer::State run_metadata(const std::string& manifest, std::string& json,
                                std::string& error) {
  std::string cargo = cargo_program();
  // `--format-version 1` pins the layout that select_targets reads, and `--no-deps` keeps
  // dependencies out of the package list.
  ChildResult r = run_child(
      {cargo, "metadata", "--format-version", "1", "--no-deps", "--manifest-path", manifest},
      kMetadataLimit);
  if (r.start_error != 0) {
    error = "cannot run `" + cargo + "`: " + std::strerror(r.start_error);
    // A program that does not exist is told apart from other start errors, so that callers of
    // cargo_targets_in can see that there is no cargo.
    return r.start_error == ENOENT ? CargoAnswer::State::NoCargo : CargoAnswer::State::Failed;
  }
  if (!r.success()) {
    while (!r.err.empty() && (r.err.back() == '\n' || r.err.back() == '\r')) r.err.pop_back();
    error = "`" + cargo + " metadata` failed (" + r.status_text() + ")" +
            (r.err.empty() ? std::string() : ":\n" + r.err);
    return CargoAnswer::State::Failed;
  }
  json = std::move(r.out);
  return CargoAnswer::State::Listed;
}

}  // namespace

const char* target_kind_name(TargetKind kind) {
  switch (kind) {
    case TargetKind::Lib: return "lib";
    case TargetKind::Bin: return "bin";
    case TargetKind::Example: return "example";
    case TargetKind::Test: return "test";
    case TargetKind::Bench: return "bench";
  }
  return "lib";
}

// Every package is read before any is chosen, so a malformed one fails the call even if the
// selection would not include it.
TargetList select_targets(std::string_view json, const TargetSelection& selection,
                          const std::string& manifest, const PathBase& base) {
  JsonValue doc;
  std::string why;
  if (!parse_json(json, doc, why)) {
    return failure(1, "cargo metadata printed no JSON that can be read: " + why);
  }
  const JsonValue* packages = doc.get("packages");
  if (packages == nullptr || packages->kind != JsonValue::Kind::Array) {
    return failure(1, "cargo metadata printed no list of packages");
  }
  // Sized once and never grown afterwards, since `chosen` holds pointers to its elements; pick
  // copies the targets out before it goes away.
  std::vector<Package> all(packages->items.size());
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (!read_package(packages->items[i], base, all[i], why)) {
      return failure(1, "cargo metadata printed " + why);
    }
  }
  std::vector<const Package*> chosen;
  TargetList list;
  if (!choose_packages(all, doc, selection, manifest, chosen, list)) return list;
  return pick(chosen, selection);
}

TargetList package_targets(const TargetSelection& selection) {
  std::error_code ec;
  fs::path cwd = fs::current_path(ec);
  if (ec) return failure(1, "cannot read the current directory: " + ec.message());
  fs::path manifest;
  if (!selection.manifest_path.empty()) {
    // Joining with an absolute `manifest_path` yields that path alone; a relative one is taken
    // from `cwd`.
    manifest = (cwd / selection.manifest_path).lexically_normal();
  } else {
    // The nearest Cargo.toml, as cargo finds it.
    for (fs::path dir = cwd;; dir = dir.parent_path()) {
      // An error from this test counts as no file here, and the search goes on upwards.
      if (fs::is_regular_file(dir / "Cargo.toml", ec)) {
        manifest = dir / "Cargo.toml";
        break;
      }
      // The root directory is its own parent, which is what ends the loop.
      if (dir == dir.parent_path()) {
        return failure(1, "no Cargo.toml in " + cwd.string() + " or any directory above it");
      }
    }
  }
  std::string json;
  std::string error;
  if (run_metadata(manifest.string(), json, error) != CargoAnswer::State::Listed) {
    return failure(1, error);
  }
  // With `shown_as` empty, `src/lib.rs` below the current directory is shown just so.
  return select_targets(json, selection, manifest.string(), PathBase{cwd.string(), ""});
}

CargoAnswer cargo_targets_in(const std::string& dir) {
  CargoAnswer answer;
  std::error_code ec;
  fs::path absolute = fs::absolute(dir, ec).lexically_normal();
  if (ec) {
    answer.state = CargoAnswer::State::Failed;
    answer.list = failure(1, "cannot name " + dir + " absolutely: " + ec.message());
    return answer;
  }
  // Normalising keeps a trailing slash, as in `/w/app/`. It has to go, because `shown` expects the
  // `/` right after `absolute_dir`; a lone `/` is kept.
  std::string base = absolute.string();
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  std::string manifest = base + "/Cargo.toml";
  std::string json;
  std::string error;
  answer.state = run_metadata(manifest, json, error);
  if (answer.state == CargoAnswer::State::Listed) {
    // A default selection narrows nothing, so every target comes back, and those of all members
    // when `dir` is the workspace's root.
    answer.list = select_targets(json, TargetSelection(), manifest, PathBase{base, dir});
    // Cargo ran, but its output could not be used: Listed must not be reported along with an
    // error.
    if (!answer.list.error.empty()) answer.state = CargoAnswer::State::Failed;
  } else {
    answer.list = failure(1, error);
  }
  return answer;
}

}  // namespace purgify::cli
