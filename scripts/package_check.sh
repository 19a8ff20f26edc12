#!/usr/bin/env bash
# The crates as a registry would hand them out: `cargo package` of the
# workspace, each .crate unpacked into a temporary directory, then built and
# tested there offline, with nothing of the repository around it.
# - purgify_derive alone (its path-only dev-dependency on the runtime is
#   dropped by packaging, so its packaged tests need nothing else);
# - purgify against the packaged purgify_derive, served as a registry (a
#   directory source in place of crates.io); its tests once, its doc tests
#   with and without each feature;
# - cargo-purgify, the CLI, whose package links the core and the build
#   helpers from outside its folder: `cargo install --offline` of the
#   unpacked crate into a temporary root gives both programs, which run.
# Neither build may change the unpacked sources (a registry's sources are
# read-only).
# Usage: bash scripts/package_check.sh; CARGO_TARGET_DIR (default
# target/package-check) holds the .crate files; KEEP=1 keeps the temporary
# directory and prints it.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
target=${CARGO_TARGET_DIR:-target/package-check}
case "$target" in /*) ;; *) target=$root/$target ;; esac

work=$(mktemp -d "${TMPDIR:-/tmp}/purgify-package.XXXXXX")
if [ "${KEEP:-}" = 1 ]; then
  echo "package_check.sh: keeping $work"
else
  trap 'rm -rf "$work"' EXIT
fi

rm -f "$target"/package/*.crate
# Uncommitted changes are packaged too, so that the check tests the tree as
# it is; the unpacked crates are verified below rather than in place.
CARGO_TARGET_DIR=$target cargo package --workspace --offline --no-verify --allow-dirty

version=$(sed -n 's/^version = "\(.*\)"$/\1/p' Cargo.toml | head -n 1)
derive=purgify_derive-$version
runtime=purgify-$version
cli=cargo-purgify-$version
for crate in "$derive" "$runtime" "$cli"; do
  tar -xzf "$target/package/$crate.crate" -C "$work"
  echo "package_check.sh: $crate.crate holds:"
  (cd "$work/$crate" && find . -type f | sed 's#^\./#  #' | sort)
done

# The registry: the unpacked derive crate with the checksum file that a
# directory source carries (no per-file sums; the package's own sum is that
# of the .crate).
mkdir -p "$work/registry"
cp -R "$work/$derive" "$work/registry/$derive"
sum=$(sha256sum "$target/package/$derive.crate" | cut -d' ' -f1)
printf '{"files":{},"package":"%s"}\n' "$sum" >"$work/registry/$derive/.cargo-checksum.json"

# Every file's checksum, to compare before and after the builds.
sums() { (cd "$1" && find . -type f ! -name Cargo.lock -print0 | sort -z | xargs -0 sha256sum); }
sums "$work/$derive" >"$work/derive.sums"
sums "$work/$runtime" >"$work/runtime.sums"
sums "$work/$cli" >"$work/cli.sums"

export CARGO_TARGET_DIR=$work/target
registry=(--config "source.crates-io.replace-with='packaged'"
  --config "source.packaged.directory='$work/registry'")

step() { echo "package_check.sh: $*"; }

step "$derive: cargo test"
(cd "$work/$derive" && cargo test --offline)

step "$runtime: cargo test --all-features"
(cd "$work/$runtime" && cargo test --offline "${registry[@]}" --all-features)
features=$(sed -n '/^\[features\]$/,/^\[/s/^\([a-z_-]*\) = .*/\1/p' "$work/$runtime/Cargo.toml" | grep -vx default)
for set in "" "--no-default-features" $(printf -- '--features=%s ' $features) \
  $(printf -- '--no-default-features,--features=%s ' $features); do
  args=(${set//,/ })
  step "$runtime: cargo test --doc ${args[*]-}"
  (cd "$work/$runtime" && cargo test --offline "${registry[@]}" --doc ${args[@]+"${args[@]}"})
done

step "$cli: cargo install"
if find "$work/$cli" -type l | grep -q .; then
  echo "error: $cli.crate holds symbolic links" >&2
  exit 1
fi
(cd "$work/$cli" && cargo install --offline --locked --path . --root "$work/installed")
installed=$(cd "$work/installed/bin" && ls | tr '\n' ' ')
[ "$installed" = "cargo-purgify purgify-expand " ] || { echo "error: installed: $installed" >&2; exit 1; }
"$work/installed/bin/purgify-expand" --version
"$work/installed/bin/cargo-purgify" purgify --version
(cd "$root/tests/cli" && "$work/installed/bin/purgify-expand" fixture 2>/dev/null | cmp - fixture.stdout) ||
  { echo "error: the installed purgify-expand prints something else" >&2; exit 1; }

sums "$work/$cli" | cmp -s - "$work/cli.sums" || { echo "error: building $cli changed its sources" >&2; exit 1; }
sums "$work/$derive" | cmp -s - "$work/derive.sums" || { echo "error: building $derive changed its sources" >&2; exit 1; }
sums "$work/$runtime" | cmp -s - "$work/runtime.sums" || { echo "error: building $runtime changed its sources" >&2; exit 1; }
echo "package_check.sh: $derive and $runtime build and pass their tests as packaged; $cli installs"
