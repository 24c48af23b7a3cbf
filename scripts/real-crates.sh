#!/usr/bin/env bash
# Real crates with `#[instrument]` on every function: each crate's own test suite, run as it
# is (the baseline) and again with the attribute put on every function that has a body.
#
#   skip_all  `#[logweave_attributes::instrument(skip_all)]` on every function: the crate's
#             tests must give the same counts of passed, failed and ignored tests per test
#             binary (doctests included) as the baseline, and the build no warning that the
#             baseline lacks (warnings compared without their column)
#   bare      `#[logweave_attributes::instrument]`, every parameter recorded: the tests are
#             only built, and the one error allowed is a parameter type without `Debug`
#
# The crates are Debian's packaged sources (librust-<name>-dev, unpacked under
# /usr/share/cargo/registry), installed with apt-get when missing, as are the packaged crates
# their tests need. Their dependencies come from the same registry, configured as a cargo
# directory source only here, in a CARGO_HOME of its own. Each crate is copied under the
# build directory, made a workspace of its own, and for the instrumented runs given path
# dependencies on this repository's logweave_attributes and logweave; the attribute is put on
# by `logweave-expand --annotate` (a parse of each file, not a text search), on every `.rs`
# file but `build.rs` and trybuild's case files (tests/ui, tests/compile-*), which trybuild
# builds as crates of their own. `const fn`s and functions inside macro invocations stay as
# they are.
#
# Dev-dependencies that the registry lacks (or has only in another major version), and
# criterion, which would bring in another instrumentation framework, are dropped with the
# tests that use them, the same way in every run (see `recipe` below).
#
# Usage: scripts/real-crates.sh [--short] [--mode skip_all|bare]... [CRATE...]
#   CRATE       a name with its version as below (default: all 30)
#   --short     the few fast crates of the test command's stage, in mode skip_all
#   --mode M    only this mode (may be given twice); default both
# Exit status: 0 every crate passed, 1 a crate failed, 2 a usage or setup error.
# Output: a line per crate and mode, and under the build directory (LW_REAL_TARGET, default
# target/real-crates) CRATE/ with the copies and logs, and summary.txt.
# Environment: LW_REAL_TARGET, LW_REAL_REGISTRY (default /usr/share/cargo/registry),
# LW_EXPAND (a built logweave-expand; built from the release preset when unset),
# CARGO_BUILD_JOBS (default 4), LW_REAL_TIMEOUT (seconds per cargo command, default 1200).
# RUSTFLAGS is set per crate (see rustflags_of).
set -u -o pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root" || exit 2
# shellcheck source=lib/debian.sh
. scripts/lib/debian.sh
helper=(python3 "$root/scripts/lib/real_crates.py")

all_crates=(either-1.6.1 fnv-1.0.7 strsim-0.10.0 heck-0.4.0 smallvec-1.9.0 memchr-2.5.0
  anyhow-1.0.69 thiserror-1.0.38 thiserror-impl-1.0.38 fixedbitset-0.4.2
  unicode-segmentation-1.9.0 unicode-width-0.1.10 httparse-1.8.0 glob-0.3.0 humantime-2.1.0
  itoa-1.0.1 ryu-1.0.2 slab-0.4.4 crossbeam-utils-0.8.12 once_cell-1.17.0 scopeguard-1.1.0
  bitflags-1.3.2 env_logger-0.9.3 futures-executor-0.3.21 rayon-core-1.10.1 quote-1.0.21
  proc-macro2-1.0.47 serde-1.0.152 serde_derive-1.0.152 regex-syntax-0.6.27)
short_crates=(fnv-1.0.7 strsim-0.10.0 heck-0.4.0 scopeguard-1.1.0 either-1.6.1)
# The packaged crates the tests use (dev-dependencies) and the optional dependencies (which
# cargo resolves too), besides the crates' own dependencies.
dev_packages=(librust-no-panic-dev librust-atty-dev librust-aho-corasick-dev librust-bincode-dev librust-futures-dev librust-rustversion-dev
  librust-ref-cast-dev librust-time-0.1-dev librust-serde-test-dev librust-regex-dev
  librust-rand-xorshift-dev librust-scoped-tls-dev librust-walkdir-dev librust-quickcheck-dev
  librust-serde-json-dev librust-lazy-static-dev librust-num-cpus-dev librust-syn-dev
  librust-trybuild-dev librust-rand-dev)

