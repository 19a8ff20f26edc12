// One main for every benchmark file of purgify_bench.
#include <benchmark/benchmark.h>

BENCHMARK_MAIN();
