#!/usr/bin/env bash
# Every test of the project, set-up included: the C++ suite (plain and under
# ASan/UBSan/LSan), clang-tidy, the core compiled in combined units as
# build.rs does, the Rust tests, which build small crates with the real
# compiler, on the current toolchain and on the oldest supported one, and
# once more with clang++ and libc++ as the C++ toolchain, the two crates
# as packaged, unpacked and tested offline, and their documentation as the
# registry's doc host builds it, every link followed.
#
# Usage: bash scripts/test.sh [--quick]
#   --quick  the C++ suite (dev preset) and `cargo test` on the current
#            toolchain only, for the edit-test loop.
#
# The jobs are independent, so they run at once, each in a build or target
# directory of its own and with a share of the CPUs (fewer at a time on a
# machine with few CPUs). Each job writes its own log under build/test-logs/;
# the summary at the end names each job, its result and its log, and the
# exit status is non-zero when any job failed.
set -euo pipefail
cd "$(dirname "$0")/.."

quick=false
case "${1:-}" in
  "") ;;
  --quick) quick=true ;;
  *) echo "usage: bash scripts/test.sh [--quick]" >&2; exit 2 ;;
esac

bash scripts/setup.sh

# Debian's cargo (1.65) cannot read a version 4 lockfile, and every cargo job
# below reads the workspace's one: write it once with the old cargo (version
# 3), which the current cargo reads and keeps. The workspace has no
# dependencies, so it holds the same either way.
if ! grep -qx 'version = 3' Cargo.lock 2>/dev/null; then
  rm -f Cargo.lock
  /usr/bin/cargo generate-lockfile --offline --quiet
fi

# --- The jobs: job_NAME CPUS, run with `set -e` in a subshell of its own.

cpp_preset() { # preset cpus
  cmake --preset "$1"
  cmake --build --preset "$1" -j "$2"
  ctest --preset "$1" -j "$2"
}

# The C++ suite, warnings as errors.
job_cpp_dev() { cpp_preset dev "$1"; }
# The same under AddressSanitizer, UndefinedBehaviorSanitizer, LeakSanitizer.
job_cpp_asan() { cpp_preset asan "$1"; }
# Each layer as one unit, then the CLI's tests on that build (the suite itself
# runs in the other presets; the Rust tests run build.rs's units); every
# preset's tests also compile the whole core as one unit.
job_cpp_unity() { cpp_preset unity "$1"; }

# clang-tidy needs only the compile commands: a configured tree of its own.
job_tidy() {
  cmake --preset dev -B build/tidy
  JOBS=$1 bash scripts/tidy.sh build/tidy
}

# The Rust tests on one toolchain: TOOLCHAIN TARGET_DIR CPUS CARGO_ARGS...
# - stable: the toolchain first on PATH;
# - msrv: the minimum supported Rust (rust-version), Debian's toolchain;
# - libcxx: the other C++ toolchain, chosen the way users do (build.rs picks
#   the C++ runtime from -stdlib=libc++).
# Each job has its own target directory, so that no build undoes another.
cargo_on() {
  local toolchain=$1 target=$2 cpus=$3 msrv
  shift 3
  case "$toolchain" in
    stable) CARGO_TARGET_DIR=$target CARGO_BUILD_JOBS=$cpus cargo "$@" ;;
    msrv)
      msrv=$(sed -n 's/^rust-version = "\(.*\)"$/\1/p' Cargo.toml)
      case "$(/usr/bin/rustc --version)" in
        "rustc $msrv."*) ;;
        *) echo "test.sh: /usr/bin/rustc is not Rust $msrv: $(/usr/bin/rustc --version)" >&2; return 1 ;;
      esac
      RUSTC=/usr/bin/rustc RUSTDOC=/usr/bin/rustdoc CARGO_TARGET_DIR=$target CARGO_BUILD_JOBS=$cpus \
        /usr/bin/cargo "$@"
      ;;
    libcxx)
      CXX=clang++ CXXFLAGS=-stdlib=libc++ CARGO_TARGET_DIR=$target CARGO_BUILD_JOBS=$cpus cargo "$@"
      ;;
  esac
}

