// Names from the file system as the tool prints them: in `//` headers, in
// messages and on a terminal.
#pragma once

#include <string>
#include <string_view>

namespace purgify::cli {

// `name` with what would break a line of output or reach a terminal as a
// command escaped: control characters (`\n`, `\t`, `\r`, `\0`, `\x1b`,
// `\u{9b}`), Unicode's bidirectional controls (`\u{202e}`, which the
// compiler refuses in a comment) and bytes that are not UTF-8 (`\xff`).
// Anything else, a backslash included, is kept as it is.
std::string shown_name(std::string_view name);

}  // namespace purgify::cli
