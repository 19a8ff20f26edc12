// The inputs of file mode: files, stdin, crates followed through their `mod`
// declarations, and directories walked for `.rs` files.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "cli.hpp"

namespace purgify::cli {

namespace fs = std::filesystem;

bool read_input(const std::string& path, std::string& out) {
  bool from_stdin = path == "-";
  FILE* f = from_stdin ? stdin : std::fopen(path.c_str(), "rb");
  if (f == nullptr) return false;
  char buf[65536];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
  bool ok = std::ferror(f) == 0;
  if (!from_stdin) std::fclose(f);
  return ok;
}

namespace {

bool is_file(const fs::path& p) {
  std::error_code ec;
  return fs::is_regular_file(p, ec);
}

// A module's name as its file names it: `mod r#type;` lives in `type.rs`.
std::string unraw(const std::string& name) {
  return name.rfind("r#", 0) == 0 ? name.substr(2) : name;
}

class Run {
 public:
  explicit Run(const Painter& painter) : painter_(painter) {}

  int status() const { return status_; }

  void path(const std::string& arg) {
    std::error_code ec;
    fs::path p(arg);
    if (arg == "-" || !fs::is_directory(p, ec)) {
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
    } else if (is_file(p / "Cargo.toml") &&
               (is_file(p / "src/lib.rs") || is_file(p / "src/main.rs"))) {
      for (const char* root : {"src/lib.rs", "src/main.rs"}) {
        if (is_file(p / root)) module_file((p / root).lexically_normal(), "crate", true);
      }
    } else {
      walk(p);
    }
  }

 private:
  const Painter& painter_;
  int status_ = 0;
  std::set<fs::path> seen_;  // module files read, so that none is read twice

  // Reads and expands one file; false when it cannot be read.
  bool expand(const std::string& path, const std::string& name, const std::string& module,
              FileReport& report) {
    SourceFile file{name, {}, module};
    if (!read_input(path, file.text)) {
      std::fprintf(stderr, "purgify-expand: cannot read %s: %s\n", name.c_str(),
                   std::strerror(errno));
      status_ = 1;
      return false;
    }
    report = expand_file(file, painter_);
    std::fwrite(report.out.data(), 1, report.out.size(), stdout);
    std::fflush(stdout);
    std::fputs(report.notes.c_str(), stderr);
    if (report.failed) status_ = 1;
    return true;
  }

  // A file of a walked directory: its `mod NAME;` files are walked too.
  void alone(const std::string& path, const std::string& name) {
    FileReport report;
    expand(path, name, "", report);
  }

  void diagnostic(Paint label, const std::string& text) const {
    std::string line;
    painter_.diagnostic(line, label, text);
    std::fputs(line.c_str(), stderr);
  }

  void walk(const fs::path& dir) {
    std::vector<fs::path> files;
    std::error_code ec;
    fs::recursive_directory_iterator it(dir, ec);
    for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
      std::string leaf = it->path().filename().string();
      if (it->is_directory(ec)) {
        // Build output and hidden directories hold no sources of the crate.
        if (leaf == "target" || leaf[0] == '.') it.disable_recursion_pending();
      } else if (it->path().extension() == ".rs" && it->is_regular_file(ec)) {
        files.push_back(it->path());
      }
    }
    if (ec) {
      std::fprintf(stderr, "purgify-expand: cannot list %s: %s\n", dir.string().c_str(),
                   ec.message().c_str());
      status_ = 1;
    }
    std::sort(files.begin(), files.end());
    for (const fs::path& f : files) {
      std::string name = f.lexically_normal().string();
      alone(name, name);
    }
  }

  // A file of a crate: `mod_rs` for the crate root, `mod.rs` and files named
  // by `#[path]`, whose module files sit beside them rather than in a
  // directory of their own name.
  void module_file(const fs::path& file, const std::string& module, bool mod_rs) {
    std::error_code ec;
    fs::path key = fs::weakly_canonical(file, ec);
    if (!seen_.insert(ec ? file : key).second) return;
    FileReport report;
    if (!expand(file.string(), file.string(), module, report)) return;
    fs::path children = mod_rs ? file.parent_path() : file.parent_path() / file.stem();
    for (const OutlineModule& m : report.modules) {
      fs::path dir = children;
      for (const std::string& d : m.inline_dirs) dir /= unraw(d);
      if (m.has_path) {
        // Outside inline modules a path is relative to the declaring file's
        // directory; inside them, to the directory their names make.
        fs::path base = m.inline_dirs.empty() ? file.parent_path() : dir;
        module_file((base / m.path).lexically_normal(), m.module, true);
        continue;
      }
      fs::path own = (dir / (unraw(m.name) + ".rs")).lexically_normal();
      fs::path in_dir = (dir / unraw(m.name) / "mod.rs").lexically_normal();
      if (is_file(own)) {
        module_file(own, m.module, false);
      } else if (is_file(in_dir)) {
        module_file(in_dir, m.module, true);
      } else {
        diagnostic(Paint::Warning, m.location + ": no file for module " + m.module + " (neither " +
                                       own.string() + " nor " + in_dir.string() + ")");
      }
    }
  }
};

}  // namespace

int expand_paths(const std::vector<std::string>& paths, const Painter& painter) {
  Run run(painter);
  for (const std::string& p : paths) run.path(p);
  return run.status();
}

}  // namespace purgify::cli
