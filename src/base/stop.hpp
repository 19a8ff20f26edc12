// A stop ends an expansion at once with a message. Only the entry layer
// catches it.
#pragma once

#include <string>
#include <utility>

namespace purgify {

struct Stop {
  std::string message;
  explicit Stop(std::string m) : message(std::move(m)) {}
};

[[noreturn]] inline void stop(std::string message) { throw Stop(std::move(message)); }

}  // namespace purgify
