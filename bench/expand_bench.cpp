// Whole-expansion throughput of both derive entries, and the allocations
// that one expansion makes.
//
// Inputs are lexed once; every iteration copies the lexed tokens (the entry
// takes them by value, as the C ABI layer hands them over) and expands them.
// Counters: `ns_per_token` is the time of one expansion divided by the number
// of input tokens; `allocs` and `alloc_bytes` are per expansion (the input
// copy included: two of the allocations); `allocs_per_node` divides `allocs`
// by the syntax-tree nodes of the parsed input.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "alloc_count.hpp"
#include "entry/c_abi.h"
#include "entry/entry.hpp"
#include "syntax/lex/lexer.hpp"
#include "syntax/parse/parser.hpp"
#include "tools/source_map.hpp"

namespace {

using namespace purgify;
using syntax::TokenStream;

// --- Inputs -----------------------------------------------------------------

// Small: what most derives in a real crate look like.
std::string small_input() {
  return "/// Login data.\n"
         "pub struct Credentials {\n"
         "    user: String,\n"
         "    #[purgify(skip)]\n"
         "    id: u64,\n"
         "    key: [u8; 32],\n"
         "}\n";
}

// Typical: a generic enum of 20 variants of every shape.
std::string typical_input() {
  std::string s =
      "#[purgify(bound = \"T: Purgify, U: Purgify\")]\n"
      "pub enum Message<'a, T: Clone + 'a, U, const N: usize> where U: Default {\n";
  for (int i = 0; i < 20; ++i) {
    std::string n = syntax::decimal(static_cast<std::uint64_t>(i));
    switch (i % 5) {
      case 0: s += "    Empty" + n + ",\n"; break;
      case 1: s += "    Pair" + n + "(T, Vec<U>),\n"; break;
      case 2:
        s += "    Named" + n +
             " { key: [u8; N], value: Option<T>, #[purgify(skip)] tag: &'a str },\n";
        break;
      case 3: s += "    #[purgify(skip)]\n    Skipped" + n + "(U),\n"; break;
      default: s += "    Boxed" + n + " { inner: Box<(T, U)>, count: usize },\n"; break;
    }
  }
  s += "}\n";
  return s;
}

// Large: a struct of 1,000 fields.
std::string large_input() {
  static const char* const kTypes[] = {"u8",
                                       "String",
                                       "Vec<T>",
                                       "[u64; 4]",
                                       "Option<Box<T>>",
                                       "(u32, T)",
                                       "i128",
                                       "::std::string::String"};
  std::string s = "pub struct Wide<T> where T: Clone {\n";
  for (int i = 0; i < 1000; ++i) {
    s += "    pub field_" + syntax::decimal(static_cast<std::uint64_t>(i)) + ": " + kTypes[i % 8] +
         ",\n";
  }
  s += "}\n";
  return s;
}

struct Input {
  TokenStream tokens;
  std::uint64_t nodes = 0;
};

std::uint64_t count_nodes(const syntax::Node* n) {
  if (n == nullptr) return 0;
  std::uint64_t total = 1;
  for (std::uint16_t i = 0; i < n->nslots; ++i) {
    const syntax::Slot& s = n->slots[i];
    if (s.is_node()) {
      total += count_nodes(s.node);
    } else if (s.tag == syntax::Slot::Tag::List) {
      for (const syntax::Slot& item : s) {
        if (item.is_node()) total += count_nodes(item.node);
      }
    }
  }
  return total;
}

Input make(const std::string& source) {
  Input in;
  syntax::SourceMap map(source);
  syntax::Error lex_err;
  if (!syntax::lex(source, map, in.tokens, lex_err)) std::abort();
  syntax::DeriveInput parsed;
  syntax::Error parse_err;
  if (!syntax::parse_derive_input(in.tokens, parsed, parse_err)) std::abort();
  in.nodes = count_nodes(parsed.root);
  return in;
}

const Input& input(int which) {
  static const Input small = make(small_input());
  static const Input typical = make(typical_input());
  static const Input large = make(large_input());
  return which == 0 ? small : which == 1 ? typical : large;
}

// --- Benchmarks -------------------------------------------------------------

// Allocations and elapsed time over the benchmark loop.
class Meter {
 public:
  Meter() : allocs_(bench::alloc_count()), start_(std::chrono::steady_clock::now()) {}

