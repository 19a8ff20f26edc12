// Writing standard output and standard error, every result checked.
#include "stream_write.hpp"

#include <cerrno>
#include <cstring>

namespace purgify::cli {

namespace {

const char* stream_name(std::FILE* f) { return f == stderr ? "standard error" : "standard output"; }

// errno, or EIO when the call that failed left none (stdio's error flag
// from an earlier write).
int error_now() { return errno != 0 ? errno : EIO; }

// Flushes and closes `f`; 0, or the error of the first failure.
int close_one(std::FILE* f) {
  errno = 0;
  int error = 0;
  if (std::fflush(f) != 0 || std::ferror(f) != 0) error = error_now();
  errno = 0;
  if (std::fclose(f) != 0 && error == 0) error = error_now();
  return error;
}

}  // namespace

void write_all(std::FILE* f, std::string_view text) {
  if (text.empty()) return;
  errno = 0;
  if (std::fwrite(text.data(), 1, text.size(), f) != text.size()) {
    throw WriteFailed{stream_name(f), error_now()};
  }
}

void flush_all(std::FILE* f) {
  errno = 0;
  if (std::fflush(f) != 0) throw WriteFailed{stream_name(f), error_now()};
}

int close_streams() {
  int out_error = close_one(stdout);
  if (out_error != 0) {
    std::fprintf(stderr, "purgify-expand: cannot write to standard output: %s\n",
                 std::strerror(out_error));
  }
  int err_error = close_one(stderr);
  return out_error != 0 || err_error != 0 ? 3 : 0;
}

}  // namespace purgify::cli
