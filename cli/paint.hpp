// Terminal colours for the CLI's output (`--color`): ANSI escapes around a
// text, or the text alone when colour is off.
#pragma once

#include <string>
#include <string_view>

namespace purgify::cli {

enum class Paint { Keyword, Literal, Lifetime, TypeName, Comment, Error, Warning, Note, Location };

class Painter {
 public:
  explicit Painter(bool color) : color_(color) {}
  bool color() const { return color_; }
  void paint(std::string& out, Paint p, std::string_view text) const;
  // A diagnostic line as the compiler prints it: `error: TEXT`, `warning:
  // TEXT`, `note: TEXT`, the label coloured.
  void diagnostic(std::string& out, Paint label, std::string_view text) const;

 private:
  bool color_;
};

// `--color=WHEN`: "always", "never", or "auto": standard output is a
// terminal not marked as colourless (NO_COLOR unset, TERM not "dumb").
// False when WHEN is none of them.
bool color_for(const char* when, bool& paint);

// Rust's strict and reserved-in-use keywords (not `self`/`Self`, which name
// things).
bool is_keyword(std::string_view s);

}  // namespace purgify::cli
