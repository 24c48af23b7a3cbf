#!/usr/bin/env bash
# Everything that must pass, in order, stopping at the first stage that fails:
#
#   tools     the build tools and libraries (installed with apt-get when missing), and room on
#             the disk: a run from an empty target/ writes about 7 GB there, and one that runs out
#             fails in whatever stage it has reached with errors that do not say so
#   release   the engine's CMake release build and its tests
#   cli       scripts/test-cli.sh: the command line of logweave-expand, the release build's
#             and one installed by `cargo install --path logweave-expand`
#   debug     the engine build and tests with AddressSanitizer and UndefinedBehaviorSanitizer
#   fuzz      scripts/fuzz.sh --short: the kept fuzz findings replayed, then about a minute of
#             fuzzing the entry (clang, libFuzzer, the same sanitizers)
#   memcheck  scripts/memcheck.sh: the unit tests under valgrind, the standard library's
#             sources parsed and expanded under the sanitizers (leaks included), the fuzzing
#             corpus under valgrind
#   msrv      the two library crates and the instrumented program of tests/msrv built with the
#             oldest supported compiler, Debian's rustc and cargo (/usr/bin, beside rustup's
#             toolchains on PATH), without a warning; the program's output compared with
#             tests/msrv/expected.txt
#   stable    cargo test --workspace on the stable toolchain
#   nightly   the same on nightly, when it is installed
#   clippy    cargo clippy --workspace --all-targets -- -D warnings, and the two library crates
#             held to their oldest compiler (clippy::incompatible_msrv)
#   busy      scripts/busy-build.sh -j 2: a clean build of a small workspace with the macro's
#             crate next to six others under `cargo build -j 2`, sampled for the compilers
#             running at once (rustc and the C++ compiler); fails if there are ever more than 2
#   ui        scripts/test-ui.sh: compile-fail cases, async-trait impls, editions 2015-2024
#   timeline  scripts/test-timeline.sh: the trace-file example, its JSON read back, its page
#             drawn by headless Chromium (installed when missing) and a screenshot saved
#   real      scripts/real-crates.sh --short: a few packaged crates' own tests, run as they are
#             and again with #[instrument(skip_all)] on every function, must agree
#   corpus    every scripts/corpus-*.sh
#   package   the published crate lists the engine's sources; both library crates package
#             and build from their packages, with their licences, without a warning
#
# Usage: scripts/test.sh [STAGE...]    (default: every stage; `tools` always runs)
# Output: one line per stage, its verdict (passed, skipped, FAILED) and time. What the stage's
# tools print goes to target/test-logs/STAGE.log; when a stage fails, the end of its log is
# shown and the run stops.
# Environment:
#   JOBS              parallel jobs (default: all cores)
#   LW_ENGINE_BUILD   where the engine's presets build (default target/engine, the presets' own
#                     folders target/engine/release, target/engine/debug and target/engine/fuzz)
#   LW_TEST_LOGS      the folder of the stages' logs (default target/test-logs)
#   LW_LOG_TAIL       lines of a failed stage's log shown (default 80)
#   LW_TEST_DISK_GB   the room a run needs from an empty target/, in GB (default 8); what
#                     target/ already holds counts towards it
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
# shellcheck source=lib/debian.sh
. scripts/lib/debian.sh
jobs=${JOBS:-$(nproc)}
engine_build=$(mkdir -p "${LW_ENGINE_BUILD:-target/engine}" && cd "${LW_ENGINE_BUILD:-target/engine}" && pwd)
logs=$(mkdir -p "${LW_TEST_LOGS:-target/test-logs}" && cd "${LW_TEST_LOGS:-target/test-logs}" && pwd)
# The corpus and command-line scripts run the release build's tool.
export LW_EXPAND=${LW_EXPAND:-$engine_build/release/logweave-expand}
export CARGO_TERM_COLOR=${CARGO_TERM_COLOR:-never}

# A stage that has nothing to do says why with `skip REASON` and returns.
skip() { printf '%s\n' "$*" >"$skip_note"; }