  void report(benchmark::State& state, const Input& in) const {
    const double ns =
        std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start_).count();
    const bench::AllocCount now = bench::alloc_count();
    const double iters = static_cast<double>(state.iterations());
    const double allocs = static_cast<double>(now.calls - allocs_.calls) / iters;
    state.counters["tokens"] = in.tokens.size();
    state.counters["nodes"] = static_cast<double>(in.nodes);
    state.counters["ns_per_token"] = ns / iters / in.tokens.size();
    state.counters["allocs"] = allocs;
    state.counters["alloc_bytes"] = static_cast<double>(now.bytes - allocs_.bytes) / iters;
    state.counters["allocs_per_node"] = allocs / static_cast<double>(in.nodes);
  }

 private:
  bench::AllocCount allocs_;
  std::chrono::steady_clock::time_point start_;
};

template <entry::EntryResult (*Derive)(TokenStream)>
void BM_Entry(benchmark::State& state) {
  const Input& in = input(static_cast<int>(state.range(0)));
  const Meter meter;
  for (auto _ : state) {
    entry::EntryResult r = Derive(in.tokens);
    if (r.kind != entry::EntryResult::Kind::Tokens) state.SkipWithError("expansion stopped");
    benchmark::DoNotOptimize(r.tokens.toks.data());
  }
  meter.report(state, in);
}

// Through the C ABI, as the Rust shim calls it: input buffer in, answer
// buffer out and freed.
template <std::uint32_t Derive>
void BM_CAbi(benchmark::State& state) {
  const Input& in = input(static_cast<int>(state.range(0)));
  const auto* toks = reinterpret_cast<const PurgifyToken*>(in.tokens.toks.data());
  using syntax::to_u32;
  std::uint32_t nspans = 0;
  for (const syntax::Token& t : in.tokens.toks) {
    nspans = std::max({nspans, to_u32(t.span) + 1, to_u32(t.open) + 1, to_u32(t.close) + 1});
  }
  const Meter meter;
  for (auto _ : state) {
    PurgifyOutput out;
    purgify_derive_expand(Derive, toks, in.tokens.size(), in.tokens.text.data(),
                          in.tokens.text.size(), nspans, &out);
    if (out.status != PURGIFY_STATUS_TOKENS) state.SkipWithError("expansion failed");
    benchmark::DoNotOptimize(out.toks);
    purgify_derive_free(&out);
  }
  meter.report(state, in);
}

// The input copy alone, to subtract from the figures above.
void BM_CopyInput(benchmark::State& state) {
  const Input& in = input(static_cast<int>(state.range(0)));
  const Meter meter;
  for (auto _ : state) {
    TokenStream copy = in.tokens;
    benchmark::DoNotOptimize(copy.toks.data());
  }
  meter.report(state, in);
}

// Parsing alone: the share of the whole that the parser takes.
void BM_Parse(benchmark::State& state) {
  const Input& in = input(static_cast<int>(state.range(0)));
  const Meter meter;
  for (auto _ : state) {
    syntax::DeriveInput parsed;
    syntax::Error err;
    if (!syntax::parse_derive_input(in.tokens, parsed, err)) state.SkipWithError("parse failed");
    benchmark::DoNotOptimize(parsed.root);
  }
  meter.report(state, in);
}

// 0 small (3-field struct), 1 typical (generic enum, 20 variants),
// 2 large (1,000-field struct).
void sizes(benchmark::internal::Benchmark* b) { b->ArgName("input")->Arg(0)->Arg(1)->Arg(2); }

BENCHMARK(BM_Entry<entry::derive_purgify>)->Name("BM_Entry_Purgify")->Apply(sizes);
BENCHMARK(BM_Entry<entry::derive_purgify_on_drop>)->Name("BM_Entry_PurgifyOnDrop")->Apply(sizes);
BENCHMARK(BM_CAbi<PURGIFY_DERIVE_PURGIFY>)->Name("BM_CAbi_Purgify")->Apply(sizes);
BENCHMARK(BM_CAbi<PURGIFY_DERIVE_PURGIFY_ON_DROP>)->Name("BM_CAbi_PurgifyOnDrop")->Apply(sizes);
BENCHMARK(BM_Parse)->Apply(sizes);
BENCHMARK(BM_CopyInput)->Apply(sizes);

}  // namespace