usage() {
  echo "usage: scripts/real-crates.sh [--short] [--mode skip_all|bare]... [CRATE...]" >&2
  exit 2
}
crates=()
modes=()
while [ $# -gt 0 ]; do
  case $1 in
    --short) crates+=("${short_crates[@]}"); modes+=(skip_all) ;;
    --mode) [ $# -ge 2 ] || usage; case $2 in skip_all | bare) modes+=("$2") ;; *) usage ;; esac; shift ;;
    -h | --help) sed -n '2,/^set -u/p' "$0" | sed '$d' | sed 's/^# \{0,1\}//'; exit 0 ;;
    -*) usage ;;
    *)
      found=0
      for c in "${all_crates[@]}"; do [ "$c" = "$1" ] && found=1; done
      [ "$found" -eq 1 ] || { echo "unknown crate $1 (one of: ${all_crates[*]})" >&2; exit 2; }
      crates+=("$1")
      ;;
  esac
  shift
done
[ ${#crates[@]} -gt 0 ] || crates=("${all_crates[@]}")
[ ${#modes[@]} -gt 0 ] || modes=(skip_all bare)

registry=${LW_REAL_REGISTRY:-/usr/share/cargo/registry}
out=$(mkdir -p "${LW_REAL_TARGET:-target/real-crates}" && cd "${LW_REAL_TARGET:-target/real-crates}" && pwd)
limit=${LW_REAL_TIMEOUT:-1200}
export CARGO_BUILD_JOBS=${CARGO_BUILD_JOBS:-4}
export RUST_TEST_THREADS=${RUST_TEST_THREADS:-4}
export CARGO_TERM_COLOR=never

say() { printf '==> %s\n' "$*"; }

# 1. The packaged crates.
package_of() { local n=${1%-*}; echo "librust-${n//_/-}-dev"; }
wanted=("${dev_packages[@]}")
for c in "${crates[@]}"; do
  [ -f "$registry/$c/Cargo.toml" ] || wanted+=("$(package_of "$c")")
done
ensure_packages "${wanted[@]}" || exit 2
for c in "${crates[@]}"; do
  [ -f "$registry/$c/Cargo.toml" ] || { echo "no $c under $registry" >&2; exit 2; }
done

# 2. The tool that puts the attribute on.
expand=${LW_EXPAND:-}
if [ -z "$expand" ]; then
  expand=$root/target/engine/release/logweave-expand
  say "building logweave-expand"
  (cd engine && cmake --preset release -B "$root/target/engine/release" >/dev/null) || exit 2
  cmake --build "$root/target/engine/release" --parallel "$CARGO_BUILD_JOBS" \
    --target logweave-expand >/dev/null || exit 2
fi
[ -x "$expand" ] || { echo "no logweave-expand at $expand" >&2; exit 2; }

# 3. A CARGO_HOME whose only configuration is the directory source, offline.
CARGO_HOME=$(packaged_cargo_home "$out/cargo-home" "$registry")
export CARGO_HOME
if command -v rustup >/dev/null && [ -z "${RUSTUP_TOOLCHAIN:-}" ]; then
  export RUSTUP_TOOLCHAIN=stable
fi
say "$(rustc --version); registry $registry; build directory $out"

# What each copy needs before it builds offline: dev-dependencies the registry lacks dropped,
# with the tests (functions, files, targets) that use them. Runs in the copy.
recipe() {
  local crate=$1 h=("${helper[@]}")
  case $crate in
    unicode-segmentation-*) # criterion: benchmarks; quickcheck 0.7 (the registry has 1.0)
      "${h[@]}" manifest Cargo.toml --drop-dev criterion --drop-dev quickcheck \
        --drop-target bench:graphemes --drop-target bench:unicode_words \
        --drop-target bench:word_bounds &&
        rm -r benches &&
        "${h[@]}" drop-line src/lib.rs 'extern crate quickcheck;' &&
        "${h[@]}" drop-item src/test.rs 'quickcheck! {' ;;
    httparse-*) # criterion: benchmarks. The unit tests deny warnings, and the cfgs that
      # build.rs sets are unknown to the compiler's check of cfg names unless declared.
      "${h[@]}" manifest Cargo.toml --drop-dev criterion --drop-target bench:parse --append \
        '[lints.rust.unexpected_cfgs]
level = "warn"
check-cfg = ["cfg(httparse_simd)", "cfg(httparse_simd_target_feature_avx2)", "cfg(httparse_simd_target_feature_sse42)"]' &&
        rm -r benches ;;
    futures-executor-*) # the tests use `futures`, a path dependency upstream that the package
      # leaves out: the packaged one, with this copy patched in for its futures-executor
      "${h[@]}" manifest Cargo.toml --append '[dev-dependencies.futures]
version = "0.3.21"

[patch.crates-io.futures-executor]
path = "."' ;;
    glob-*) # tempdir: not packaged
      "${h[@]}" manifest Cargo.toml --drop-dev tempdir && rm tests/glob-std.rs ;;
    humantime-*) # chrono: benchmarks; rand 0.6 (the registry has 0.8): four tests
      "${h[@]}" manifest Cargo.toml --drop-dev chrono --drop-dev rand && rm -r benches &&
        "${h[@]}" drop-line src/duration.rs 'use rand::Rng;' &&
        "${h[@]}" drop-item src/duration.rs 'fn random_second() {' &&
        "${h[@]}" drop-item src/duration.rs 'fn random_any() {' &&
        "${h[@]}" drop-line src/date.rs 'use rand::Rng;' &&
        "${h[@]}" drop-item src/date.rs 'fn random_past() {' &&
        "${h[@]}" drop-item src/date.rs 'fn random_wide_range() {' ;;
    ryu-*) # rand 0.5 (the registry has 0.8): two tests and an example
      "${h[@]}" manifest Cargo.toml --drop-dev rand && rm examples/upstream_benchmark.rs &&
        for f in tests/f2s_test.rs tests/d2s_test.rs; do
          "${h[@]}" drop-line "$f" 'extern crate rand;' &&
            "${h[@]}" drop-item "$f" 'fn test_random() {' || return 1
        done ;;
    *) "${h[@]}" manifest Cargo.toml ;;
  esac
}

