// The CLI's JSON reader and its choice of targets from `cargo metadata`'s
// JSON: values read exactly, everything else refused with a message, and
// the targets a selection asks for, in order, shown below a directory.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../../cli/json.hpp"
#include "../../cli/package_targets.hpp"

namespace purgify::cli {
namespace {

// Runs parse_json on texts it must accept or refuse, then select_targets on one fixed metadata
// text. Refusals are pinned down to the message and byte offset, under limits small enough for
// short inputs to exceed them. For the targets, roots flattens a TargetList into one line holding
// the error or the targets, so a table row can state either outcome as a single string next to its
// status. The order within that line is part of what is checked.
TEST(Json, ReadsValues) {
  JsonValue v;
  std::string error;
  ASSERT_TRUE(parse_json(
      " {\"a\": [1, -2.5e+3, true, false, null], \"s\": \"x\\\"\\\\\\/\\b\\f\\n\\r\\t\\u00e9"
      "\\ud83d\\ude00é\", \"a\": 0, \"o\": {}} ",
      v, error))
      << error;
  ASSERT_EQ(v.kind, JsonValue::Kind::Object);
  const JsonValue* a = v.get("a");  // the first of equal keys
  ASSERT_NE(a, nullptr);
  ASSERT_EQ(a->items.size(), 5u);
  // A number keeps its spelling from the source; it is not rewritten as -2500.
  EXPECT_EQ(a->items[1].text, "-2.5e+3");
  EXPECT_TRUE(a->items[2].boolean);
  EXPECT_EQ(a->items[4].kind, JsonValue::Kind::Null);
  ASSERT_NE(v.string("s"), nullptr);
  EXPECT_EQ(*v.string("s"), "x\"\\/\b\f\n\r\t\xC3\xA9\xF0\x9F\x98\x80\xC3\xA9");
  // The key exists, but its first value is an array, and string answers null for anything but a
  // string.
  EXPECT_EQ(v.string("a"), nullptr);
  EXPECT_EQ(v.get("o")->kind, JsonValue::Kind::Object);
}

TEST(Json, RefusesWhatIsNotJson) {
  struct Case {
    // A std::string, because the row with a NUL byte needs its explicit length of 3; a plain C
    // string would end at that byte.
    std::string text;
    const char* error;
  };
  const Case cases[] = {
      {"", "the text ends where a value should be at byte 0"},
      {"[1,]", "not a JSON value at byte 3"},
      {"{\"a\" 1}", "no colon after an object's key at byte 5"},
      {"{1:2}", "an object's key is not a string at byte 1"},
      {"[1 2]", "neither a comma nor the end of an array at byte 3"},
      {"01", "text after the value at byte 1"},
      {"-", "a number without digits at byte 1"},
      {"1.", "a number without digits after its point at byte 2"},
      {"1e", "a number without digits in its exponent at byte 2"},
      {"\"a", "a string without its closing quote at byte 2"},
      {"\"\\x\"", "an unknown escape in a string at byte 2"},
      {"\"\\u12\"", "a \\u escape without four hex digits at byte 3"},
      {"\"\\ud800\"", "a lone surrogate in a \\u escape at byte 7"},
      {"\"\\ud800\\u0041\"", "a lone surrogate in a \\u escape at byte 13"},
      {"\"\\udc00\"", "a lone surrogate in a \\u escape at byte 7"},
      {"\"\t\"", "a control character in a string at byte 1"},
      {std::string("\"\0\"", 3), "a control character in a string at byte 1"},
      {"\"\xC0\xAF\"", "a string that is not UTF-8 at byte 1"},
      {"\"\xED\xA0\x80\"", "a string that is not UTF-8 at byte 1"},
      {"\"\xF4\x90\x80\x80\"", "a string that is not UTF-8 at byte 1"},
      {"\"\xE2\x82\"", "a string that is not UTF-8 at byte 1"},
      {"tru", "not a JSON value at byte 0"},
      {"[[[[", "nested too deeply at byte 3"},
      {"[0,0,0,0]", "too many values at byte 7"},
  };
  // With these limits the fourth `[` at byte 3 is one level too deep. In `[0,0,0,0]` the array
  // itself counts as a value, so the fourth zero, at byte 7, is the fifth value.
  JsonLimits limits;
  limits.max_depth = 3;
  limits.max_values = 4;
  for (const Case& c : cases) {
    JsonValue v;
    std::string error;
    EXPECT_FALSE(parse_json(c.text, v, error, limits)) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
    // A failed parse leaves nothing half-read behind, even where the array had begun, as in `[1
    // 2]`.
    EXPECT_EQ(v.kind, JsonValue::Kind::Null) << c.text;
  }
  // The text below has 6 bytes but only three values at depth one, so the size limit alone can
  // refuse it. That message names no byte.
  limits.max_size = 4;
  JsonValue v;
  std::string error;
  EXPECT_FALSE(parse_json("[1, 2]", v, error, limits));
  EXPECT_EQ(error, "larger than 4 bytes");
}

// Metadata of a workspace /w with a root package and a member.
const char kMetadata[] = R"({
  "packages": [
    {"name": "member", "manifest_path": "/w/m/Cargo.toml", "edition": "2018", "targets": [
      {"name": "member", "kind": ["lib"], "src_path": "/w/m/src/lib.rs"}]},
    {"name": "root", "manifest_path": "/w/Cargo.toml", "edition": "2021", "targets": [
      {"name": "build-script-build", "kind": ["custom-build"], "src_path": "/w/build.rs"},
      {"name": "t", "kind": ["test"], "src_path": "/w/tests/t.rs"},
      {"name": "a", "kind": ["bin"], "src_path": "/w/src/bin/a.rs", "edition": "2015"},
      {"name": "root", "kind": ["cdylib", "rlib"], "src_path": "/w/src/lib.rs"},
      {"name": "e", "kind": ["example"], "src_path": "/w/examples/e.rs"},
      {"name": "b", "kind": ["bench"], "src_path": "/w/benches/b.rs"},
      {"name": "out", "kind": ["bin"], "src_path": "/elsewhere/out.rs"}]}],
  "workspace_root": "/w"
})";

