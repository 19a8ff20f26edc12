// purgify-expand's scan and module walk on a crate made of the bytes: the
// first part is src/lib.rs, then each line `//--- PATH` starts another file
// (`PATH!fifo`, `PATH!dev` make it a FIFO or a device). Files live in
// memory. What must hold: the walk ends, with status 0 or 1, reads no file
// twice and nothing that is not a regular file, and the same crate gives the
// same output; each part alone, in file mode, ends too.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "../cli/cli.hpp"
#include "../cli/inputs.hpp"
#include "fuzz_support.hpp"

namespace {

namespace fs = std::filesystem;
using purgify::cli::FileKind;

struct File {
  FileKind kind;
  std::string text;
};

class MemoryFiles : public purgify::cli::Files {
 public:
  std::map<std::string, File> files;
  std::set<std::string> read_paths;

  static std::string normal(const std::string& p) {
    return fs::path(p).lexically_normal().string();
  }

  purgify::cli::Probe probe(const std::string& path) override {
    std::string p = normal(path);
    auto it = files.find(p);
    if (it != files.end()) return {it->second.kind, 0};
    auto below = files.lower_bound(p + "/");
    if (below != files.end() && below->first.rfind(p + "/", 0) == 0) {
      return {FileKind::Directory, 0};
    }
    return {FileKind::Missing, 0};
  }

  bool read(const std::string& path, std::string& out, std::string& why) override {
    std::string p = normal(path);
    auto it = files.find(p);
    if (it == files.end() || it->second.kind != FileKind::Regular) {
      why = "not readable";
      return false;
    }
    purgify::fuzz::check(read_paths.insert(p).second, "a file read twice", p);
    out = it->second.text;
    return true;
  }

  std::string identity(const std::string& path) override { return normal(path); }

  bool list(const std::string& dir, std::vector<Entry>& out, std::string& why) override {
    std::string prefix = normal(dir) + "/";
    std::set<std::string> names;
    for (auto it = files.lower_bound(prefix); it != files.end() && it->first.rfind(prefix, 0) == 0;
         ++it) {
      std::string rest = it->first.substr(prefix.size());
      std::size_t slash = rest.find('/');
      std::string name = rest.substr(0, slash);
      if (!names.insert(name).second) continue;
      out.push_back(
          Entry{name, slash == std::string::npos ? it->second.kind : FileKind::Directory, {}});
    }
    if (names.empty()) why = "no such directory";
    return !names.empty();
  }
};

class Collect : public purgify::cli::Output {
 public:
  std::string text;
  void write(std::string_view t) override { text += t; }
};

// Splits the input into the files of a crate `k`.
void make_crate(std::string_view data, MemoryFiles& files) {
  files.files["k/Cargo.toml"] = File{FileKind::Regular, "[package]\n"};
  std::string path = "k/src/lib.rs";
  std::size_t start = 0;
  auto add = [&](std::size_t end) {
    FileKind kind = FileKind::Regular;
    std::string p = path;
    if (p.size() > 5 && p.compare(p.size() - 5, 5, "!fifo") == 0) {
      kind = FileKind::Fifo;
      p.resize(p.size() - 5);
    } else if (p.size() > 4 && p.compare(p.size() - 4, 4, "!dev") == 0) {
      kind = FileKind::CharDevice;
      p.resize(p.size() - 4);
    }
    p = MemoryFiles::normal("k/src/" + p);
    if (p.rfind("k/", 0) == 0 && p != "k/Cargo.toml") {
      files.files[p] = File{kind, std::string(data.substr(start, end - start))};
    }
  };
  path = "lib.rs";
  for (;;) {
    std::size_t mark = data.find("\n//--- ", start);
    if (mark == std::string_view::npos) break;
    add(mark + 1);
    std::size_t name = mark + 7;
    std::size_t eol = data.find('\n', name);
    if (eol == std::string_view::npos) eol = data.size();
    path = std::string(data.substr(name, eol - name));
    start = eol == data.size() ? eol : eol + 1;
  }
  add(data.size());
}

std::string run(MemoryFiles& files, int& status) {
  purgify::cli::Painter painter(false);
  Collect out;
  Collect err;
  purgify::cli::Inputs inputs(files, painter, out, err);
  inputs.path("k");
  status = inputs.status();
  return out.text + err.text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  MemoryFiles first;
  make_crate(text, first);
  int status = 0;
  std::string once = run(first, status);
  purgify::fuzz::check(status == 0 || status == 1, "exit status");
  for (const std::string& p : first.read_paths) {
    purgify::fuzz::check(first.files[p].kind == FileKind::Regular, "read what is not a file", p);
  }
  MemoryFiles second;
  make_crate(text, second);
  int again_status = 0;
  purgify::fuzz::check(run(second, again_status) == once && again_status == status,
                       "a second walk differs");
  // Every file alone, as file mode reads it.
  for (const auto& [path, file] : first.files) {
    if (file.kind != FileKind::Regular) continue;
    Collect out;
    purgify::cli::expand_file(purgify::cli::SourceFile{path, file.text, ""},
                              purgify::cli::Painter(false), out);
  }
  return 0;
}
