// Reading the CLI's inputs: regular files only, never more than a limit.
#pragma once

#include <cstdint>
#include <string>

namespace purgify::cli {

// What a path names, as stat(2) sees it through symbolic links.
enum class FileKind { Missing, Regular, Directory, Fifo, CharDevice, BlockDevice, Socket, Other };

struct Probe {
  FileKind kind = FileKind::Missing;
  int error = 0;  // errno when stat failed for another reason than a missing file
};

Probe probe_path(const std::string& path);

// "a directory", "a FIFO", ... for the messages.
const char* kind_name(FileKind kind);

// The largest input read unless `--max-file-size` says otherwise. One type
// of the densest shapes (a where clause of `T:A,`, a tuple struct of `u8,`)
// peaks near 290 bytes per input byte in the syntax tree and the generated
// tokens: 12 MiB keeps the worst case of the default under 4 GB.
inline constexpr std::uint64_t kDefaultMaxFileSize = std::uint64_t{12} << 20;

// Reads a whole regular file, or standard input for "-" (a pipe or a
// terminal too), into `out`. Anything else (a FIFO, a device, a socket, a
// directory) is refused without being opened for long: the kind is checked
// before and after a non-blocking open, so no read blocks and none is
// endless. False when it cannot be read, with the reason in `why`; more than
// `limit` bytes is such a reason.
bool read_input(const std::string& path, std::uint64_t limit, std::string& out, std::string& why);

// "64 MiB", "100 bytes", ... for the messages.
std::string size_text(std::uint64_t bytes);

// `--max-file-size` values: a number of bytes with an optional K, M or G
// (powers of 1024). False when `text` is not one.
bool parse_size(const std::string& text, std::uint64_t& out);

}  // namespace purgify::cli
