// A JSON text written as it goes, commas and escapes taken care of.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace purgify::cli {

// Appends `s` as a JSON string: quotes, backslashes and control characters
// escaped; a byte that is not part of well-formed UTF-8 (a path may hold
// one) becomes U+FFFD, so the text is always valid JSON.
void append_json_string(std::string& out, std::string_view s);

class JsonWriter {
 public:
  JsonWriter& begin_object();
  JsonWriter& end_object();
  JsonWriter& begin_array();
  JsonWriter& end_array();
  // The key of the next value in an object.
  JsonWriter& key(std::string_view k);
  JsonWriter& string(std::string_view v);
  JsonWriter& number(std::uint64_t v);
  JsonWriter& boolean(bool v);
  JsonWriter& null();
  // Shorthands for a key and its value.
  JsonWriter& field(std::string_view k, std::string_view v) { return key(k).string(v); }
  JsonWriter& field(std::string_view k, const char* v) { return key(k).string(v); }
  JsonWriter& field(std::string_view k, std::uint64_t v) { return key(k).number(v); }
  JsonWriter& field(std::string_view k, bool v) { return key(k).boolean(v); }

  const std::string& text() const { return out_; }
  std::string take() { return std::move(out_); }

 private:
  void before_value();
  std::string out_;
  std::vector<bool> first_;  // per open object or array: nothing written yet
  bool after_key_ = false;
};

}  // namespace purgify::cli
