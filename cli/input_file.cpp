// Reading inputs with open(2) and read(2), which say what a path is and
// never block on one that is not a regular file.
#include "input_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace purgify::cli {

namespace {

// Classifies what a path names and reads whole inputs into memory under a byte limit. read_input
// looks at a path with stat, opens it, looks again at the descriptor with fstat, then lets
// read_all count the bytes that really arrive, since a file can grow and a pipe has no size to ask
// for. Failures come back as text in `why`, made from kind_name, too_large or errno. parse_size
// and size_text turn limits from and into text, both in powers of 1024.
FileKind kind_of(mode_t mode) {
  if (S_ISREG(mode)) return FileKind::Regular;
  if (S_ISDIR(mode)) return FileKind::Directory;
  if (S_ISFIFO(mode)) return FileKind::Fifo;
  if (S_ISCHR(mode)) return FileKind::CharDevice;
  if (S_ISBLK(mode)) return FileKind::BlockDevice;
  if (S_ISSOCK(mode)) return FileKind::Socket;
  return FileKind::Other;
}

std::string too_large(std::uint64_t limit) {
  return "larger than " + size_text(limit) + " (--max-file-size sets the limit)";
}

// Reads `fd` to its end; false with errno set, or with `over` when it holds
// more than `limit` bytes.
bool read_all(int fd, std::uint64_t limit, std::string& out, bool& over) {
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    // A signal that arrives before any data is neither an end nor a failure, so the read starts
    // again.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    // Checked before the append, so `out` never grows past `limit` and, as long as it starts
    // empty, the subtraction cannot wrap. With a limit of 100 and 90 bytes held, 10 more fit and
    // 11 set `over`.
    if (static_cast<std::uint64_t>(n) > limit - out.size()) {
      over = true;
      return false;
    }
    out.append(buf, static_cast<std::size_t>(n));
  }
}

}  // namespace

Probe probe_path(const std::string& path) {
  // The system would see only the part before the NUL.
  if (path.find('\0') != std::string::npos) return Probe{FileKind::Missing, EINVAL};
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) return Probe{kind_of(st.st_mode), 0};
  // ENOTDIR means that something before the last component is no directory, so the path is as
  // absent as with ENOENT and is not reported as an error.
  if (errno == ENOENT || errno == ENOTDIR) return Probe{FileKind::Missing, 0};
  return Probe{FileKind::Missing, errno};
}

const char* kind_name(FileKind kind) {
  switch (kind) {
    case FileKind::Missing: return "missing";
    case FileKind::Regular: return "a regular file";
    case FileKind::Directory: return "a directory";
    case FileKind::Fifo: return "a FIFO";
    case FileKind::CharDevice: return "a character device";
    case FileKind::BlockDevice: return "a block device";
    case FileKind::Socket: return "a socket";
    case FileKind::Other: return "not a regular file";
  }
  return "not a regular file";
}

bool read_input(const std::string& path, std::uint64_t limit, std::string& out, std::string& why) {
  bool from_stdin = path == "-";
  struct stat st {};
  if (path.find('\0') != std::string::npos) {
    why = "a path with a NUL byte names no file";
    return false;
  }
  if (!from_stdin) {
    if (::stat(path.c_str(), &st) != 0) {
      why = std::strerror(errno);
      return false;
    }
    if (!S_ISREG(st.st_mode)) {
      why = std::string(kind_name(kind_of(st.st_mode))) + ", not a regular file";
      return false;
    }
  }
  // O_NONBLOCK keeps the open from waiting for a writer if a FIFO took the path's place after the
  // stat.
  int fd = from_stdin ? STDIN_FILENO : ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    why = std::strerror(errno);
    return false;
  }
  bool ok = ::fstat(fd, &st) == 0;
  if (!ok) {
    why = std::strerror(errno);
  } else if (!from_stdin && !S_ISREG(st.st_mode)) {
    // Replaced between the two looks.
    why = std::string(kind_name(kind_of(st.st_mode))) + ", not a regular file";
    ok = false;
  } else if (S_ISREG(st.st_mode) && static_cast<std::uint64_t>(st.st_size) > limit) {
    why = too_large(limit);
    ok = false;
  } else {
    // The size is at most `limit` here, so it bounds the allocation. It is only a hint: read_all
    // goes on to the real end.
    if (S_ISREG(st.st_mode)) out.reserve(static_cast<std::size_t>(st.st_size));
    bool over = false;
    ok = read_all(fd, limit, out, over);
    if (!ok) why = over ? too_large(limit) : std::strerror(errno);
  }
  // `why` is already built, so close may change errno. Standard input stays open, as it was not
  // opened here.
  if (!from_stdin) ::close(fd);
  return ok;
}

std::string size_text(std::uint64_t bytes) {
  const char* units[] = {"bytes", "KiB", "MiB", "GiB", "TiB", "PiB", "EiB"};
  int unit = 0;
  // Divides only while nothing is lost: 12582912 becomes "12 MiB", but 1536 stays "1536 bytes".
  while (bytes >= 1024 && bytes % 1024 == 0 && unit < 6) {
    bytes /= 1024;
    ++unit;
  }
  return std::to_string(bytes) + " " + units[unit];
}

bool parse_size(const std::string& text, std::uint64_t& out) {
  std::uint64_t n = 0;
  std::size_t i = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    std::uint64_t digit = static_cast<std::uint64_t>(text[i] - '0');
    // Tests n * 10 + digit without computing it: after 1844674407370955161 a 5 gives exactly
    // UINT64_MAX, and a 6 is refused.
    if (n > (UINT64_MAX - digit) / 10) return false;
    n = n * 10 + digit;
  }
  if (i == 0) return false;
  int shift = 0;
  // Just one character may follow the digits: "12M" gives 12 << 20 = 12582912, while "12MB" and
  // "12m" are refused.
  if (i + 1 == text.size()) {
    switch (text[i]) {
      case 'K': shift = 10; break;
      case 'M': shift = 20; break;
      case 'G': shift = 30; break;
      default: return false;
    }
  } else if (i != text.size()) {
    return false;
  }
  if (shift > 0 && n > (UINT64_MAX >> shift)) return false;
  // `out` is written on success alone, so a refused text leaves the caller's value as it was.
  out = n << shift;
  return true;
}

}  // namespace purgify::cli
