// The JSON reader and the choice of targets on what a `cargo metadata`
// might print: any bytes. The first byte picks the selection (each bit an
// option), the rest is the text. What must hold: both end, the reader says
// why when it refuses, a list comes with no error and an error with no
// list, every target has a root, and the same text gives the same answer.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "../cli/json.hpp"
#include "../cli/package_targets.hpp"
#include "fuzz_support.hpp"

namespace {

purgify::cli::TargetSelection selection_of(std::uint8_t bits) {
  purgify::cli::TargetSelection s;
  s.lib = (bits & 1) != 0;
  s.bins = (bits & 2) != 0;
  s.all_targets = (bits & 4) != 0;
  if ((bits & 8) != 0) s.bin_names.emplace_back("a");
  if ((bits & 16) != 0) s.test_names.emplace_back("t");
  if ((bits & 32) != 0) s.packages.emplace_back("p");
  if ((bits & 64) != 0) s.manifest_path = "/w/m/Cargo.toml";
  return s;
}

std::string answer(std::string_view text, const purgify::cli::TargetSelection& s) {
  purgify::cli::TargetList list = purgify::cli::select_targets(
      text, s, s.manifest_path.empty() ? "/w/Cargo.toml" : s.manifest_path,
      purgify::cli::PathBase{"/w", ""});
  purgify::fuzz::check(list.error.empty() == (list.status == 0), "an error without a status");
  purgify::fuzz::check(list.error.empty() || list.targets.empty(), "an error with a list");
  std::string out = list.error;
  for (const purgify::cli::Target& t : list.targets) {
    purgify::fuzz::check(!t.root.empty(), "a target without a root", t.name);
    out += "\n" + t.root;
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  purgify::cli::JsonValue value;
  std::string error;
  if (!purgify::cli::parse_json(text, value, error)) {
    purgify::fuzz::check(!error.empty(), "a refusal without a reason");
  }
  purgify::cli::TargetSelection s = selection_of(data[0]);
  purgify::fuzz::check(answer(text, s) == answer(text, s), "a second answer differs");
  return 0;
}
