// The inputs of file mode: files, stdin, crates followed through their `mod`
// declarations, and directories walked for `.rs` files. The walks keep their
// own stacks, so no depth of directories or modules exhausts the thread's.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "cli.hpp"
#include "input_file.hpp"
#include "package_targets.hpp"

namespace purgify::cli {

// The file system as the walks see it: the real one, or one in memory for
// the fuzz target.
class Files {
 public:
  struct Entry {
    std::string name;
    // Through symbolic links, except that a link to a directory is Other:
    // a walk does not follow it.
    FileKind kind;
    std::string error;  // why its kind is not known, when it is not
  };

  virtual ~Files() = default;
  virtual Probe probe(const std::string& path) = 0;
  // As read_input: a regular file (or "-") within the size limit.
  virtual bool read(const std::string& path, std::string& out, std::string& why) = 0;
  // One text for every path of one file (`..`, symbolic links).
  virtual std::string identity(const std::string& path) = 0;
  virtual bool list(const std::string& dir, std::vector<Entry>& out, std::string& why) = 0;
  // What cargo says are the targets of the package in `dir`
  // (cargo_targets_in); by default there is no cargo to ask.
  virtual CargoAnswer cargo_targets(const std::string& dir);
};

// What is done with each file read, in place of file mode's expansion
// (`cargo purgify audit`).
class FileHandler {
 public:
  virtual ~FileHandler() = default;
  // The files read from now on are of this target's crate.
  virtual void target(const Target& t) = 0;
  virtual FileReport file(SourceFile file, const Painter& painter, Output& out) = 0;
  // After the last file, with the status so far: what the handler made of
  // them.
  virtual void finish(Output& out, int status) = 0;
};

// The crates of `targets`, then `paths` (as purgify-expand's inputs), read
// from the real file system through `handler`, whose finish writes to
// standard output. The exit status as for expand_paths.
int read_through(FileHandler& handler, const std::vector<Target>& targets,
                 const std::vector<std::string>& paths, const Painter& painter,
                 std::uint64_t max_file_size);

// Runs file mode over inputs one at a time, writing as it goes.
class Inputs {
 public:
  Inputs(Files& files, const Painter& painter, Output& out, Output& err,
         FileHandler* handler = nullptr)
      : files_(files), painter_(painter), out_(out), err_(err), handler_(handler) {}

  void path(const std::string& arg);
  // Each target's crate, from its root through its `mod` declarations.
  void targets(const std::vector<Target>& targets);

  // 0, or 1 when an input, a module file or a directory could not be read
  // or an expansion failed.
  int status() const { return status_; }

 private:
  // A file of a crate being read, with the `mod NAME;` declarations it holds.
  struct Open {
    std::string file;
    std::string identity;
    std::uint32_t module;  // in modules_
    bool mod_rs;
    std::vector<OutlineModule> modules;
    std::vector<Scope> scopes;
    std::size_t next = 0;  // the next of `modules` to follow
  };

  Files& files_;
  const Painter& painter_;
  Output& out_;
  Output& err_;
  FileHandler* handler_;
  int status_ = 0;
  std::set<std::string> seen_;  // module files read, so that none is read twice
  std::map<std::string, std::uint32_t> open_modules_;  // identity -> module, for open_
  std::vector<Open> open_;  // the chain of module files from the crate root
  // The module of every file read for a crate (`crate`, or a name below
  // its parent's module: `a::b` for a `mod b;` in an inline `mod a`), so
  // that a deep chain of module files holds no path of its own per file.
  std::vector<Scope> modules_;

  bool expand(const std::string& path, const std::string& name, const std::string& module,
              FileReport& report);
  void diagnostic(Paint label, const std::string& text);
  void error(const std::string& text);
  void walk(const std::string& dir);
  std::vector<Target> package(const std::string& dir);
  void crate(const std::string& root);
  void follow(const OutlineModule& m);
  void enter(const std::string& file, std::uint32_t module, bool mod_rs,
             const OutlineModule* declared);
  std::string module_path(std::uint32_t module) const;
};

}  // namespace purgify::cli
