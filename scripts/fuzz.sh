#!/usr/bin/env bash
# Fuzzes the engine's entry (engine/fuzz/entry_fuzz.cpp) with libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer (LeakSanitizer included), after replaying every kept finding.
#
#   1. builds the `fuzz` preset (clang), with the engine's libraries instrumented for coverage;
#   2. writes seeds from the project's tests: every attributed function of tests/, examples/ and
#      logweave/ and every string literal of engine/tests, in the fuzzer's three input forms;
#   3. replays engine/tests/data/entry-fuzz-regressions/ and engine/fuzz/seeds/ once: any
#      failure there stops the run;
#   4. merges the seeds that add coverage into a corpus kept in the build folder (so that runs
#      build on each other), then fuzzes for the time given with JOBS workers, starting from
#      that corpus, engine/fuzz/seeds and the kept findings;
#   5. prints the executions of this run and of all runs so far (kept in executions.txt).
#
# A finding (crash, sanitizer report, broken invariant, timeout, memory blow-up) fails the run
# and is left in findings/ of the build folder; once fixed, copy it into
# engine/tests/data/entry-fuzz-regressions/ so that every later run replays it.
#
# Usage: scripts/fuzz.sh [--short | --time SECONDS] [--jobs N] [--replay-only]
#   --short         about a minute in all (build and seeds included): the test driver's stage
#   --time S        fuzz for S seconds (default 600)
#   --jobs N        parallel workers (default: JOBS, else 4; at most the number of cores)
#   --replay-only   steps 1 to 3 only
# Environment:
#   LW_FUZZ_BUILD   the build folder (default target/engine/fuzz, the preset's own)
#   JOBS            parallel build jobs and default workers
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

seconds=600
short=0
replay_only=0
workers=${JOBS:-4}
while [ $# -gt 0 ]; do
  case "$1" in
    --short) short=1 ;;
    --time) seconds=$2; shift ;;
    --jobs) workers=$2; shift ;;
    --replay-only) replay_only=1 ;;
    *) echo "usage: scripts/fuzz.sh [--short | --time SECONDS] [--jobs N] [--replay-only]" >&2; exit 2 ;;
  esac
  shift
done
cores=$(nproc)
[ "$workers" -le "$cores" ] || workers=$cores
[ "$workers" -ge 1 ] || workers=1
build_jobs=${JOBS:-$cores}
start=$SECONDS

build=$(mkdir -p "${LW_FUZZ_BUILD:-target/engine/fuzz}" && cd "${LW_FUZZ_BUILD:-target/engine/fuzz}" && pwd)
regressions=$root/engine/tests/data/entry-fuzz-regressions
kept_seeds=$root/engine/fuzz/seeds

echo "--- building entry_fuzz in $build"
# Coverage for the engine's libraries too, not only for the fuzz target's own file: without it
# libFuzzer sees nothing of what the engine does with an input.
(cd engine && cmake --preset fuzz -B "$build" -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link >/dev/null)
cmake --build "$build" --parallel "$build_jobs" --target entry_fuzz
fuzzer=$build/entry_fuzz

echo "--- seeds"
seeds=$build/seeds
rm -rf "$seeds"
mkdir -p "$seeds"
mapfile -t sources < <(
  find tests examples logweave -name '*.rs' -not -path '*/target/*' 2>/dev/null
  find engine/tests -name '*.cpp' -o -name '*.h'
)
LW_FUZZ_MAKE_SEEDS=$seeds "$fuzzer" "${sources[@]}"

# Everything libFuzzer prints goes to a log of its own; on failure its tail is shown.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
common=(-max_len=16384 -timeout=30 -rss_limit_mb=4096 -malloc_limit_mb=4096 -print_final_stats=1)
run_dir=$build/run
rm -rf "$run_dir"
mkdir -p "$run_dir" "$build/corpus" "$build/findings" "$regressions"

