// Writing standard output and standard error so that no failed write goes
// unnoticed: a full disk, a closed descriptor, a pipe that broke.
#pragma once

#include <cstdio>
#include <string_view>

namespace purgify::cli {

// Thrown when a write fails; main ends the run with its message, status 3.
struct WriteFailed {
  const char* stream;  // "standard output", "standard error"
  int error;           // errno
};

// All of `text`, or WriteFailed.
void write_all(std::FILE* f, std::string_view text);
// What is buffered goes out now, or WriteFailed.
void flush_all(std::FILE* f);
// The end of the run: standard output and standard error flushed and closed.
// 0, or 3 after a message when a write failed at any time (stdio keeps the
// error of a write that nobody looked at, such as --help's).
int close_streams();

}  // namespace purgify::cli