# The runtime's release-build wipe test is the longest step that runs on one
# CPU (fat LTO, one codegen unit), after the other test crates of its
# package: it is a job of its own, and the other Rust jobs skip it by name (a
# renamed test would run twice, never not at all). The leak check of users'
# tests builds with fat LTO too, and joins it.
wipe_test=freed_blocks_hold_no_secret_in_release_and_debug_builds
leak_test=users_leak_checks_find_planted_leaks_in_release_and_debug_builds
rust_tests() {
  cargo_on "$@" test --workspace --offline --no-fail-fast -- --skip "$wipe_test" --skip "$leak_test"
}
wipe_tests() {
  cargo_on "$@" test -p purgify_tests --offline --no-fail-fast --test release_wipe --test leak_check -- \
    "$wipe_test" "$leak_test"
}

job_cargo_stable() { rust_tests stable target "$1"; }
job_cargo_stable_wipe() { wipe_tests stable target/wipe "$1"; }
job_cargo_msrv() { rust_tests msrv target/msrv "$1"; }
job_cargo_msrv_wipe() { wipe_tests msrv target/msrv-wipe "$1"; }
job_cargo_libcxx_wipe() { wipe_tests libcxx target/clang-libcxx-wipe "$1"; }
job_cargo_libcxx() {
  rust_tests libcxx target/clang-libcxx "$1"
  # The derive really links libc++, not libstdc++.
  # ldd's output is read whole first: under pipefail, `ldd | grep -q` fails
  # whenever grep exits on a match before ldd has written its last line.
  local derive_so libs
  derive_so=$(ls target/clang-libcxx/debug/deps/libpurgify_derive-*.so | head -n 1)
  libs=$(ldd "$derive_so")
  if ! grep -q 'libc++\.so' <<<"$libs" || grep -q 'libstdc++' <<<"$libs"; then
    echo "error: $derive_so is not linked with libc++ alone:" >&2
    echo "$libs" >&2
    return 1
  fi
  echo "test.sh: $derive_so links libc++ alone"
}

# Both crates as packaged: unpacked into a temporary directory, built and
# tested there offline.
job_package() {
  CARGO_BUILD_JOBS=$1 bash scripts/package_check.sh
}

# The documentation: every feature, --cfg docsrs, warnings as errors, and
# every link and fragment inside it.
job_docs() {
  CARGO_BUILD_JOBS=$1 bash scripts/doc_check.sh
}

# NAME:WEIGHT, the weight being about the CPU seconds the job takes here
# (15 CPUs). The longest come first, so that they start first where the jobs
# take turns.
if $quick; then
  jobs=(cpp_dev:160 cargo_stable:55 cargo_stable_wipe:52)
else
  jobs=(tidy:570 cpp_asan:170 cpp_dev:160 cargo_msrv_wipe:130 package:120 cargo_msrv:95 cargo_libcxx:75
    cargo_libcxx_wipe:60 cargo_stable:55 cargo_stable_wipe:52 cpp_unity:47 docs:15)
fi

# --- Running them.

