// The walk over a flat token buffer in which a group token is followed by
// the `size` tokens inside it: both sides of the C ABI check their buffers
// with it, so a group that claims more tokens than its parent holds is
// refused by the same code on the way in and on the way out.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "syntax/tree/error.hpp"

namespace purgify::entry {

class GroupWalk {
 public:
  explicit GroupWalk(std::size_t ntoks) : limit_(ntoks) {}

  // Steps to token `i` (each index in order, from 0) and returns the end of
  // the innermost group around it.
  [[gnu::always_inline]] std::size_t enter(std::size_t i) {
    while (i == limit_) {
      limit_ = outer_.back();
      outer_.pop_back();
    }
    return limit_;
  }

  // Token `i` opens a group of `size` tokens; false when they run past the
  // end of its parent.
  [[gnu::always_inline]] bool open(std::size_t i, std::size_t size) {
    if (size > limit_ - i - 1) return false;
    outer_.push_back(limit_);
    limit_ = i + 1 + size;
    return true;
  }

 private:
  std::size_t limit_;               // end of the innermost open group
  std::vector<std::size_t> outer_;  // ends of the groups around it
};

inline constexpr const char* kGroupPastParent = "group extends past its parent";

// Puts what is wrong with the whole buffer into `err`; returns false.
inline bool buffer_problem(syntax::Error& err, const char* what) {
  err.message = what;
  return false;
}

// Puts what is wrong with the token at index `i` into `err`, as both checks
// report it; returns false.
inline bool token_problem(syntax::Error& err, std::size_t i, const std::string& what) {
  err.message = "token " + std::to_string(i) + ": " + what;
  return false;
}

}  // namespace purgify::entry