wanted=" $* "
run_start=$EPOCHREALTIME
seconds_since() { awk -v a="$1" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.1f", b - a }'; }
stage() {
  local name=$1
  shift
  if [ "$wanted" != "  " ] && [ "$name" != tools ] && [[ "$wanted" != *" $name "* ]]; then
    return 0
  fi
  local log=$logs/$name.log start=$EPOCHREALTIME rc secs
  skip_note=$logs/$name.skipped
  rm -f "$skip_note"
  printf '%-9s ' "$name"
  # In a subshell of its own, so that `set -e` holds inside the stage's functions too.
  set +e
  (set -e; "$@") >"$log" 2>&1 </dev/null
  rc=$?
  set -e
  secs=$(seconds_since "$start")
  if [ "$rc" -eq 0 ] && [ -f "$skip_note" ]; then
    printf 'skipped %7ss  (%s)\n' "$secs" "$(cat "$skip_note")"
  elif [ "$rc" -eq 0 ]; then
    printf 'passed  %7ss\n' "$secs"
  else
    printf 'FAILED  %7ss  (exit %s; log: %s)\n' "$secs" "$rc" "${log#"$root"/}"
    echo "--- the last ${LW_LOG_TAIL:-80} lines of $log:"
    tail -n "${LW_LOG_TAIL:-80}" "$log"
    echo "--- FAILED: stage '$name'"
    exit "$rc"
  fi
}

# The Debian packages the build and tests need, installed when missing.
ensure_tools() {
  # rustc and cargo: Debian's Rust 1.63 (cargo 1.65), in /usr/bin, for the msrv stage alone.
  local packages=(cmake ninja-build g++ clang libgtest-dev libbenchmark-dev libclang-rt-14-dev valgrind rustc cargo)
  ensure_packages "${packages[@]}" 2>&1
  echo "present: ${packages[*]}"
  local tool
  for tool in cmake ninja g++ clang++ cargo; do
    command -v "$tool" >/dev/null || { echo "missing: $tool" >&2; return 1; }
  done
  cargo --version
  ensure_disk_room
}

# A full run from an empty target/ grew it by 7.0 GB (the sanitizer and fuzzing builds of the
# engine, the test crates built by the workspace's tests on two toolchains); a rebuild reuses
# what target/ holds. Stops the run at the start when the disk cannot take the rest.
ensure_disk_room() {
  local need_kb=$(( ${LW_TEST_DISK_GB:-8} * 1024 * 1024 )) held_kb free_kb
  held_kb=$(du -sk target 2>/dev/null | cut -f1)
  free_kb=$(df -Pk target | awk 'NR == 2 { print $4 }')
  echo "disk: $((free_kb / 1024)) MB free where target/ is, target/ holds $((held_kb / 1024)) MB"
  if [ $((free_kb + held_kb)) -lt "$need_kb" ]; then
    echo "not enough room on the disk: $((free_kb / 1024)) MB free where target/ is and" \
      "$((held_kb / 1024)) MB in target/, a run needs about ${LW_TEST_DISK_GB:-8} GB" \
      "(LW_TEST_DISK_GB); free some space and run again" >&2
    return 1
  fi
}

engine() {
  local preset=$1 dir=$engine_build/$1
  (cd engine && cmake --preset "$preset" -B "$dir" >/dev/null)
  cmake --build "$dir" --parallel "$jobs"
  ctest --test-dir "$dir" --output-on-failure --parallel "$jobs"
}

# `cargo` of a toolchain when rustup manages them, plain `cargo` otherwise.
cargo_on() {
  local toolchain=$1
  shift
  if command -v rustup >/dev/null; then
    cargo "+$toolchain" "$@"
  else
    cargo "$@"
  fi
}

have_nightly() {
  command -v rustup >/dev/null && rustup toolchain list | grep -q '^nightly'
}

nightly() {
  if have_nightly; then
    cargo_on nightly test --workspace -j "$jobs"
  else
    skip "no nightly toolchain"
  fi
}

# The short run of the real-crate gate, with the release build's logweave-expand.
real_crates() {
  if [ ! -x "$LW_EXPAND" ]; then
    (cd engine && cmake --preset release -B "$engine_build/release" >/dev/null)
    cmake --build "$engine_build/release" --parallel "$jobs" --target logweave-expand
  fi
  CARGO_BUILD_JOBS="$jobs" bash scripts/real-crates.sh --short
}

corpus() {
  local found=0 s
  for s in scripts/corpus-*.sh; do
    [ -e "$s" ] || continue
    found=1
    echo "--- $s"
    bash "$s"
  done
  [ "$found" -eq 1 ] || skip "no corpus scripts"
}

# Every file under engine/src, build.rs (with engine/cargo_build*) and the bridge must be
# in the published crate, which has to build from its own files.
package_lists_engine() {
  local listed missing=0 f
  listed=$(cargo package --list -p logweave_attributes --allow-dirty 2>/dev/null)
  while IFS= read -r f; do
    if ! grep -qxF "$f" <<<"$listed"; then
      echo "not in the package: $f" >&2
      missing=1
    fi
  done < <({ find engine/src engine/cargo_build src -type f; echo build.rs; echo engine/cargo_build.rs; echo Cargo.toml; } | LC_ALL=C sort)
  [ "$missing" -eq 0 ]
  echo "$(grep -c '^engine/src/' <<<"$listed") engine files in the package"
}

# Both library crates package and build from their packages (the framework's packaged first,
# for the macro's dev-dependency on it), each with its licence, and cargo ignores nothing of
# them: no warning at all.
packages_publishable() {
  local out crate
  out=$(cargo package -p logweave -p logweave_attributes --allow-dirty --offline -j "$jobs" 2>&1) \
    || { echo "$out"; return 1; }
  echo "$out"
  if grep -q '^warning' <<<"$out"; then
    echo "cargo package warned" >&2
    return 1
  fi
  for crate in logweave logweave_attributes; do
    cargo package --list -p "$crate" --allow-dirty 2>/dev/null | grep -qx LICENSE \
      || { echo "no LICENSE in the package of $crate" >&2; return 1; }
  done
}

package() {
  package_lists_engine
  packages_publishable
}

# The oldest compiler the library crates support, called by its full path: rustup's `cargo`
# and `rustc` come first on PATH and stay the ones the other stages use.
msrv() {
  local cargo=/usr/bin/cargo rustc=/usr/bin/rustc dir=tests/msrv build out
  "$rustc" --version
  "$cargo" --version
  build=$(cd "$dir" && RUSTC=$rustc "$cargo" build --offline -j "$jobs" --target-dir "$root/target/msrv" 2>&1) \
    || { echo "$build"; return 1; }
  echo "$build"
  # The warnings: the macro's build script declares its cfgs, which cargo before 1.80 only
  # warns about, and the program's misspelt option gives its two warnings; nothing else.
  local others
  others=$(grep '^warning' <<<"$build" | grep -v -e 'cargo:rustc-check-cfg requires -Zcheck-cfg' \
    -e '^warning: `msrv_check` (bin "msrv_check") generated 2 warnings$' || true)
  if [ "$(grep -c 'misspelt_option::LOGWEAVE_INSTRUMENT_WARNING' <<<"$others")" -ne 2 ] \
    || grep -v 'misspelt_option::LOGWEAVE_INSTRUMENT_WARNING' <<<"$others" | grep -q .; then
    echo "the build's warnings are not the two expected:" >&2
    echo "$others" >&2
    return 1
  fi
  out=$(cd "$dir" && RUSTC=$rustc "$cargo" run -q --offline -j "$jobs" --target-dir "$root/target/msrv")
  diff -u "$dir/expected.txt" - <<<"$out"
  echo "the program's output is as expected ($(wc -l <"$dir/expected.txt") lines)"
}

# Clippy holds every target of a crate to the crate's oldest compiler (`rust-version`); the
# tests, tools and benchmarks may use newer Rust, the libraries and their build scripts not.
clippy() {
  cargo clippy --workspace --all-targets -j "$jobs" -- -D warnings -A clippy::incompatible_msrv
  cargo clippy -p logweave -p logweave_attributes --lib -j "$jobs" -- -D warnings
}

stage tools ensure_tools
stage release engine release
stage cli bash scripts/test-cli.sh
stage debug engine debug
stage fuzz env JOBS="$jobs" LW_FUZZ_BUILD="$engine_build/fuzz" bash scripts/fuzz.sh --short
stage memcheck env JOBS="$jobs" LW_ENGINE_BUILD="$engine_build" LW_FUZZ_BUILD="$engine_build/fuzz" bash scripts/memcheck.sh
stage msrv msrv
stage stable cargo_on stable test --workspace -j "$jobs"
stage nightly nightly
stage clippy clippy
stage busy bash scripts/busy-build.sh -j 2 --runs 2
stage ui bash scripts/test-ui.sh
stage timeline env JOBS="$jobs" bash scripts/test-timeline.sh
stage real real_crates
stage corpus corpus
stage package package

echo "all stages passed${*:+ ($*)} in $(seconds_since "$run_start")s; logs in ${logs#"$root"/}"