std::string roots(const TargetList& list) {
  std::string out = list.error;
  for (const Target& t : list.targets) {
    // The separator depends on what is already in `out`, so a list with both an error and targets
    // would show both and match no row.
    out +=
        (out.empty() ? "" : " ") + t.root + "(" + target_kind_name(t.kind) + "," + t.edition + ")";
  }
  return out;
}

TEST(PackageTargets, SelectsFromMetadata) {
  struct Case {
    const char* manifest;
    TargetSelection selection;
    const char* roots;
    int status;
  };
  // Starts from a default selection, so a row names just the fields it changes.
  auto sel = [](auto&& set) {
    TargetSelection s;
    set(s);
    return s;
  };
  // Targets come out by kind, not in metadata order: lib, bins, examples, tests, benches. The root
  // package precedes the member although the metadata lists it second. The build script is left
  // out, `cdylib` with `rlib` counts as lib, and a target's own edition wins over its package's,
  // hence 2015 for `a`. Status 2 goes with a name that is not found, status 1 with a manifest the
  // metadata does not list.
  const Case cases[] = {
      {"/w/Cargo.toml",
       {},
       "src/lib.rs(lib,2021) src/bin/a.rs(bin,2015) /elsewhere/out.rs(bin,2021) "
       "examples/e.rs(example,2021) tests/t.rs(test,2021) benches/b.rs(bench,2021) "
       "m/src/lib.rs(lib,2018)",
       0},
      {"/w/m/Cargo.toml", {}, "m/src/lib.rs(lib,2018)", 0},
      {"/w/m/../Cargo.toml", sel([](TargetSelection& s) { s.lib = true; }),
       "src/lib.rs(lib,2021) m/src/lib.rs(lib,2018)", 0},
      {"/w/Cargo.toml", sel([](TargetSelection& s) {
         s.packages = {"root"};
         // Names and kinds add up: the bin `a` without `out`, plus every test target.
         s.bin_names = {"a"};
         s.tests = true;
       }),
       "src/bin/a.rs(bin,2015) tests/t.rs(test,2021)", 0},
      {"/w/Cargo.toml", sel([](TargetSelection& s) {
         // A package asked for twice is still listed once.
         s.packages = {"member", "member"};
       }),
       "m/src/lib.rs(lib,2018)", 0},
      {"/w/Cargo.toml", sel([](TargetSelection& s) {
         s.bins = true;
         s.all_targets = true;
       }),
       "src/lib.rs(lib,2021) src/bin/a.rs(bin,2015) /elsewhere/out.rs(bin,2021) "
       "examples/e.rs(example,2021) tests/t.rs(test,2021) benches/b.rs(bench,2021) "
       "m/src/lib.rs(lib,2018)",
       0},
      {"/w/Cargo.toml", sel([](TargetSelection& s) { s.bench_names = {"a"}; }),
       "no bench target named `a`", 2},
      {"/w/Cargo.toml", sel([](TargetSelection& s) { s.packages = {"nope"}; }),
       "no package `nope` in the workspace", 2},
      {"/w/m/Cargo.toml", sel([](TargetSelection& s) {
         // The name is looked up in the whole workspace, although the manifest is the member's.
         s.packages = {"root"};
         s.example_names = {"e"};
       }),
       "examples/e.rs(example,2021)", 0},
      {"/x/Cargo.toml", {}, "cargo metadata lists no package with the manifest /x/Cargo.toml", 1},
  };
  for (const Case& c : cases) {
    TargetList list = select_targets(kMetadata, c.selection, c.manifest, PathBase{"/w", ""});
    EXPECT_EQ(roots(list), c.roots) << c.manifest;
    EXPECT_EQ(list.status, c.status) << c.manifest;
  }
  // Shown below the directory as the user named it.
  TargetList named =
      select_targets(kMetadata, TargetSelection(), "/w/m/Cargo.toml", PathBase{"/w/m", "../m/"});
  EXPECT_EQ(roots(named), "../m/src/lib.rs(lib,2018)");
}

}  // namespace
}  // namespace purgify::cli
