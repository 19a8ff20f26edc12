// A recursive-descent JSON reader (RFC 8259), bounded in depth so that the
// recursion cannot exhaust the stack.
#include "json.hpp"

#include <cstdint>

namespace purgify::cli {

namespace {

// Parses one JSON text into a tree of JsonValue in a single pass, without backing up to try
// another reading. The methods of Reader share the cursor i_: value looks at one character and
// hands over to the method for that kind, and object and array call value again with the depth
// they were given. Any failure records a message with the cursor's offset and returns false
// through every level. parse_json wraps this with the size limit and drops a partial tree, so
// callers get a whole value or a Null one; get and string then look up members.
class Reader {
 public:
  Reader(std::string_view text, const JsonLimits& limits) : s_(text), limits_(limits) {}

  bool document(JsonValue& out) {
    blanks();
    if (!value(out, 0)) return false;
    blanks();
    // A value must be the whole text: `1 2` and `01` both fail here, the latter because number
    // stops after a leading zero.
    if (i_ != s_.size()) return fail("text after the value");
    return true;
  }

  const std::string& error() const { return error_; }

 private:
  std::string_view s_;
  const JsonLimits& limits_;
  std::size_t i_ = 0;
  std::size_t values_ = 0;
  std::string error_;

  bool fail(const char* what) {
    // Returns false so that callers can write `return fail(...)`. The first message is kept, and
    // its offset is where the cursor stands at that moment, so i_ must not be moved before the
    // call without need.
    if (error_.empty()) error_ = std::string(what) + " at byte " + std::to_string(i_);
    return false;
  }

  void blanks() {
    while (i_ < s_.size() &&
           (s_[i_] == ' ' || s_[i_] == '\t' || s_[i_] == '\n' || s_[i_] == '\r')) {
      ++i_;
    }
  }

  bool word(std::string_view w) {
    // substr stops at the end of the text, so a cut-off `tru` compares unequal instead of reading
    // past it. Letters after the word are left for the caller, which finds no comma, bracket or
    // end there.
    if (s_.substr(i_, w.size()) != w) return fail("not a JSON value");
    i_ += w.size();
    return true;
  }

  bool value(JsonValue& out, std::size_t depth) {
    if (i_ == s_.size()) return fail("the text ends where a value should be");
    // Counts containers and scalars but not keys: `{"a":[1,2]}` costs four, the object, the array
    // and the two numbers.
    if (++values_ > limits_.max_values) return fail("too many values");
    char c = s_[i_];
    switch (c) {
      // Depth grows only on entering a container. document starts at 0, so the outermost one is at
      // depth 1, and with a max_depth of 256 the 257th nested level is refused.
      case '{': return object(out, depth + 1);
      case '[': return array(out, depth + 1);
      case '"': out.kind = JsonValue::Kind::String; return string(out.text);
      case 't':
        out.kind = JsonValue::Kind::Bool;
        out.boolean = true;
        return word("true");
      case 'f': out.kind = JsonValue::Kind::Bool; return word("false");
      // `out` is a fresh JsonValue, whose kind is already Null; `false` relies on the default of
      // `boolean` in the same way.
      case 'n': return word("null");
      default:
        if (c == '-' || (c >= '0' && c <= '9')) return number(out);
        return fail("not a JSON value");
    }
  }

  bool object(JsonValue& out, std::size_t depth) {
    if (depth > limits_.max_depth) return fail("nested too deeply");
    out.kind = JsonValue::Kind::Object;
    ++i_;
    blanks();
    if (i_ < s_.size() && s_[i_] == '}') {
      ++i_;
      return true;
    }
    for (;;) {
      blanks();
      if (i_ == s_.size() || s_[i_] != '"') return fail("an object's key is not a string");
      // The member is added first and filled in place, which saves copying subtrees. The reference
      // stays valid during the recursion, because nested calls add to the child's vectors and not
      // to this one.
      out.members.emplace_back();
      if (!string(out.members.back().first)) return false;
      blanks();
      if (i_ == s_.size() || s_[i_] != ':') return fail("no colon after an object's key");
      ++i_;
      blanks();
      if (!value(out.members.back().second, depth)) return false;
      blanks();
      if (i_ < s_.size() && s_[i_] == ',') {
        ++i_;
        // Goes back to demanding a key, so a trailing comma as in `{"a":1,}` fails at the brace.
        // The empty object was dealt with before the loop.
        continue;
      }
      if (i_ < s_.size() && s_[i_] == '}') {
        ++i_;
        return true;
      }
      return fail("neither a comma nor the end of an object");
    }
  }

