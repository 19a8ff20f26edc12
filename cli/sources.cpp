// The inputs of file mode: files, stdin, crates followed through their `mod`
// declarations, and directories walked for `.rs` files.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "cli.hpp"
#include "inputs.hpp"
#include "shown_name.hpp"

namespace purgify::cli {

namespace fs = std::filesystem;

namespace {

// The longest module path that headers and messages show in full.
constexpr std::size_t kShownModuleBytes = 256;

// A module's name as its file names it: `mod r#type;` lives in `type.rs`.
std::string unraw(const std::string& name) {
  return name.rfind("r#", 0) == 0 ? name.substr(2) : name;
}

}  // namespace

void Inputs::path(const std::string& arg) {
  fs::path p(arg);
  if (arg == "-" || files_.probe(arg).kind != FileKind::Directory) {
    FileReport report;
    if (expand(arg, arg == "-" ? "<stdin>" : arg, "", report) && !report.modules.empty()) {
      const OutlineModule& first = report.modules.front();
      std::size_t more = report.modules.size() - 1;
      diagnostic(Paint::Note,
                 first.location + ": module files (mod " + first.name + ";" +
                     (more > 0 ? " and " + std::to_string(more) + " more" : std::string()) +
                     ") are not read for a file given alone; give the crate's directory "
                     "to follow them");
    }
    return;
  }
  auto is_file = [&](const fs::path& f) {
    return files_.probe(f.string()).kind == FileKind::Regular;
  };
  if (is_file(p / "Cargo.toml")) {
    std::vector<Target> found = package(arg);
    if (!found.empty()) {
      targets(found);
      return;
    }
  }
  walk(arg);
}

void Inputs::targets(const std::vector<Target>& targets) {
  for (const Target& t : targets) {
    if (handler_ != nullptr) handler_->target(t);
    crate(t.root);
  }
}

// The targets of the package in `dir`: those cargo lists, else those it
// would find by their file names (with a note when cargo failed); none
// when there are none of either, and the directory is walked.
std::vector<Target> Inputs::package(const std::string& dir) {
  CargoAnswer answer = files_.cargo_targets(dir);
  if (answer.state == CargoAnswer::State::Listed) return answer.list.targets;
  std::vector<Target> found = discover_targets(files_, dir);
  if (answer.state == CargoAnswer::State::Failed) {
    diagnostic(Paint::Note, (fs::path(dir) / "Cargo.toml").lexically_normal().string() +
                                (found.empty() ? ": every .rs file below it is read"
                                               : ": the targets are those cargo finds by their "
                                                 "file names") +
                                ", since " + answer.list.error);
  }
  return found;
}

CargoAnswer Files::cargo_targets(const std::string& /*dir*/) { return CargoAnswer(); }

// Reads and expands one file; false when it cannot be read.
bool Inputs::expand(const std::string& path, const std::string& name, const std::string& module,
                    FileReport& report) {
  SourceFile file{shown_name(name), {}, module};
  std::string why;
  if (!files_.read(path, file.text, why)) {
    error("cannot read " + file.name + ": " + why);
    return false;
  }
  report = handler_ != nullptr ? handler_->file(std::move(file), painter_, out_)
                               : expand_file(std::move(file), painter_, out_);
  out_.flush();
  err_.write(report.notes);
  if (report.failed) status_ = 1;
  return true;
}

void Inputs::diagnostic(Paint label, const std::string& text) {
  std::string line;
  painter_.diagnostic(line, label, text);
  err_.write(line);
}

void Inputs::error(const std::string& text) {
  err_.write("purgify-expand: " + text + "\n");
  status_ = 1;
}

// Every `.rs` file below `dir`, in path order, build output and hidden
// directories left out. A directory that cannot be listed is named, and the
// walk goes on without it.
void Inputs::walk(const std::string& dir) {
  std::vector<fs::path> files;
  std::vector<fs::path> dirs{fs::path(dir)};
  std::vector<Files::Entry> entries;
  while (!dirs.empty()) {
    fs::path d = std::move(dirs.back());
    dirs.pop_back();
    entries.clear();
    std::string why;
    if (!files_.list(d.string(), entries, why)) {
      error("cannot list " + shown_name(d.string()) + ": " + why);
    }
    for (const Files::Entry& e : entries) {
      fs::path p = d / e.name;
      if (!e.error.empty()) {
        error("cannot read " + shown_name(p.string()) + ": " + e.error);
      } else if (e.kind == FileKind::Directory) {
        // Build output and hidden directories hold no sources of the crate.
        if (e.name != "target" && e.name[0] != '.') dirs.push_back(p);
      } else if (p.extension() == ".rs") {
        if (e.kind == FileKind::Regular) {
          files.push_back(p);
        } else if (e.kind != FileKind::Other) {
          error("not read: " + shown_name(p.lexically_normal().string()) + " is " +
                kind_name(e.kind) + ", not a regular file");
        }
      }
    }
  }
  std::sort(files.begin(), files.end());
  for (const fs::path& f : files) {
    std::string name = f.lexically_normal().string();
    FileReport report;
    expand(name, name, "", report);
  }
}

// A crate from its root file through its `mod NAME;` declarations, depth
// first in the order they are declared. `open_` is the chain of files from
// the root to the one being followed.
void Inputs::crate(const std::string& root) {
  modules_.push_back(Scope{kFileScope, "crate", true});
  enter(root, static_cast<std::uint32_t>(modules_.size() - 1), true, nullptr);
  while (!open_.empty()) {
    Open& top = open_.back();
    if (top.next == top.modules.size()) {
      open_modules_.erase(top.identity);
      open_.pop_back();
      continue;
    }
    OutlineModule m = top.modules[top.next++];
    follow(m);
  }
}

// The file of a module declared in the last open file.
void Inputs::follow(const OutlineModule& m) {
  const Open& from = open_.back();
  fs::path file(from.file);
  // `mod_rs` for the crate root, `mod.rs` and files named by `#[path]`,
  // whose module files sit beside them rather than in a directory of their
  // own name.
  fs::path dir = from.mod_rs ? file.parent_path() : file.parent_path() / file.stem();
  std::vector<std::string> inline_dirs = scope_names(from.scopes, m.scope);
  for (const std::string& d : inline_dirs) dir /= unraw(d);
  inline_dirs.push_back(m.name);
  modules_.push_back(Scope{from.module, join_path(inline_dirs), true});
  auto module = static_cast<std::uint32_t>(modules_.size() - 1);
  auto not_regular = [&](const fs::path& p, FileKind kind) {
    diagnostic(Paint::Warning, m.location + ": the file of module " + module_path(module) + ", " +
                                   shown_name(p.string()) + ", is " + kind_name(kind) +
                                   ", not a regular file; not read");
    status_ = 1;
  };
  if (m.has_path && m.path.find('\0') != std::string::npos) {
    diagnostic(Paint::Warning, m.location + ": the path of module " + module_path(module) + ", \"" +
                                   shown_name(m.path) +
                                   "\", holds a NUL byte, which names no file; not read");
    status_ = 1;
    return;
  }
  if (m.has_path) {
    // Outside inline modules a path is relative to the declaring file's
    // directory; inside them, to the directory their names make.
    fs::path base = m.scope == kFileScope ? file.parent_path() : dir;
    fs::path p = (base / m.path).lexically_normal();
    FileKind kind = files_.probe(p.string()).kind;
    if (kind != FileKind::Regular && kind != FileKind::Missing) {
      not_regular(p, kind);
    } else {
      enter(p.string(), module, true, &m);
    }
    return;
  }
  fs::path own = (dir / (unraw(m.name) + ".rs")).lexically_normal();
  fs::path in_dir = (dir / unraw(m.name) / "mod.rs").lexically_normal();
  Probe own_probe = files_.probe(own.string());
  FileKind own_kind = own_probe.kind;
  Probe in_dir_probe = own_kind == FileKind::Regular ? Probe{} : files_.probe(in_dir.string());
  FileKind in_dir_kind = in_dir_probe.kind;
  if (own_kind == FileKind::Regular) {
    enter(own.string(), module, false, &m);
  } else if (in_dir_kind == FileKind::Regular) {
    enter(in_dir.string(), module, true, &m);
  } else if (own_probe.error != 0 || in_dir_probe.error != 0) {
    // There but not to be examined (a directory without permissions on the
    // way, a symbolic link loop): the read names the system's reason.
    bool own_failed = own_probe.error != 0;
    enter((own_failed ? own : in_dir).string(), module, !own_failed, &m);
  } else if (own_kind != FileKind::Missing) {
    not_regular(own, own_kind);
  } else if (in_dir_kind != FileKind::Missing) {
    not_regular(in_dir, in_dir_kind);
  } else {
    diagnostic(Paint::Warning, m.location + ": no file for module " + module_path(module) +
                                   " (neither " + shown_name(own.string()) + " nor " +
                                   shown_name(in_dir.string()) + ")");
  }
}

// Reads a module file and opens it for its own `mod` declarations, unless
// it was read before: as a module that contains this one (a cycle, which
// is named), or elsewhere.
void Inputs::enter(const std::string& file, std::uint32_t module, bool mod_rs,
                   const OutlineModule* declared) {
  std::string id = files_.identity(file);
  auto cycle = open_modules_.find(id);
  if (declared != nullptr && cycle != open_modules_.end()) {
    diagnostic(Paint::Warning, declared->location + ": module " + module_path(module) + " is " +
                                   shown_name(file) + ", which is already being read as module " +
                                   module_path(cycle->second) + " (a cycle); not read again");
    return;
  }
  if (!seen_.insert(id).second) return;
  FileReport report;
  if (!expand(file, file, module_path(module), report)) return;
  open_modules_.emplace(id, module);
  open_.push_back(
      Open{file, id, module, mod_rs, std::move(report.modules), std::move(report.scopes), 0});
}

// In full, or past kShownModuleBytes `crate::...` and as many of its last
// names as fit: a deep chain of module files does not repeat the whole
// chain in the header of every file, so the output stays linear in the input.
std::string Inputs::module_path(std::uint32_t module) const {
  std::vector<std::string> names;  // innermost first
  std::size_t bytes = 0;
  bool cut = false;
  for (std::uint32_t m = module; m != kFileScope; m = modules_[m].parent) {
    bytes += modules_[m].name.size() + 2;
    if (bytes > kShownModuleBytes) {
      cut = true;
      break;
    }
    names.push_back(modules_[m].name);
  }
  if (cut) names.emplace_back("crate::...");
  std::reverse(names.begin(), names.end());
  return join_path(names);
}

}  // namespace purgify::cli
