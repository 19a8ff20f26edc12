#!/usr/bin/env bash
# Builds the libFuzzer targets (preset `fuzz`) and runs every target for
# SECONDS, all at once. Corpora grow in fuzz/corpus-run/<target>/ (kept
# between runs, gitignored); crashes, leaks and timeouts land in
# fuzz/corpus-run/<target>-artifacts/.
#
#   fuzz/run.sh SECONDS            # e.g. fuzz/run.sh 60
#   JOBS=2 fuzz/run.sh 1800        # two workers per target
#   TARGETS="fuzz_parser" fuzz/run.sh 300
#   EXTRA_SEEDS=DIR fuzz/run.sh 600  # more Rust sources for the text targets
set -euo pipefail

seconds=${1:?usage: fuzz/run.sh SECONDS}
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=${JOBS:-1}
build=${BUILD_DIR:-$root/build/fuzz}
run=$root/fuzz/corpus-run

cmake -S "$root" -B "$build" --preset fuzz >/dev/null
cmake --build "$build" -j"${BUILD_JOBS:-8}" >/dev/null

targets=${TARGETS:-$(cd "$root/fuzz" && ls fuzz_*.cpp | sed 's/\.cpp$//')}
pids=()
for t in $targets; do
  seeds=$root/fuzz/seeds
  [ "$t" = fuzz_fragments ] && seeds=$root/fuzz/seeds_fragments
  [ "$t" = fuzz_c_abi ] && seeds=$root/fuzz/seeds_c_abi
  [ "$t" = fuzz_cli ] && seeds=$root/fuzz/seeds_cli
  [ "$t" = fuzz_metadata ] && seeds=$root/fuzz/seeds_metadata
  extra=()
  case $t in fuzz_fragments | fuzz_c_abi | fuzz_cli | fuzz_metadata) ;; *) [ -n "${EXTRA_SEEDS:-}" ] && extra=("$EXTRA_SEEDS") ;; esac
  mkdir -p "$run/$t" "$run/$t-artifacts"
  args=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 -max_len=8192
        -dict="$root/fuzz/rust.dict" -artifact_prefix="$run/$t-artifacts/"
        -print_final_stats=1)
  if [ "$jobs" -gt 1 ]; then
    # Fork mode keeps going after a finding, so one run collects them all.
    args+=(-fork="$jobs" -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1)
  fi
  "$build/$t" "${args[@]}" "$run/$t" "$seeds" "${extra[@]}" >"$run/$t.log" 2>&1 &
  pids+=($!)
  echo "$t: pid $! log $run/$t.log"
done

status=0
for p in "${pids[@]}"; do wait "$p" || status=1; done
for t in $targets; do
  execs=$( (grep -E 'stat::number_of_executed_units' "$run/$t.log" || true) | tail -1 | awk '{print $2}')
  # Fork mode prints no final stats: take the last progress line.
  [ -n "$execs" ] || execs=$( (grep -oE '^#[0-9]+' "$run/$t.log" || true) | tail -1 | tr -d '#')
  found=$(find "$run/$t-artifacts" -type f | wc -l)
  echo "$t: ${execs:-?} executions, corpus $(ls "$run/$t" | wc -l), artifacts $found"
  [ "$found" -eq 0 ] || status=1
done
exit $status
