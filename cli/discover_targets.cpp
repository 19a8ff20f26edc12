// Cargo's target discovery by file names, for a package that cargo cannot
// describe (no cargo, or a manifest it refuses).
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "inputs.hpp"
#include "package_targets.hpp"

namespace purgify::cli {

namespace fs = std::filesystem;

namespace {

// What may be a root file: anything but a directory, so that a FIFO or a
// device in its place is named when reading it is refused.
bool may_be_file(FileKind kind) {
  return kind != FileKind::Missing && kind != FileKind::Directory && kind != FileKind::Other;
}

// `DIR/*.rs` and `DIR/*/main.rs` as targets of `kind`, by name.
void add_folder(Files& files, const fs::path& dir, TargetKind kind, std::vector<Target>& out) {
  if (files.probe(dir.string()).kind != FileKind::Directory) return;
  std::vector<Files::Entry> entries;
  std::string why;
  files.list(dir.string(), entries, why);
  std::vector<Target> found;
  for (const Files::Entry& e : entries) {
    fs::path p = dir / e.name;
    if (e.kind == FileKind::Directory) {
      fs::path main = p / "main.rs";
      if (may_be_file(files.probe(main.string()).kind)) {
        found.push_back(Target{"", e.name, kind, main.lexically_normal().string(), "", "", "", ""});
      }
    } else if (p.extension() == ".rs" && may_be_file(e.kind)) {
      found.push_back(
          Target{"", p.stem().string(), kind, p.lexically_normal().string(), "", "", "", ""});
    }
  }
  std::sort(found.begin(), found.end(),
            [](const Target& a, const Target& b) { return a.name < b.name; });
  out.insert(out.end(), found.begin(), found.end());
}

}  // namespace

std::vector<Target> discover_targets(Files& files, const std::string& dir) {
  fs::path d(dir);
  std::vector<Target> out;
  for (const auto& [file, kind] :
       {std::pair{"src/lib.rs", TargetKind::Lib}, std::pair{"src/main.rs", TargetKind::Bin}}) {
    fs::path p = (d / file).lexically_normal();
    if (may_be_file(files.probe(p.string()).kind))
      out.push_back(Target{"", "", kind, p.string(), "", "", "", ""});
  }
  add_folder(files, d / "src/bin", TargetKind::Bin, out);
  add_folder(files, d / "examples", TargetKind::Example, out);
  add_folder(files, d / "tests", TargetKind::Test, out);
  add_folder(files, d / "benches", TargetKind::Bench, out);
  return out;
}

}  // namespace purgify::cli