echo "--- replaying the kept findings and seeds"
replay_log=$run_dir/replay.log
mkdir -p "$run_dir/replay-out"
if ! "$fuzzer" "${common[@]}" -runs=0 "$run_dir/replay-out" "$regressions" "$kept_seeds" \
  >"$replay_log" 2>&1; then
  tail -n 60 "$replay_log" >&2
  echo "FAILED: a kept finding or seed fails again (log: $replay_log)" >&2
  exit 1
fi
echo "$(find "$regressions" -type f ! -name README.md | wc -l) kept findings and $(find "$kept_seeds" -type f | wc -l) seeds pass"
[ "$replay_only" -eq 0 ] || exit 0

# The seeds that add coverage join the corpus, once for each set of seeds (their names are
# hashes of their contents).
stamp=$build/seeds.merged
seed_set=$(find "$seeds" -type f -printf '%f\n' | LC_ALL=C sort | sha1sum)
if [ "$(cat "$stamp" 2>/dev/null)" != "$seed_set" ]; then
  echo "--- merging $(find "$seeds" -type f | wc -l) seeds into the corpus"
  if ! "$fuzzer" "${common[@]}" -merge=1 "$build/corpus" "$seeds" >"$run_dir/merge.log" 2>&1; then
    tail -n 60 "$run_dir/merge.log" >&2
    echo "FAILED: a seed fails (log: $run_dir/merge.log)" >&2
    exit 1
  fi
  echo "$seed_set" >"$stamp"
fi

if [ "$short" -eq 1 ]; then
  # What the build and the seeds took comes off the minute, but fuzz at least 20 seconds.
  seconds=$((60 - (SECONDS - start)))
  [ "$seconds" -ge 20 ] || seconds=20
  [ "$workers" -le 4 ] || workers=4
fi

echo "--- fuzzing for ${seconds}s with $workers workers"
before=$(find "$build/findings" -type f | wc -l)
set +e
(cd "$run_dir" && "$fuzzer" "${common[@]}" -max_total_time="$seconds" \
  -jobs="$workers" -workers="$workers" -artifact_prefix="$build/findings/" \
  "$build/corpus" "$kept_seeds" "$regressions" >"$run_dir/fuzz.log" 2>&1)
rc=$?
set -e

# Each worker writes fuzz-N.log with its final statistics.
executions=$(cat "$run_dir"/fuzz-*.log 2>/dev/null |
  awk '/^stat::number_of_executed_units:/ { n += $2 } END { print n + 0 }')
ledger=$build/executions.txt
echo "$(date -u +%FT%TZ) $executions ${seconds}s $workers" >>"$ledger"
total=$(awk '{ n += $2 } END { print n + 0 }' "$ledger")
peak=$(cat "$run_dir"/fuzz-*.log 2>/dev/null |
  awk '/^stat::peak_rss_mb:/ { if ($2 > m) m = $2 } END { print m + 0 }')
echo "$executions executions in this run (peak RSS of a worker ${peak} MB); $total in all runs recorded in $ledger"
echo "corpus: $(find "$build/corpus" -type f | wc -l) inputs"

after=$(find "$build/findings" -type f | wc -l)
if [ "$after" -gt "$before" ] || grep -qE 'ERROR: (libFuzzer|AddressSanitizer|LeakSanitizer)|runtime error:|entry_fuzz: ' "$run_dir"/fuzz-*.log 2>/dev/null; then
  for log in "$run_dir"/fuzz-*.log; do
    if grep -qE 'ERROR:|runtime error:|entry_fuzz: ' "$log"; then
      echo "=== $log" >&2
      grep -m1 -B2 -A40 -E 'ERROR:|runtime error:|entry_fuzz: ' "$log" >&2
    fi
  done
  echo "FAILED: findings in $build/findings (reproduce: $fuzzer FILE)" >&2
  exit 1
fi
if [ "$rc" -ne 0 ]; then
  tail -n 40 "$run_dir/fuzz.log" >&2
  echo "FAILED: libFuzzer exited with $rc" >&2
  exit "$rc"
fi
echo "no findings"
