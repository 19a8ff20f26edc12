// Growth of one expansion with the size of its input: fields, variants,
// attribute size and generic parameters at 1k, 10k and 100k. Each iteration
// lexes the text and runs one entry, the work of one derive call; the
// complexity report should read O(N).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "entry/entry.hpp"
#include "syntax/lex/lexer.hpp"
#include "syntax/tree/token.hpp"
#include "tools/source_map.hpp"

namespace {

using namespace purgify;

std::string fields(std::int64_t n) {
  std::string s = "struct S { ";
  for (std::int64_t i = 0; i < n; ++i) s += "f" + std::to_string(i) + ": [u8; 4], ";
  return s + "}";
}

std::string variants(std::int64_t n) {
  std::string s = "enum E { ";
  for (std::int64_t i = 0; i < n; ++i) s += "V" + std::to_string(i) + "(u8, u16), ";
  return s + "}";
}

// An attribute whose argument tokens take about n bytes, on a small struct.
std::string attribute(std::int64_t n) {
  std::string s = "#[serde(";
  while (static_cast<std::int64_t>(s.size()) < n) s += "rename = \"x\", ";
  return s + ")] struct S { a: u8, b: u16 }";
}

// n type parameters, each the type of one field: every field is a path that
// bound inference tests against the parameter list.
std::string generic_params(std::int64_t n) {
  std::string params;
  std::string body;
  for (std::int64_t i = 0; i < n; ++i) {
    std::string t = "T" + std::to_string(i);
    params += t + ", ";
    body += "f" + std::to_string(i) + ": " + t + ", ";
  }
  return "struct S<" + params + "> { " + body + "}";
}

using Entry = entry::EntryResult (*)(syntax::TokenStream);
using Maker = std::string (*)(std::int64_t);

void BM_Expand(benchmark::State& state, Maker make, Entry run) {
  const std::string text = make(state.range(0));
  syntax::SourceMap map;
  for (auto _ : state) {
    map.reset(text);
    syntax::TokenStream ts;
    syntax::Error err;
    if (!syntax::lex(text, map, ts, err)) {
      state.SkipWithError(err.message.c_str());
      break;
    }
    entry::EntryResult r = run(std::move(ts));
    if (r.kind != entry::EntryResult::Kind::Tokens) {
      state.SkipWithError(r.message.c_str());
      break;
    }
    benchmark::DoNotOptimize(r.tokens.toks.data());
  }
  state.SetComplexityN(state.range(0));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void sizes(benchmark::internal::Benchmark* b) {
  b->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
}

void attribute_sizes(benchmark::internal::Benchmark* b) {
  // Bytes: 1k, 10k, 100k, and a 10 MB attribute beside them.
  b->Arg(1000)->Arg(10000)->Arg(100000)->Arg(10000000)->Unit(benchmark::kMillisecond);
  b->Complexity(benchmark::oN);
}

}  // namespace

BENCHMARK_CAPTURE(BM_Expand, Fields_Purgify, fields, entry::derive_purgify)->Apply(sizes);
BENCHMARK_CAPTURE(BM_Expand, Fields_PurgifyOnDrop, fields, entry::derive_purgify_on_drop)
    ->Apply(sizes);
BENCHMARK_CAPTURE(BM_Expand, Variants_Purgify, variants, entry::derive_purgify)->Apply(sizes);
BENCHMARK_CAPTURE(BM_Expand, Variants_PurgifyOnDrop, variants, entry::derive_purgify_on_drop)
    ->Apply(sizes);
BENCHMARK_CAPTURE(BM_Expand, AttributeBytes_Purgify, attribute, entry::derive_purgify)
    ->Apply(attribute_sizes);
BENCHMARK_CAPTURE(BM_Expand, GenericParams_Purgify, generic_params, entry::derive_purgify)
    ->Apply(sizes);
BENCHMARK_CAPTURE(BM_Expand, GenericParams_PurgifyOnDrop, generic_params,
                  entry::derive_purgify_on_drop)
    ->Apply(sizes);
