// File mode on the real file system, writing to standard output and error.
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "cargo_purgify.hpp"
#include "cli.hpp"
#include "inputs.hpp"
#include "stream_write.hpp"

namespace purgify::cli {

namespace fs = std::filesystem;

namespace {

// Connects `Inputs` to the disk and the process's streams. Each entry function builds a
// `RealFiles` and two `StreamOutput`s on its stack, hands them to an `Inputs`, feeds that paths,
// targets or both, and returns the status it gathered. Expanded text goes to stdout and messages
// to stderr.
class RealFiles : public Files {
 public:
  explicit RealFiles(std::uint64_t limit) : limit_(limit) {}

  Probe probe(const std::string& path) override { return probe_path(path); }

  bool read(const std::string& path, std::string& out, std::string& why) override {
    return read_input(path, limit_, out, why);
  }

  std::string identity(const std::string& path) override {
    std::error_code ec;
    // Two spellings of one file, such as `src/a/../b.rs` and `src/b.rs`, must give one key, since
    // `Inputs::enter` finds repeats and cycles by it. On failure the path as given serves, and the
    // read that follows reports the reason.
    fs::path key = fs::weakly_canonical(path, ec);
    return ec ? path : key.string();
  }

  bool list(const std::string& dir, std::vector<Entry>& out, std::string& why) override {
    std::error_code ec;
    fs::directory_iterator it(dir, ec);
    // A failed open or increment leaves the end iterator and sets `ec`. Entries pushed before the
    // failure stay in `out`, and `Inputs::walk` still goes through them after reporting the error.
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
      std::error_code kind_ec;
      fs::file_status own = it->symlink_status(kind_ec);
      fs::file_status target = fs::is_symlink(own) ? it->status(kind_ec) : own;
      FileKind kind = FileKind::Other;
      if (fs::is_regular_file(target)) {
        kind = FileKind::Regular;
      } else if (fs::is_directory(target)) {
        // A link to a directory becomes `Other`, so `Inputs::walk` does not descend into it; a
        // link to a parent directory would otherwise make the walk loop. A link to a regular file
        // still counts as `Regular`.
        kind = fs::is_symlink(own) ? FileKind::Other : FileKind::Directory;
      } else if (fs::is_fifo(target)) {
        kind = FileKind::Fifo;
      } else if (fs::is_character_file(target)) {
        kind = FileKind::CharDevice;
      } else if (fs::is_block_file(target)) {
        kind = FileKind::BlockDevice;
      } else if (fs::is_socket(target)) {
        kind = FileKind::Socket;
      }
      out.push_back(
          Entry{it->path().filename().string(), kind, kind_ec ? kind_ec.message() : std::string()});
    }
    if (ec) why = ec.message();
    return !ec;
  }

  CargoAnswer cargo_targets(const std::string& dir) override { return cargo_targets_in(dir); }

 private:
  std::uint64_t limit_;
};

class StreamOutput : public Output {
 public:
  explicit StreamOutput(FILE* f) : f_(f) {}
  void write(std::string_view text) override { write_all(f_, text); }
  void flush() override { flush_all(f_); }

 private:
  // Borrowed: the destructor does not close it.
  FILE* f_;
};

}  // namespace

int expand_paths(const std::vector<std::string>& paths, const Painter& painter,
                 std::uint64_t max_file_size) {
  RealFiles files(max_file_size);
  StreamOutput out(stdout);
  StreamOutput err(stderr);
  Inputs inputs(files, painter, out, err);
  for (const std::string& p : paths) inputs.path(p);
  return inputs.status();
}

int expand_targets(const std::vector<Target>& targets, const Painter& painter,
                   std::uint64_t max_file_size) {
  RealFiles files(max_file_size);
  StreamOutput out(stdout);
  StreamOutput err(stderr);
  Inputs inputs(files, painter, out, err);
  inputs.targets(targets);
  return inputs.status();
}

int read_through(FileHandler& handler, const std::vector<Target>& targets,
                 const std::vector<std::string>& paths, const Painter& painter,
                 std::uint64_t max_file_size) {
  RealFiles files(max_file_size);
  StreamOutput out(stdout);
  StreamOutput err(stderr);
  Inputs inputs(files, painter, out, err, &handler);
  inputs.targets(targets);
  for (const std::string& p : paths) inputs.path(p);
  // Comes after the last input, so the handler gets the status of the whole run. `Inputs` flushes
  // after each file, hence the separate flush for what is written here.
  handler.finish(out, inputs.status());
  out.flush();
  return inputs.status();
}

}  // namespace purgify::cli
