// Lexing + parsing throughput: one large derive input, and many small ones as
// the compiler hands them over (one call per type).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "syntax/lex/lexer.hpp"
#include "syntax/parse/parser.hpp"
#include "tools/source_map.hpp"

namespace {

using namespace purgify::syntax;

// Generates Rust struct text before the timed loop, then lexes and parses it in every iteration
// and reports bytes per second. Both generators build on field(), which picks from these types by
// index, so the text is the same on every run. The large benchmark fills a source map while
// lexing, the records benchmark uses lex_detached, and both move the token stream into the parser.
const char* const kFieldTypes[] = {
    "&'a str",
    "[u8; 0x20]",
    "Option<Box<dyn Fn(&T) -> u64 + Send>>",
    "Vec<(T, [i32; N])>",
    "f64",
    "::core::marker::PhantomData<&'a mut T>",
    "<T as Iterator>::Item",
    "[T; N * 2 + 1]",
    "fn(u8, &[u8]) -> Result<(), Error>",
    "HashMap<String, Vec<Option<T>>>",
};

// The doc comment, the skip attribute, the visibility and the type each follow their own period,
// so the mix repeats only every 60 fields. Field 12 gets a doc comment, no skip, `pub`, and the
// type at index 2.
std::string field(std::size_t i) {
  std::string n = decimal(i);
  std::string s;
  if (i % 4 == 0) s += "    /// Field number " + n + ".\n";
  if (i % 5 == 0) s += "    #[purgify(skip)]\n";
  s += i % 3 == 0 ? "    pub field_" : "    field_";
  s += n + ": " + kFieldTypes[i % (sizeof kFieldTypes / sizeof kFieldTypes[0])] + ",\n";
  return s;
}

std::string big_struct(std::size_t target) {
  std::string s =
      "#[derive(Purgify)]\npub struct Big<'a, T: Clone + 'a, const N: usize> where T: Default {\n";
  // The size is tested before each field, so the text can pass the target by part of a field and
  // the closing brace.
  for (std::size_t i = 0; s.size() < target; ++i) s += field(i);
  return s + "}\n";
}

std::vector<std::string> small_records(std::size_t target) {
  std::vector<std::string> out;
  std::size_t total = 0;
  for (std::size_t r = 0; total < target; ++r) {
    std::string s = "/// Record " + decimal(r) + ".\n#[derive(PurgifyOnDrop)]\n";
    s += r % 2 == 0 ? "pub struct Record" : "pub(crate) struct Record";
    s += decimal(r) + "<'a, T: Clone + 'a, const N: usize> {\n";
    // Starting at r varies the records: record 0 holds fields 0 to 5, record 1 fields 1 to 6.
    // Consecutive numbers keep the names distinct within a record.
    for (std::size_t i = 0; i < 6; ++i) s += field(r + i);
    s += "}\n";
    total += s.size();
    out.push_back(std::move(s));
  }
  return out;
}

void BM_LexParseLarge(benchmark::State& state) {
  const std::string input = big_struct(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    // Built anew each time, so their allocation is part of the measured time; the stream is moved
    // from below and could not serve again.
    SourceMap map(input);
    TokenStream ts;
    Error lex_err;
    benchmark::DoNotOptimize(lex(input, map, ts, lex_err));
    DeriveInput parsed;
    Error err;
    if (!parse_derive_input(std::move(ts), parsed, err)) {
      state.SkipWithError(err.message.c_str());
      break;
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * input.size()));
}
BENCHMARK(BM_LexParseLarge)->Arg(64 << 10)->Arg(4 << 20)->Unit(benchmark::kMillisecond);

void BM_LexParseRecords(benchmark::State& state) {
  const std::vector<std::string> records = small_records(static_cast<std::size_t>(state.range(0)));
  std::size_t bytes = 0;
  // Summed from the real texts, since the last record may overshoot the requested size.
  for (const std::string& r : records) bytes += r.size();
  for (auto _ : state) {
    for (const std::string& r : records) {
      TokenStream ts;
      Error lex_err;
      benchmark::DoNotOptimize(lex_detached(r, ts, lex_err));
      DeriveInput parsed;
      Error err;
      if (!parse_derive_input(std::move(ts), parsed, err)) state.SkipWithError(err.message.c_str());
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
  state.counters["records"] = static_cast<double>(records.size());
}
BENCHMARK(BM_LexParseRecords)->Arg(4 << 20)->Unit(benchmark::kMillisecond);

}  // namespace
