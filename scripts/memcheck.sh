#!/usr/bin/env bash
# Memory checks of the engine, each of which fails the run on any invalid access, use of
# uninitialised memory, undefined behaviour or leak:
#
#   1. every unit test of the release build under valgrind (memcheck, definite and indirect
#      leaks are errors);
#   2. the standard library's sources through the debug build's logweave-expand
#      (AddressSanitizer with LeakSanitizer, UndefinedBehaviorSanitizer): each file parsed and
#      printed (--reprint), and each file expanded with `#[instrument]` put in front of every
#      function that starts a line (about 41,000 functions; those without a body or `const`
#      give the macro's errors, which is fine: only the sanitizers' verdict counts here);
#   3. the entry fuzzer's corpus, when a fuzz run left one, replayed through the entry's checks
#      under valgrind.
#
# Usage: scripts/memcheck.sh
# Environment:
#   JOBS              parallel jobs (default: all cores)
#   LW_ENGINE_BUILD   where the engine's presets build (default target/engine)
#   LW_FUZZ_BUILD     the fuzz build folder whose corpus/ is replayed (default
#                     LW_ENGINE_BUILD/fuzz)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
jobs=${JOBS:-$(nproc)}
engine_build=$(mkdir -p "${LW_ENGINE_BUILD:-target/engine}" && cd "${LW_ENGINE_BUILD:-target/engine}" && pwd)
fuzz_build=${LW_FUZZ_BUILD:-$engine_build/fuzz}
logs=$engine_build/memcheck
rm -rf "$logs"
mkdir -p "$logs"

build() {
  local preset=$1
  (cd engine && cmake --preset "$preset" -B "$engine_build/$preset" >/dev/null)
  cmake --build "$engine_build/$preset" --parallel "$jobs" >/dev/null
}

echo "--- building the release and debug presets"
build release
build debug

valgrind_opts=(-q --error-exitcode=99 --leak-check=full --errors-for-leak-kinds=definite,indirect
  --show-leak-kinds=definite,indirect)

# 1. The unit tests under valgrind, in parallel, one log each.
echo "--- unit tests under valgrind"
mapfile -t tests < <(find "$engine_build/release" -maxdepth 1 -name '*_test' -type f -perm -u+x | LC_ALL=C sort)
[ ${#tests[@]} -gt 0 ] || { echo "no unit tests in $engine_build/release" >&2; exit 1; }
export LOGS=$logs
printf '%s\n' "${tests[@]}" | xargs -P "$jobs" -I{} sh -c '
  t={}; n=$(basename "$t")
  if valgrind '"${valgrind_opts[*]}"' "$t" >"$LOGS/$n.log" 2>&1; then echo "ok   $n"; else echo "FAIL $n (log: $LOGS/$n.log)"; fi
' | tee "$logs/unit.txt"
if grep -q '^FAIL' "$logs/unit.txt"; then
  grep '^FAIL' "$logs/unit.txt" | while read -r _ n _; do tail -n 40 "$logs/$n.log" >&2; done
  echo "FAILED: unit tests under valgrind" >&2
  exit 1
fi
echo "${#tests[@]} test programs clean under valgrind"

# 2. The corpus through the sanitizers' build of the tool.
# shellcheck source=lib/std-corpus.sh
. "$root/scripts/lib/std-corpus.sh"
corpus=$(std_corpus "$root")
instrumented=$root/target/corpus/std-instrumented
if [ ! -f "$instrumented/.done" ]; then
  echo "--- putting #[instrument] on every function of the corpus in $instrumented"
  rm -rf "$instrumented"
  (cd "$corpus" && find . -name '*.rs') | while IFS= read -r f; do
    mkdir -p "$instrumented/$(dirname "$f")"
    perl -pe 's/^(\s*)((?:pub(?:\([^)]*\))? )?(?:const )?(?:async )?(?:unsafe )?(?:extern "[^"]*" )?fn [A-Za-z_])/$1#[instrument]\n$1$2/' \
      "$corpus/$f" >"$instrumented/$f"
  done
  touch "$instrumented/.done"
fi
functions=$(grep -rhc '#\[instrument\]' "$instrumented" --include='*.rs' | awk '{ n += $1 } END { print n + 0 }')

export ASAN_OPTIONS=detect_leaks=1:exitcode=86:abort_on_error=0
export LSAN_OPTIONS=exitcode=86
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export TOOL=$engine_build/debug/logweave-expand
[ -x "$TOOL" ] || { echo "no $TOOL" >&2; exit 1; }
# The tool exits 0 or 1 (an error of the macro or of the input); anything else, or a report
# of a sanitizer, is a failure.
run_corpus() {
  local name=$1 dir=$2 mode=$3
  echo "--- $name"
  (cd "$dir" && find . -name '*.rs' | LC_ALL=C sort) | MODE=$mode DIR=$dir OUT=$logs/$name \
    xargs -P "$jobs" -I{} sh -c '
      f={}; log="$OUT.$(echo "$f" | tr / _).log"
      "$TOOL" $MODE "$DIR/$f" >/dev/null 2>"$log"; rc=$?
      if [ "$rc" -gt 1 ] || grep -qE "ERROR: (AddressSanitizer|LeakSanitizer)|runtime error:" "$log"; then
        echo "FAIL $f (exit $rc, log: $log)"
      else
        rm -f "$log"; echo "ok   $f $rc"
      fi' >"$logs/$name.txt"
  if grep -q '^FAIL' "$logs/$name.txt"; then
    grep '^FAIL' "$logs/$name.txt" | head -n 20 >&2
    echo "FAILED: $name" >&2
    exit 1
  fi
  echo "$(wc -l <"$logs/$name.txt") files clean ($(grep -c ' 1$' "$logs/$name.txt" || true) with errors of the macro or the input)"
}
run_corpus corpus-reprint "$corpus" --reprint
run_corpus corpus-expand "$instrumented" --raw
echo "$functions functions instrumented"

# 3. The fuzzing corpus under valgrind.
if [ -d "$fuzz_build/corpus" ] && [ -n "$(ls -A "$fuzz_build/corpus")" ]; then
  echo "--- the fuzzing corpus ($(find "$fuzz_build/corpus" -type f | wc -l) inputs) under valgrind"
  if ! LW_FUZZ_CORPUS=$fuzz_build/corpus valgrind "${valgrind_opts[@]}" \
    "$engine_build/release/robustness_test" --gtest_filter=Robustness.FuzzFindingsStayFixed \
    >"$logs/fuzz-corpus.log" 2>&1; then
    tail -n 40 "$logs/fuzz-corpus.log" >&2
    echo "FAILED: the fuzzing corpus under valgrind (log: $logs/fuzz-corpus.log)" >&2
    exit 1
  fi
  echo "clean"
else
  echo "--- no fuzzing corpus in $fuzz_build/corpus: skipped"
fi
echo "memory checks passed"
