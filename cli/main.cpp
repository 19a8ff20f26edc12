// Command line of purgify-expand.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "cli.hpp"

namespace {

const char kUsage[] =
    "usage: purgify-expand FILE.rs\n"
    "       purgify-expand --records --check [FILE|-]\n"
    "       purgify-expand --records --derive Purgify|PurgifyOnDrop [--spans] [FILE|-]\n"
    "\n"
    "FILE.rs: prints the items that #[derive(Purgify)] and #[derive(PurgifyOnDrop)]\n"
    "generate for every struct, enum and union of the file.\n"
    "--records: the input holds type definitions separated by lines that are\n"
    "exactly //---; prints one line per record.\n";

bool read_all(const char* path, std::string& out) {
  FILE* f = (path == nullptr || std::strcmp(path, "-") == 0) ? stdin : std::fopen(path, "rb");
  if (f == nullptr) return false;
  char buf[65536];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
  bool ok = std::ferror(f) == 0;
  if (f != stdin) std::fclose(f);
  return ok;
}

int usage_error(const char* msg) {
  std::fprintf(stderr, "purgify-expand: %s\n\n%s", msg, kUsage);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  bool records = false;
  bool check = false;
  bool spans = false;
  const char* derive = nullptr;
  const char* file = nullptr;
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    if (std::strcmp(a, "--records") == 0) {
      records = true;
    } else if (std::strcmp(a, "--check") == 0) {
      check = true;
    } else if (std::strcmp(a, "--spans") == 0) {
      spans = true;
    } else if (std::strcmp(a, "--derive") == 0) {
      if (++i == argc) return usage_error("--derive needs a value");
      derive = argv[i];
    } else if (std::strcmp(a, "--help") == 0 || std::strcmp(a, "-h") == 0) {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (a[0] == '-' && a[1] != '\0') {
      return usage_error((std::string("unknown option ") + a).c_str());
    } else if (file == nullptr) {
      file = a;
    } else {
      return usage_error("more than one input file");
    }
  }
  purgify::cli::Derive which = purgify::cli::Derive::PurgifyOnDrop;
  if (derive != nullptr) {
    if (std::strcmp(derive, "Purgify") == 0) {
      which = purgify::cli::Derive::Purgify;
    } else if (std::strcmp(derive, "PurgifyOnDrop") != 0) {
      return usage_error("--derive takes Purgify or PurgifyOnDrop");
    }
  }
  if (records && check == (derive != nullptr)) {
    return usage_error("--records needs exactly one of --check and --derive");
  }
  if (!records && (check || derive != nullptr || spans)) {
    return usage_error("--check, --derive and --spans go with --records");
  }
  if (!records && file == nullptr) return usage_error("no input file");

  std::string text;
  if (!read_all(file, text)) {
    std::fprintf(stderr, "purgify-expand: cannot read %s: %s\n", file ? file : "-",
                 std::strerror(errno));
    return 1;
  }
  std::string out;
  int status = 0;
  if (records) {
    out = check ? purgify::cli::check_records(text)
                : purgify::cli::expand_records(text, which, spans);
  } else {
    bool failed = false;
    out = purgify::cli::expand_file(text, file, failed);
    if (failed) status = 1;
  }
  std::fwrite(out.data(), 1, out.size(), stdout);
  return status;
}
