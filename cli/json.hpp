// A small JSON reader for what other programs print (`cargo metadata`):
// the whole text into a tree, with limits on its size and nesting, and an
// error rather than a crash for anything that is not JSON.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace purgify::cli {

struct JsonValue {
  enum class Kind { Null, Bool, Number, String, Array, Object };
  Kind kind = Kind::Null;
  bool boolean = false;
  std::string text;              // a string's value (UTF-8), a number's digits as written
  std::vector<JsonValue> items;  // an array's
  std::vector<std::pair<std::string, JsonValue>> members;  // an object's, in order

  // The member `key` of an object; nullptr when there is none, or when
  // this is no object. The first of equal keys.
  const JsonValue* get(std::string_view key) const;
  // The member `key` when it is a string; nullptr otherwise.
  const std::string* string(std::string_view key) const;
};

// Bounds on what a text may cost: its length, its nesting (the reader
// recurses once per level) and its values (each takes memory: about 90
// bytes, besides its text).
struct JsonLimits {
  std::size_t max_size = std::size_t{64} << 20;
  std::size_t max_depth = 256;
  std::size_t max_values = std::size_t{2} << 20;
};

// Parses `text`, which must hold one JSON value and blanks around it. On
// failure returns false with `error` saying what and at which byte offset.
bool parse_json(std::string_view text, JsonValue& out, std::string& error,
                const JsonLimits& limits = JsonLimits());

}  // namespace purgify::cli