cpus=$(nproc 2>/dev/null || echo 2)
# At most one job per CPU at a time, so that a small machine is not swamped
# by compilers; on a large one every job runs at once.
slots=$cpus
[ "$slots" -le "${#jobs[@]}" ] || slots=${#jobs[@]}
total_weight=0
for j in "${jobs[@]}"; do total_weight=$((total_weight + ${j#*:})); done

# A job's CPUs: when every job runs at once, its weight's part of twice the
# CPUs (each job has phases that use fewer: configuring, linking, one test
# crate built after another; the kernel shares out the rest), else an even
# part of twice the CPUs among the jobs that run at once; at least one, at
# most all.
share_of() { # WEIGHT
  local share
  if [ "$slots" -eq "${#jobs[@]}" ]; then
    share=$(((2 * cpus * $1 + total_weight - 1) / total_weight))
  else
    share=$(((2 * cpus + slots - 1) / slots))
  fi
  [ "$share" -ge 1 ] || share=1
  [ "$share" -le "$cpus" ] || share=$cpus
  echo "$share"
}

logs=build/test-logs
mkdir -p "$logs"
rm -f "$logs"/*.log "$logs"/*.status "$logs"/*.times

name_of() { local n=${1%%:*}; echo "${n//_/-}"; }

start_job() { # NAME:WEIGHT
  local fn=${1%%:*} weight=${1#*:} name share
  name=$(name_of "$1")
  share=$(share_of "$weight")
  echo "test.sh: started $name ($share CPUs), log $logs/$name.log"
  (
    begin=$SECONDS
    set +e
    (set -e; "job_$fn" "$share") >"$logs/$name.log" 2>&1 </dev/null
    status=$?
    # The CPU time of the job's processes, in whole seconds.
    # (`times` in the subshell itself: a pipe would run it in another.)
    times >"$logs/$name.times"
    cpu=$(awk 'NR == 2 { gsub(/[ms]/, " "); printf "%d", $1 * 60 + $2 + $3 * 60 + $4 }' "$logs/$name.times")
    echo "$status $((SECONDS - begin)) $cpu" >"$logs/$name.status"
  ) &
}

is_done() { [ -f "$logs/$(name_of "$1").status" ]; }

begin_all=$SECONDS
next=0
running=0
finished=()
while [ "${#finished[@]}" -lt "${#jobs[@]}" ]; do
  while [ "$running" -lt "$slots" ] && [ "$next" -lt "${#jobs[@]}" ]; do
    start_job "${jobs[$next]}"
    next=$((next + 1))
    running=$((running + 1))
  done
  wait -n || true
  for j in "${jobs[@]:0:$next}"; do
    case " ${finished[*]-} " in *" $j "*) continue ;; esac
    if is_done "$j"; then
      finished+=("$j")
      running=$((running - 1))
      read -r status secs _ <"$logs/$(name_of "$j").status"
      if [ "$status" -eq 0 ]; then result=ok; else result="FAILED (exit $status)"; fi
      echo "test.sh: $(name_of "$j") $result after ${secs} s"
    fi
  done
done
wait

# --- The summary: the runners' closing lines, then one line per job.

# One line in cargo's own form for all of a log's test binaries and doc tests.
cargo_total() {
  awk '/^test result: /{
         for (i = 1; i <= NF; i++) {
           if ($(i + 1) ~ /^passed/) p += $i; if ($(i + 1) ~ /^failed/) f += $i
           if ($(i + 1) ~ /^ignored/) g += $i
         }
         n++
       }
       END { if (n) printf "test result: %s. %d passed; %d failed; %d ignored (%d test binaries and doc-test runs)\n",
                           (f ? "FAILED" : "ok"), p, f, g, n }' "$1"
}

passed=0
failed=0
echo
echo "test.sh: summary ($((SECONDS - begin_all)) s)"
for j in "${jobs[@]}"; do
  name=$(name_of "$j")
  log=$logs/$name.log
  read -r status secs cpu <"$logs/$name.status"
  case "$name" in
    cpp-*) closing=$(grep -E '^[0-9]+% tests passed' "$log" | tail -n 1 || true) ;;
    cargo-* | package) closing=$(cargo_total "$log") ;;
    *) closing=$(tail -n 1 "$log") ;;
  esac
  if [ "$status" -eq 0 ]; then
    passed=$((passed + 1))
    printf '  ok      %-17s %4s s (CPU %4s s)  %s\n' "$name" "$secs" "$cpu" "$log"
  else
    failed=$((failed + 1))
    printf '  FAILED  %-17s %4s s (CPU %4s s)  %s (exit %s)\n' "$name" "$secs" "$cpu" "$log" "$status"
  fi
  [ -z "$closing" ] || printf '          %s\n' "$closing"
done
for j in "${jobs[@]}"; do
  name=$(name_of "$j")
  read -r status _ <"$logs/$name.status"
  if [ "$status" -ne 0 ]; then
    echo
    echo "test.sh: $name failed; its errors, then the end of $logs/$name.log:"
    grep -E '^(error|---- |test .* FAILED|.*[0-9]+ tests failed|.*\*\*\*Failed)' "$logs/$name.log" | head -n 40 || true
    echo "..."
    tail -n 20 "$logs/$name.log"
  fi
done
echo "jobs: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
