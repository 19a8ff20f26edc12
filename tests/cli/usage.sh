#!/usr/bin/env bash
# The command line's conventions: a wrong one gets its message, the two-line
# usage and a pointer to --help on standard error, status 2, and nothing on
# standard output; --help says what --records's status means, and the
# status is what it says.
set -uo pipefail
exe=$1
bin_dir=${2:-$(dirname "$exe")}
source "$(dirname "$0")/expect.bash"
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT

usage='usage: purgify-expand [OPTION]... FILE.rs|CRATE|DIR|- ...
       purgify-expand --records --check|--derive DERIVE [--spans] [FILE|-]
Try `purgify-expand --help` for more.'

# MESSAGE|ARGS...: each wrong command line and its message.
while IFS='|' read -r message args; do
  # shellcheck disable=SC2086
  "$exe" $args >"$dir/out" 2>"$dir/err" </dev/null
  status=$?
  expect "$args: status" 2 "$status"
  expect "$args: stdout" "" "$(cat "$dir/out")"
  expect "$args: stderr" "purgify-expand: $message
$usage" "$(cat "$dir/err")"
done <<'CASES'
no input file|
unknown option --colour|--colour x.rs
--derive needs a value|--records --derive
--derive takes Purgify or PurgifyOnDrop|--records --derive Wipe -
--records needs exactly one of --check and --derive|--records -
--records needs exactly one of --check and --derive|--records --check --derive Purgify -
--color goes without --records|--records --check --color -
--records reads one input|--records --check a b
--check, --derive and --spans go with --records|--spans x.rs
--color takes always, auto or never|--color=sometimes x.rs
--max-file-size takes a number of bytes, with K, M or G|--max-file-size=lots x.rs
CASES

# An argument is shown escaped: no control byte of it reaches the terminal.
"$exe" $'--x\x1b[31m' x.rs 2>"$dir/err" >/dev/null
expect "escaped option: stderr" "purgify-expand: unknown option --x\\x1b[31m
$usage" "$(cat "$dir/err")"

# cargo-purgify keeps the same conventions: MESSAGE|HELP COMMAND|ARGS...
cargo_purgify=$bin_dir/cargo-purgify
while IFS='|' read -r message help args; do
  # shellcheck disable=SC2086
  "$cargo_purgify" purgify $args >"$dir/out" 2>"$dir/err" </dev/null
  status=$?
  expect "cargo purgify $args: status" 2 "$status"
  expect "cargo purgify $args: stdout" "" "$(cat "$dir/out")"
  err=$(cat "$dir/err")
  expect "cargo purgify $args: first line" "cargo-purgify: $message" "$(head -n 1 <<<"$err")"
  expect "cargo purgify $args: last line" "Try \`$help\` for more." "$(tail -n 1 <<<"$err")"
  expect "cargo purgify $args: second line" "usage: " "$(sed -n 2p <<<"$err" | cut -c1-7)"
  lines=$(wc -l <<<"$err")
  [ "$lines" -le 5 ] || { echo "FAIL cargo purgify $args: $lines lines of usage"; fail=1; }
done <<'CASES'
no subcommand|cargo purgify --help|
unknown subcommand frob|cargo purgify --help|frob
unknown option --bogus|cargo purgify expand --help|expand --bogus
unknown option --bogus|cargo purgify audit --help|audit --bogus
CASES

# --help still has everything, on standard output, status 0.
help=$("$exe" --help)
expect "--help status" 0 "$?"
expect "--help first line" "usage: purgify-expand [--color[=WHEN]] FILE.rs|CRATE|DIR|- ..." "$(head -n 1 <<<"$help")"
grep -q '^  2  the command line is wrong$' <<<"$help" || { echo "FAIL --help: no exit status 2"; fail=1; }

# --records: `stop:` and `error:` lines are results, and --help says so.
grep -q '^With --records, `stop:` and `error:` lines are results, not failures' <<<"$help" ||
  { echo "FAIL --help: --records's status is not explained"; fail=1; }
got=$(printf 'union U { a: u8 }\n//---\nstruct' | "$exe" --records --derive Purgify -)
expect "--records --derive with a stop: status" 0 "$?"
case "$got" in "stop: "*) ;; *) echo "FAIL --records --derive: no stop line: $got"; fail=1 ;; esac
got=$(printf 'struct' | "$exe" --records --check -)
expect "--records --check with an error: status" 0 "$?"
case "$got" in "error: "*) ;; *) echo "FAIL --records --check: no error line: $got"; fail=1 ;; esac

exit $fail
