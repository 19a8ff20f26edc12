// Inputs at the limits: nesting at and past the parser's depth limit, long
// operator chains whose trees are deeper than that limit, and very long
// inputs. The core runs inside the compiler, so none of these may crash or
// hang it, and the deepest accepted input must fit a small thread stack.
#include <gtest/gtest.h>
#include <pthread.h>

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "entry/entry.hpp"
#include "stop_messages.hpp"
#include "syntax/lex/lexer.hpp"
#include "syntax/parse/parser.hpp"
#include "syntax/tree/token.hpp"
#include "tools/render.hpp"
#include "tools/source_map.hpp"
#include "typed_ids.hpp"

namespace purgify {
namespace {

using entry::EntryResult;
using syntax::TokenStream;

// The stack that a compiler thread may give us. Sanitizers make frames
// several times larger, so their builds get proportionally more.
#if defined(__SANITIZE_ADDRESS__)
constexpr std::size_t kSmallStack = 4u << 20;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr std::size_t kSmallStack = 4u << 20;
#else
constexpr std::size_t kSmallStack = 1u << 20;
#endif
#else
constexpr std::size_t kSmallStack = 1u << 20;
#endif

// Runs `f` to completion on a new thread with a stack of `bytes`.
void on_stack(std::size_t bytes, const std::function<void()>& f) {
  pthread_attr_t attr;
  ASSERT_EQ(pthread_attr_init(&attr), 0);
  ASSERT_EQ(pthread_attr_setstacksize(&attr, bytes), 0);
  pthread_t thread;
  auto body = [](void* arg) -> void* {
    (*static_cast<const std::function<void()>*>(arg))();
    return nullptr;
  };
  ASSERT_EQ(pthread_create(&thread, &attr, body, const_cast<std::function<void()>*>(&f)), 0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
}

std::string repeat(std::string_view s, std::size_t n) {
  std::string out;
  out.reserve(s.size() * n);
  for (std::size_t i = 0; i < n; ++i) out += s;
  return out;
}

std::string joined(std::string_view item, std::string_view sep, std::size_t n) {
  std::string out;
  for (std::size_t i = 0; i < n; ++i) {
    if (i != 0) out += sep;
    out += item;
  }
  return out;
}

// Lexed source with its span map.
struct Source {
  syntax::SourceMap map;
  TokenStream tokens;
  bool lexed = false;
  std::string lex_error;

  explicit Source(std::string_view text) : map(text) {
    syntax::Error err;
    lexed = syntax::lex(text, map, tokens, err);
    lex_error = err.message;
  }
};

// What a parse of the whole text as a derive input says: "ok", or the first
// message; `span_known` tells whether that message points into the source.
struct ParseOutcome {
  std::string first = "ok";
  bool span_known = false;
};

ParseOutcome parse(std::string_view text) {
  Source src(text);
  ParseOutcome out;
  if (!src.lexed) {
    out.first = "lex: " + src.lex_error;
    return out;
  }
  syntax::DeriveInput input;
  syntax::Error err;
  if (!syntax::parse_derive_input(std::move(src.tokens), input, err)) {
    out.first = err.message;
    out.span_known = src.map.knows(err.start);
  }
  return out;
}

bool is_impl(const EntryResult& r) {
  return r.kind == EntryResult::Kind::Tokens && !r.tokens.empty() &&
         r.tokens.is_ident(0_tok, "impl");
}

bool is_compile_error(const EntryResult& r) {
  return r.kind == EntryResult::Kind::Tokens && r.tokens.size() > 5 &&
         r.tokens.is_ident(5_tok, "compile_error");
}

// Nested constructs: `wrap(d)` is a type definition with the construct d
// levels deep.
struct Nesting {
  const char* what;
  std::function<std::string(std::size_t)> wrap;
};

std::vector<Nesting> nestings() {
  auto in_len = [](const std::string& open, const std::string& inner, const std::string& close) {
    return [=](std::size_t d) {
      return "struct S { a: [u8; " + repeat(open, d) + inner + repeat(close, d) + "] }";
    };
  };
  auto as_type = [](const std::string& open, const std::string& inner, const std::string& close) {
    return [=](std::size_t d) {
      return "struct S { a: " + repeat(open, d) + inner + repeat(close, d) + " }";
    };
  };
  return {
      {"generic arguments", as_type("Option<", "u8", ">")},
      {"references", as_type("&", "u8", "")},
      {"raw pointers", as_type("*const ", "u8", "")},
      {"tuple types", as_type("(", "u8", ",)")},
      {"parenthesised types", as_type("(", "u8", ")")},
      {"array types", as_type("[", "u8", "; 1]")},
      {"slice types", as_type("[", "u8", "]")},
      {"fn pointer returns", as_type("fn() -> ", "u8", "")},
      {"trait objects", as_type("Box<dyn Fn() -> ", "u8", ">")},
      {"qualified self", as_type("<", "T", " as X>::Y")},
      {"parenthesised expressions", in_len("(", "1", ")")},
      {"blocks", in_len("{", "1", "}")},
      {"unary minus", in_len("-", "1", "")},
      {"closures", in_len("|x| ", "1", "")},
      {"array expressions", in_len("[", "1", "]")},
      {"calls", in_len("f(", "1", ")")},
      {"nested ifs", in_len("if a { ", "1", " } else { 2 }")},
      {"tuple patterns",
       [](std::size_t d) {
         return "struct S { a: [u8; match x { " + repeat("(", d) + "a" + repeat(",)", d) +
                " => 1 }] }";
       }},
      {"parenthesised patterns",
       [](std::size_t d) {
         return "struct S { a: [u8; match x { " + repeat("(", d) + "a" + repeat(")", d) +
                " => 1 }] }";
       }},
      {"slice patterns",
       [](std::size_t d) {
         return "struct S { a: [u8; match x { " + repeat("[", d) + "a" + repeat("]", d) +
                " => 1 }] }";
       }},
      {"reference patterns",
       [](std::size_t d) {
         return "struct S { a: [u8; match x { " + repeat("&", d) + "a => 1 }] }";
       }},
      {"const generic blocks",
       [](std::size_t d) {
         return "struct S { a: A<" + repeat("{", d) + "1" + repeat("}", d) + "> }";
       }},
      {"where-clause types",
       [](std::size_t d) {
         return "struct S<T> where " + repeat("Vec<", d) + "T" + repeat(">", d) +
                ": Clone { a: T }";
       }},
      {"bound arguments",
       [](std::size_t d) {
         return "struct S<T: " + repeat("Tr<", d) + "u8" + repeat(">", d) + "> { a: T }";
       }},
  };
}

// The nestings in which each wrapper is one nested type: their deepest
// accepted input is the documented limit, kMaxNesting types in all.
const char* const kOneTypePerLevel[] = {
    "generic arguments",   "references",         "raw pointers",    "tuple types",
    "parenthesised types", "array types",        "slice types",     "fn pointer returns",
    "qualified self",      "where-clause types", "bound arguments",
};

// The largest depth that still parses, found by bisection; 0 when even one
// level fails.
std::size_t deepest_accepted(const Nesting& n) {
  std::size_t lo = 0;  // parses (0 = nothing known)
  std::size_t hi = 4096;
  if (parse(n.wrap(1)).first != "ok") return 0;
  lo = 1;
  while (hi - lo > 1) {
    std::size_t mid = lo + (hi - lo) / 2;
    (parse(n.wrap(mid)).first == "ok" ? lo : hi) = mid;
  }
  return lo;
}

TEST(Limits, NestingPastTheLimitIsACleanErrorWithASpan) {
  for (const Nesting& n : nestings()) {
    SCOPED_TRACE(n.what);
    std::size_t deepest = deepest_accepted(n);
    // Every construct allows real-world depths, and the limit holds (`&&`
    // is one token pair for two reference patterns, so up to twice).
    EXPECT_GE(deepest, 30u);
    EXPECT_LE(deepest, 2u * syntax::kMaxNesting);
    for (std::size_t d : {deepest + 1, std::size_t{100000}}) {
      ParseOutcome o = parse(n.wrap(d));
      EXPECT_EQ(o.first, "nesting too deep") << "depth " << d;
      EXPECT_TRUE(o.span_known) << "depth " << d;
    }
  }
}

TEST(Limits, EachNestedTypeIsOneLevel) {
  for (const Nesting& n : nestings()) {
    bool one_type = false;
    for (const char* what : kOneTypePerLevel) one_type |= std::string_view(n.what) == what;
    if (!one_type) continue;
    SCOPED_TRACE(n.what);
    // The wrappers and the innermost type.
    EXPECT_EQ(deepest_accepted(n) + 1, static_cast<std::size_t>(syntax::kMaxNesting));
  }
}

TEST(Limits, DeepestAcceptedNestingFitsASmallStack) {
  for (const Nesting& n : nestings()) {
    SCOPED_TRACE(n.what);
    std::size_t deepest = deepest_accepted(n);
    std::string text = n.wrap(deepest);
    std::string too_deep = n.wrap(100000);
    // The same shapes as a union, whose stop message holds a debug dump.
    std::string as_union = "union" + n.wrap(deepest).substr(6);
    std::vector<std::string> failures;
    on_stack(kSmallStack, [&] {
      for (auto run : {entry::derive_purgify, entry::derive_purgify_on_drop}) {
        Source ok(text);
        if (!is_impl(run(ok.tokens))) failures.push_back("deepest accepted input not expanded");
        Source bad(too_deep);
        if (!is_compile_error(run(bad.tokens))) failures.push_back("too deep: no compile error");
        Source u(as_union);
        if (run(u.tokens).kind != EntryResult::Kind::Stop) failures.push_back("union: no stop");
      }
    });
    EXPECT_TRUE(failures.empty()) << failures.front();
  }
}

// Token groups nest without limit in attributes (their tokens are not
// parsed): lexing, expanding and rendering stay off the call stack.
TEST(Limits, DeepTokenGroupsFitASmallStack) {
  const std::size_t depth = 100000;
  std::string attr = "#[a" + repeat("([{", depth) + repeat("}])", depth) + "] struct S { a: u8 }";
  std::string unclosed = "#[a" + repeat("(", depth) + "] struct S;";
  bool expanded = false;
  std::string unclosed_error;
  std::size_t rendered = 0;
  on_stack(kSmallStack, [&] {
    Source src(attr);
    if (!src.lexed) return;
    rendered = syntax::render(src.tokens, &src.map).size();
    expanded = is_impl(entry::derive_purgify(src.tokens)) &&
               is_impl(entry::derive_purgify_on_drop(src.tokens));
    unclosed_error = Source(unclosed).lex_error;
  });
  EXPECT_TRUE(expanded);
  EXPECT_GT(rendered, depth * 3 * 2);
  EXPECT_FALSE(unclosed_error.empty());
}

// A stop message shows the argument tokens of a `#[purgify(...)]` that does
// not parse; their groups nest without limit too.
TEST(Limits, DeepGroupsInPurgifyArgumentsStopCleanly) {
  const std::size_t depth = 100000;
  const std::string groups = repeat("(", depth) + repeat(")", depth);
  const std::string on_field = "struct S { #[purgify(skip skip " + groups + ")] a: u8 }";
  const std::string on_type = "#[purgify(" + groups + ")] struct S<T> { a: T }";
  std::vector<std::string> messages;
  on_stack(kSmallStack, [&] {
    for (auto run : {entry::derive_purgify, entry::derive_purgify_on_drop}) {
      messages.push_back(run(Source(on_field).tokens).message);
    }
    messages.push_back(entry::derive_purgify(Source(on_type).tokens).message);
  });
  ASSERT_EQ(messages.size(), 3u);
  for (const std::string& m : messages) {
    EXPECT_EQ(m.rfind(kUnparsablePrefix, 0), 0u) << m.substr(0, 80);
    EXPECT_GT(m.size(), depth);
  }
}

// Chains that the parser builds in a loop make trees far deeper than the
// nesting limit; everything that walks or prints a tree must cope.
TEST(Limits, LongChainsFitASmallStack) {
  const std::size_t n = 100000;
  struct Chain {
    const char* what;
    std::string text;
  };
  const std::string len = "struct S { a: [u8; ";
  const Chain chains[] = {
      {"binary operators", len + joined("1", " + ", n) + "] }"},
      // Bound inference walks a length made of paths.
      {"paths in a length",
       "struct S<T, const N: usize> { a: [T; " + joined("N", " + ", n) + "] }"},
      {"mixed precedence", len + joined("1 * 2", " - ", n) + "] }"},
      {"method calls", len + "x" + repeat(".f()", n) + "] }"},
      {"fields", len + "x" + repeat(".a", n) + "] }"},
      {"indexing", len + "x" + repeat("[0]", n) + "] }"},
      {"question marks", len + "x" + repeat("?", n) + "] }"},
      {"casts", len + "1" + repeat(" as u8", n) + "] }"},
      {"else-if", len + repeat("if a { 1 } else ", n) + "{ 2 }] }"},
      {"or-patterns", len + "match x { " + joined("1", " | ", n) + " => 1 }] }"},
      {"statements", len + "{ " + repeat("let x = 1; ", n) + "1 }] }"},
      {"match arms", len + "match x { " + repeat("1 => 1, ", n) + "_ => 2 }] }"},
      {"array elements", len + "[" + repeat("1, ", n) + "].len()] }"},
      {"bounds", "struct S<T: " + joined("A", " + ", n) + "> { a: T }"},
      {"path segments", "struct S { a: " + joined("a", "::", n) + " }"},
      {"where predicates", "struct S<T> where " + joined("T: A", ", ", n) + " { a: T }"},
      {"field attributes", "struct S { " + repeat("#[a] ", n) + "a: u8 }"},
      {"doc comments", "struct S { " + repeat("/// doc\n", n) + "a: u8 }"},
      {"tuple elements", "struct S { a: (" + repeat("u8, ", n) + ") }"},
      {"generic arguments", "struct S { a: A<" + repeat("u8, ", n) + "> }"},
  };
  for (const Chain& c : chains) {
    SCOPED_TRACE(c.what);
    std::string as_union = "union" + c.text.substr(6);
    std::vector<std::string> failures;
    on_stack(kSmallStack, [&] {
      for (auto run : {entry::derive_purgify, entry::derive_purgify_on_drop}) {
        Source s(c.text);
        if (!is_impl(run(s.tokens))) failures.push_back("not expanded");
        // The union's message dumps the field types, the chain included.
        Source u(as_union);
        EntryResult r = run(u.tokens);
        const char* message =
            run == entry::derive_purgify ? kUnionPurgifyPrefix : kUnionOnDropPrefix;
        if (r.kind != EntryResult::Kind::Stop || r.message.rfind(message, 0) != 0) {
          failures.push_back("union: no stop with its message");
        }
      }
    });
    EXPECT_TRUE(failures.empty()) << failures.front();
  }
}

// `. METHOD ()` calls in the output, and the binding names they are made on.
std::vector<std::string> wiped(const TokenStream& ts, std::string_view method) {
  std::vector<std::string> out;
  for (syntax::TokenIndex i{1}; i + 2 < ts.end(); ++i) {
    if (ts[i].is_punct('.') && ts.is_ident(i + 1, method) && ts[i + 2].size == 0 &&
        ts[i + 2].is_group(syntax::Delimiter::Parenthesis)) {
      out.emplace_back(ts.text_of(i - 1));
    }
  }
  return out;
}

EntryResult expand(std::string_view text, bool on_drop) {
  Source s(text);
  EXPECT_TRUE(s.lexed) << s.lex_error;
  return on_drop ? entry::derive_purgify_on_drop(std::move(s.tokens))
                 : entry::derive_purgify(std::move(s.tokens));
}

TEST(Limits, HugeInputsExpandCompletely) {
  const std::size_t n = 100000;
  std::string named = "struct S { ";
  std::string tuple = "struct T(";
  std::string variants = "enum E { ";
  for (std::size_t i = 0; i < n; ++i) {
    named += "f" + std::to_string(i) + ": [u8; 4], ";
    tuple += "u8, ";
    variants += "V" + std::to_string(i) + "(u8), ";
  }
  named += "}";
  tuple += ");";
  variants += "}";
  for (bool on_drop : {false, true}) {
    SCOPED_TRACE(on_drop ? "PurgifyOnDrop" : "Purgify");
    std::string_view method = on_drop ? "purgify_or_on_drop" : "purgify";

    EntryResult s = expand(named, on_drop);
    std::vector<std::string> calls = wiped(s.tokens, method);
    ASSERT_EQ(calls.size(), n);
    EXPECT_EQ(calls.front(), "__purgify_field_0");
    EXPECT_EQ(calls[n / 2], "__purgify_field_" + std::to_string(n / 2));
    EXPECT_EQ(calls.back(), "__purgify_field_" + std::to_string(n - 1));
    // The last field of the pattern, bound by its number.
    std::string last = "f" + std::to_string(n - 1);
    last += " : __purgify_field_";
    last += std::to_string(n - 1);
    EXPECT_NE(syntax::render(s.tokens).find(last + " }"), std::string::npos);

    calls = wiped(expand(tuple, on_drop).tokens, method);
    ASSERT_EQ(calls.size(), n);
    EXPECT_EQ(calls.back(), "__purgify_field_" + std::to_string(n - 1));

    EntryResult e = expand(variants, on_drop);
    calls = wiped(e.tokens, method);
    ASSERT_EQ(calls.size(), n);
    // One arm per variant, the last one named.
    std::string text = syntax::render(e.tokens);
    EXPECT_NE(text.find("E :: V" + std::to_string(n - 1) + " ( __purgify_field_0 )"),
              std::string::npos);
  }
}

TEST(Limits, HugeAttributesAndTextsCopyExactly) {
  const std::size_t mb = 1u << 20;
  const std::string plain = "struct S { a: u8, b: [u16; 2] }";
  std::string doc = "#[doc = \"" + repeat("x", 10 * mb) + "\"] " + plain;
  std::string tokens = "#[serde(";
  while (tokens.size() < 10 * mb) tokens += "rename = \"x\", ";
  tokens += ")] " + plain;
  std::string comment = "/// " + repeat("y", 10 * mb) + "\n" + plain;
  for (bool on_drop : {false, true}) {
    std::string expected = syntax::render(expand(plain, on_drop).tokens);
    for (const std::string& text : {doc, tokens, comment}) {
      EXPECT_EQ(syntax::render(expand(text, on_drop).tokens), expected);
    }
  }

  // A 1 MiB name, a 1 MiB raw name and 1 MiB literals reach the output whole.
  const std::string name = repeat("K", mb);
  const std::string field = "r#" + repeat("f", mb);
  const std::string digits = repeat("1", mb);
  const std::string str = "\"" + repeat("z", mb) + "\"";
  std::string text =
      "struct " + name + " { " + field + ": [u8; " + digits + "], b: [u8; " + str + ".len()] }";
  for (bool on_drop : {false, true}) {
    EntryResult r = expand(text, on_drop);
    ASSERT_TRUE(is_impl(r));
    std::vector<std::string> calls = wiped(r.tokens, on_drop ? "purgify_or_on_drop" : "purgify");
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0], "__purgify_field_0");
    bool named = false;
    bool field_named = false;
    for (syntax::TokenIndex i{0}; i < r.tokens.end(); ++i) {
      named |= r.tokens.is_ident(i, name);
      field_named |= r.tokens.is_ident(i, field);
    }
    EXPECT_TRUE(named);
    EXPECT_TRUE(field_named);
  }
  // The literals were lexed whole: the type parses with them in place.
  EXPECT_EQ(parse(text).first, "ok");
}

TEST(Limits, ManyGenericParametersAreAllKept) {
  const std::size_t n = 100000;
  std::string params;
  std::string fields;
  for (std::size_t i = 0; i < n; ++i) {
    params += "'a" + std::to_string(i) + ", T" + std::to_string(i) + ", ";
    fields += "f" + std::to_string(i) + ": T" + std::to_string(i) + ", ";
  }
  std::string text = "struct S<" + params + "> { " + fields + "}";
  EntryResult r = expand(text, false);
  ASSERT_TRUE(is_impl(r));
  // Every parameter is inferred once, in order of use.
  std::size_t bounds = 0;
  for (syntax::TokenIndex i{0}; i + 2 < r.tokens.end(); ++i) {
    bounds += r.tokens[i + 1].is_punct(':') && r.tokens.is_ident(i + 2, "Purgify") &&
              r.tokens.is_ident(i, "T" + std::to_string(bounds));
  }
  EXPECT_EQ(bounds, n);
}

}  // namespace
}  // namespace purgify