  bool array(JsonValue& out, std::size_t depth) {
    if (depth > limits_.max_depth) return fail("nested too deeply");
    out.kind = JsonValue::Kind::Array;
    ++i_;
    blanks();
    if (i_ < s_.size() && s_[i_] == ']') {
      ++i_;
      return true;
    }
    for (;;) {
      blanks();
      out.items.emplace_back();
      // After a comma a value must follow, so `[1,]` fails in value, which does not accept the
      // closing bracket.
      if (!value(out.items.back(), depth)) return false;
      blanks();
      if (i_ < s_.size() && s_[i_] == ',') {
        ++i_;
        continue;
      }
      if (i_ < s_.size() && s_[i_] == ']') {
        ++i_;
        return true;
      }
      return fail("neither a comma nor the end of an array");
    }
  }

  static bool is_digit(char c) { return c >= '0' && c <= '9'; }

  bool digits() {
    std::size_t start = i_;
    while (i_ < s_.size() && is_digit(s_[i_])) ++i_;
    // False when no digit was there, which lets number require at least one in each of its parts.
    return i_ > start;
  }

  bool number(JsonValue& out) {
    std::size_t start = i_;
    if (s_[i_] == '-') ++i_;
    // A leading zero stands alone in the integer part; `0.5` and `-0` pass, and the digits of
    // `012` after the zero are left over.
    if (i_ < s_.size() && s_[i_] == '0') {
      ++i_;
    } else if (!digits()) {
      return fail("a number without digits");
    }
    if (i_ < s_.size() && s_[i_] == '.') {
      ++i_;
      if (!digits()) return fail("a number without digits after its point");
    }
    if (i_ < s_.size() && (s_[i_] == 'e' || s_[i_] == 'E')) {
      ++i_;
      if (i_ < s_.size() && (s_[i_] == '+' || s_[i_] == '-')) ++i_;
      if (!digits()) return fail("a number without digits in its exponent");
    }
    out.kind = JsonValue::Kind::Number;
    // Kept as written and not converted, so no large or precise number overflows or is rounded
    // here.
    out.text = std::string(s_.substr(start, i_ - start));
    return true;
  }

  bool hex4(std::uint32_t& out) {
    // i_ never passes the end of the text, so the subtraction cannot wrap, and the four reads
    // below stay inside it.
    if (s_.size() - i_ < 4) return fail("a \\u escape without four hex digits");
    out = 0;
    for (int k = 0; k < 4; ++k) {
      char c = s_[i_++];
      std::uint32_t d = 0;
      if (c >= '0' && c <= '9') {
        d = static_cast<std::uint32_t>(c - '0');
      } else if (c >= 'a' && c <= 'f') {
        d = static_cast<std::uint32_t>(c - 'a' + 10);
      } else if (c >= 'A' && c <= 'F') {
        d = static_cast<std::uint32_t>(c - 'A' + 10);
      } else {
        return fail("a \\u escape without four hex digits");
      }
      out = out * 16 + d;
    }
    return true;
  }

  static void put_utf8(std::string& out, std::uint32_t c) {
    // Each further byte carries six bits. U+20AC takes the three-byte branch and gives E2 82 AC.
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }

  // `\uXXXX`, a surrogate pair as one character; a lone surrogate is no
  // character.
  bool unicode_escape(std::string& out) {
    std::uint32_t c = 0;
    if (!hex4(c)) return false;
    // The low half is tested first: one that has no high half before it cannot start a pair.
    if (c >= 0xDC00 && c <= 0xDFFF) return fail("a lone surrogate in a \\u escape");
    if (c >= 0xD800 && c <= 0xDBFF) {
      std::uint32_t low = 0;
      if (s_.substr(i_, 2) != "\\u") return fail("a lone surrogate in a \\u escape");
      i_ += 2;
      if (!hex4(low)) return false;
      if (low < 0xDC00 || low > 0xDFFF) return fail("a lone surrogate in a \\u escape");
      c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
    }
    put_utf8(out, c);
    return true;
  }

  // The length of the UTF-8 sequence at i_, or 0 when it is not one.
  std::size_t utf8_length() const {
    auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s_[i_ + k]); };
    unsigned char b = byte(0);
    // C0 and C1 could only start overlong forms, and F5 and up would pass U+10FFFF, so neither
    // counts as a first byte.
    std::size_t n = b < 0x80                 ? 1
                    : b >= 0xC2 && b <= 0xDF ? 2
                    : b >= 0xE0 && b <= 0xEF ? 3
                    : b >= 0xF0 && b <= 0xF4 ? 4
                                             : 0;
    if (n == 0 || s_.size() - i_ < n) return 0;
    for (std::size_t k = 1; k < n; ++k) {
      if ((byte(k) & 0xC0) != 0x80) return 0;
    }
    // Overlong forms, surrogates and code points past U+10FFFF.
    if (n == 3 && ((b == 0xE0 && byte(1) < 0xA0) || (b == 0xED && byte(1) >= 0xA0))) return 0;
    // For example, F4 90 80 80 would be U+110000, one past the last code point.
    if (n == 4 && ((b == 0xF0 && byte(1) < 0x90) || (b == 0xF4 && byte(1) >= 0x90))) return 0;
    return n;
  }

  bool string(std::string& out) {
    // Callers come here with the cursor on the quote. Text is appended, so `out` must be empty on
    // entry.
    ++i_;  // the opening quote
    for (;;) {
      if (i_ == s_.size()) return fail("a string without its closing quote");
      char c = s_[i_];
      if (c == '"') {
        ++i_;
        return true;
      }
      if (static_cast<unsigned char>(c) < 0x20) return fail("a control character in a string");
      if (c != '\\') {
        std::size_t n = utf8_length();
        if (n == 0) return fail("a string that is not UTF-8");
        out.append(s_.substr(i_, n));
        i_ += n;
        continue;
      }
      if (++i_ == s_.size()) return fail("a string without its closing quote");
      char e = s_[i_++];
      switch (e) {
        case '"':
        case '\\':
        case '/': out += e; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u':
          if (!unicode_escape(out)) return false;
          break;
        // Steps back so that the offset in the message is that of the unknown character, not of
        // the one after it.
        default: --i_; return fail("an unknown escape in a string");
      }
    }
  }
};

}  // namespace

const JsonValue* JsonValue::get(std::string_view key) const {
  if (kind != Kind::Object) return nullptr;
  for (const auto& [name, value] : members) {
    // Members are searched in the order of the text, in linear time. The pointer leads into this
    // tree and is good only while the tree lives unchanged.
    if (name == key) return &value;
  }
  return nullptr;
}

const std::string* JsonValue::string(std::string_view key) const {
  const JsonValue* v = get(key);
  return v != nullptr && v->kind == Kind::String ? &v->text : nullptr;
}

bool parse_json(std::string_view text, JsonValue& out, std::string& error,
                const JsonLimits& limits) {
  out = JsonValue();
  if (text.size() > limits.max_size) {
    error = "larger than " + std::to_string(limits.max_size) + " bytes";
    return false;
  }
  Reader reader(text, limits);
  if (!reader.document(out)) {
    error = reader.error();
    // Drops what was built before the error, so that no caller takes half a tree for an answer.
    out = JsonValue();
    return false;
  }
  return true;
}

}  // namespace purgify::cli