# copy CRATE DIR: a fresh, writable copy of the packaged crate with its recipe applied.
copy() {
  rm -rf "$2"
  mkdir -p "$(dirname "$2")"
  cp -r "$registry/$1" "$2" && chmod -R u+w "$2" && rm -f "$2/.cargo-checksum.json" &&
    (cd "$2" && recipe "$1")
}

# annotate DIR ATTR LOG: the attribute on every function of the copy's sources, each read in
# the crate's edition.
annotate() {
  local dir=$1 attr=$2 log=$3 f n=0 bad=0 edition
  edition=$(sed -n 's/^edition *= *"\([0-9]*\)".*/\1/p' "$dir/Cargo.toml" | head -n 1)
  : >"$log"
  while IFS= read -r f; do
    if "$expand" --annotate "$attr" --edition "${edition:-2015}" "$dir/$f" \
      >"$dir/$f.annotated" 2>>"$log"; then
      mv "$dir/$f.annotated" "$dir/$f"
      n=$((n + 1))
    else
      rm -f "$dir/$f.annotated"
      echo "not annotated: $f" >>"$log"
      bad=$((bad + 1))
    fi
  done < <(cd "$dir" && find . -name '*.rs' ! -name build.rs ! -path './tests/ui/*' \
    ! -path './tests/compile-*' ! -path './debian/*' | sed 's|^\./||' | LC_ALL=C sort)
  grep -rhoF "#[$attr]" "$dir" --include='*.rs' | wc -l >"$log.count"
  echo "$n files annotated, $bad not, $(cat "$log.count") attributes" >>"$log"
  [ "$bad" -eq 0 ]
}

add_deps() {
  "${helper[@]}" manifest "$1/Cargo.toml" --add-path "logweave_attributes=$root" \
    --add-path "logweave=$root/logweave"
}

# build DIR LOGS: the tests built, cargo's JSON messages kept; the crate's own warnings and
# errors in LOGS.diag.
build() {
  (cd "$1" && timeout "$limit" cargo test --no-run --message-format=json \
    >"$2.json" 2>"$2.build-stderr")
  local rc=$?
  "${helper[@]}" diagnostics "$2.json" "$1" >"$2.diag"
  "${helper[@]}" rendered "$2.json" "$1" >"$2.rendered"
  return $rc
}

