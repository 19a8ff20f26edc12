// What `--color=WHEN` means for standard output.
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "paint.hpp"

namespace purgify::cli {

// Turns the word into a yes or no, returning false for an unknown one; `auto` needs a terminal, a
// TERM other than `dumb` and no NO_COLOR, even empty.
bool color_for(const char* when, bool& paint) {
  if (std::strcmp(when, "auto") == 0) {
    const char* term = std::getenv("TERM");
    paint = isatty(STDOUT_FILENO) != 0 && std::getenv("NO_COLOR") == nullptr &&
            !(term != nullptr && std::strcmp(term, "dumb") == 0);
    return true;
  }
  paint = std::strcmp(when, "always") == 0;
  return paint || std::strcmp(when, "never") == 0;
}

}  // namespace purgify::cli
