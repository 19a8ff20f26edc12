// Lexing throughput on a large generated input of struct definitions.
#include <benchmark/benchmark.h>

#include <string>

#include "syntax/lex/lexer.hpp"
#include "tools/source_map.hpp"

namespace {

using namespace purgify::syntax;

std::string make_input(std::size_t target) {
  std::string s;
  s.reserve(target + 512);
  for (std::size_t i = 0; s.size() < target; ++i) {
    std::string n = decimal(i);
    s += "/// A record of the kind number " + n + ".\n";
    s += "#[derive(Purgify, Clone)]\n#[purgify(bound = \"T: Purgify\")]\n";
    s += "pub struct Record" + n + "<'a, T: Clone + 'a, const N: usize> where T: Default {\n";
    s += "    pub name: &'a str,\n";
    s += "    values: [u8; 0x20],\n";
    s += "    #[purgify(skip)]\n";
    s += "    cache: Option<Box<dyn Fn(&T) -> u64 + Send>>, // not wiped\n";
    s += "    pub(crate) items: Vec<(T, [i32; N])>,\n";
    s += "    ratio: f64, /* 1.5e3 by default */\n";
    s += "    marker: ::core::marker::PhantomData<&'a mut T>,\n";
    s += "}\n\n";
  }
  return s;
}

void finish(benchmark::State& state, const std::string& input, const TokenStream& ts) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * input.size()));
  state.counters["tokens"] = static_cast<double>(ts.size());
}

// What a one-shot caller pays: a fresh source map and token stream each time,
// so the kernel's first touch of the new memory is included.
void BM_LexFresh(benchmark::State& state) {
  const std::string input = make_input(static_cast<std::size_t>(state.range(0)));
  std::uint32_t tokens = 0;
  for (auto _ : state) {
    SourceMap map(input);
    TokenStream ts;
    Error err;
    benchmark::DoNotOptimize(lex(input, map, ts, err));
    tokens = ts.size();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * input.size()));
  state.counters["tokens"] = tokens;
}
BENCHMARK(BM_LexFresh)->Arg(64 << 10)->Arg(1 << 20)->Arg(16 << 20)->Unit(benchmark::kMillisecond);

// The lexer itself: the memory of the token stream and of the source map is
// kept from run to run, so the kernel's first touch of fresh pages is left out.
void BM_Lex(benchmark::State& state) {
  const std::string input = make_input(static_cast<std::size_t>(state.range(0)));
  TokenStream ts;
  SourceMap map;
  for (auto _ : state) {
    map.reset(input);
    Error err;
    benchmark::DoNotOptimize(lex(input, map, ts, err));
  }
  finish(state, input, ts);
}
BENCHMARK(BM_Lex)->Arg(64 << 10)->Arg(16 << 20)->Unit(benchmark::kMillisecond);

void BM_LexDetached(benchmark::State& state) {
  const std::string input = make_input(static_cast<std::size_t>(state.range(0)));
  TokenStream ts;
  for (auto _ : state) {
    Error err;
    benchmark::DoNotOptimize(lex_detached(input, ts, err));
  }
  finish(state, input, ts);
}
BENCHMARK(BM_LexDetached)->Arg(16 << 20)->Unit(benchmark::kMillisecond);

}  // namespace