# run DIR LOGS: the tests run; counts per binary in LOGS.results.
run_tests() {
  (cd "$1" && timeout "$limit" cargo test --no-fail-fast >"$2.test" 2>&1)
  "${helper[@]}" results "$2.test" >"$2.results"
}

# Flags a crate needs to build at all with a current compiler, in every run: serde denies
# unused imports, and today's compiler finds one that the compilers of its day did not.
rustflags_of() {
  case $1 in
    serde-1.*) echo "--cap-lints=warn" ;;
  esac
}

export CARGO_TARGET_DIR RUSTFLAGS
summary=$out/summary.txt
: >"$summary"
failures=0
report() {
  printf '%-28s %-9s %s\n' "$1" "$2" "$3" | tee -a "$summary"
  case $3 in ok*) ;; *) failures=$((failures + 1)) ;; esac
}

for crate in "${crates[@]}"; do
  work=$out/$crate
  mkdir -p "$work"
  say "$crate"
  RUSTFLAGS=$(rustflags_of "$crate")
  flavour=${RUSTFLAGS:+-flags}
  # The baseline: the crate as packaged (with its recipe).
  if [[ " ${modes[*]} " == *" skip_all "* ]]; then
    CARGO_TARGET_DIR=$out/target/base$flavour
    base=$work/base
    if ! copy "$crate" "$base"; then
      report "$crate" baseline "setup failed"
      continue
    fi
    build "$base" "$work/base"
    run_tests "$base" "$work/base"
    if [ ! -s "$work/base.results" ]; then
      report "$crate" baseline "no test results (see $work/base.test)"
      continue
    fi
  fi
  for mode in "${modes[@]}"; do
    dir=$work/$mode
    CARGO_TARGET_DIR=$out/target/$mode$flavour
    attr=logweave_attributes::instrument
    [ "$mode" = skip_all ] && attr="logweave_attributes::instrument(skip_all)"
    if ! copy "$crate" "$dir" || ! add_deps "$dir"; then
      report "$crate" "$mode" "setup failed"
      continue
    fi
    if ! annotate "$dir" "$attr" "$work/$mode.annotate"; then
      report "$crate" "$mode" "some files do not parse (see $work/$mode.annotate)"
      continue
    fi
    attrs=$(cat "$work/$mode.annotate.count")
    build "$dir" "$work/$mode"
    if [ "$mode" = bare ]; then
      errors=$(grep -c '^error' "$work/$mode.diag")
      other=$(grep '^error' "$work/$mode.diag" | grep -cv $'\tdebug$')
      if [ "$other" -eq 0 ]; then
        report "$crate" bare "ok: $attrs functions, $errors distinct errors about a parameter without Debug"
      else
        report "$crate" bare "FAILED: $other distinct other errors (see $work/$mode.rendered)"
      fi
      continue
    fi
    run_tests "$dir" "$work/$mode"
    grep '^warning' "$work/base.diag" | cut -f1,2,3,4 | LC_ALL=C sort -u >"$work/base.warnings"
    grep '^warning' "$work/$mode.diag" | cut -f1,2,3,4 | LC_ALL=C sort -u >"$work/$mode.warnings"
    new_warnings=$(LC_ALL=C comm -13 "$work/base.warnings" "$work/$mode.warnings" | wc -l)
    errors=$(grep -c '^error' "$work/$mode.diag")
    if [ "$errors" -gt 0 ]; then
      report "$crate" "$mode" "FAILED: $errors distinct build errors (see $work/$mode.rendered)"
    elif ! cmp -s "$work/base.results" "$work/$mode.results"; then
      report "$crate" "$mode" "FAILED: other test results ($(diff "$work/base.results" "$work/$mode.results" | grep -c '^[<>]') lines differ, see $work/$mode.test)"
    elif [ "$new_warnings" -gt 0 ]; then
      report "$crate" "$mode" "FAILED: $new_warnings new warnings (see $work/$mode.rendered)"
    else
      tests=$(awk '{ p += $2; f += $3; i += $4 } END { printf "%d passed, %d failed, %d ignored", p, f, i }' "$work/base.results")
      report "$crate" "$mode" "ok: $attrs functions; $(wc -l <"$work/base.results") test binaries as before ($tests)"
    fi
  done
done

echo
say "summary ($summary)"
cat "$summary"
[ "$failures" -eq 0 ] || { echo "$failures failed"; exit 1; }
echo "all passed"
