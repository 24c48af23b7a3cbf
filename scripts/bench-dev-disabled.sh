#!/usr/bin/env bash
# What an instrumented call costs when nobody listens, in the dev profile (what `cargo test`
# builds) and in release, next to the same call without the attribute, in one run.
#
#   loop   examples/disabled_loop.rs: `#[instrument(skip_all)] fn f(a: u64) -> u64
#          { a.wrapping_mul(3) ^ 1 }` called CALLS times in a loop, and the same function
#          plain; the instrumented one with no collector, under a collector that wants
#          nothing, and with the global maximum level off (a collector for everything
#          installed); and, as the floor of the generated code's shape, the plain function
#          after the two tests that the attribute puts first ("tests only"). Built in both profiles; ROUNDS rounds, each running every build once
#          (the order turning every round; inside a run the variants' order turns too).
#   real   with --real CRATE: a test binary of one of the crates of scripts/real-crates.sh
#          (its unit tests, or with --test NAME the integration test NAME), as packaged and
#          with `#[instrument(skip_all)]` on every function (the copies that script makes, run
#          first when missing), built by `cargo test` (the dev profile, unless the crate's own
#          test profile says otherwise) and run REAL_ROUNDS times each, interleaved, with
#          TEST_THREADS threads.
#
# With --vs DIR (another checkout of this project, e.g. `git archive main | tar -x -C DIR`),
# every instrumented build is made a second time against DIR's framework (`logweave`) and
# macro, and run in the same rounds: the same figures before and after a change. This tree's
# example is copied into DIR/examples, so that both sides time the same code.
#
# Printed: per build and variant the nanoseconds of one call (loop) or the seconds of one run
# of the binary (real), median and [p10 .. p90] over the rounds, the median over the rounds of
# the difference to the plain figure of the same round, and of the ratio to it; the load
# average before and after.
#
# Usage: scripts/bench-dev-disabled.sh [--vs DIR] [--real CRATE [--test NAME]]
# Environment:
#   ROUNDS        rounds of the loop benchmark (default 11)
#   CALLS         calls per variant and run (default 10000000)
#   REAL_ROUNDS   runs of each test binary (default 5)
#   TEST_THREADS  the test harness's threads for the real binary (default 4)
#   JOBS          cargo -j for the builds (default 4)
#   LW_BENCH_DIR  scratch and build directory (default target/bench-dev-disabled)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
usage() {
  echo "usage: scripts/bench-dev-disabled.sh [--vs DIR] [--real CRATE [--test NAME]] (see --help)" >&2
  exit 2
}
vs='' real='' test=''
while [ $# -gt 0 ]; do
  case $1 in
    --vs) [ $# -ge 2 ] || usage; vs=$(cd "$2" && pwd); shift ;;
    --real) [ $# -ge 2 ] || usage; real=$2; shift ;;
    --test) [ $# -ge 2 ] || usage; test=$2; shift ;;
    -h | --help) sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 0 ;;
    *) usage ;;
  esac
  shift
done
jobs=${JOBS:-4}
bench=${LW_BENCH_DIR:-$root/target/bench-dev-disabled}
mkdir -p "$bench"
unset RUSTFLAGS CARGO_ENCODED_RUSTFLAGS RUSTC_WRAPPER CARGO_TARGET_DIR || true

# --- the loop: one binary per tree and profile ---------------------------------------------
trees=("this=$root")
if [ -n "$vs" ]; then
  [ -f "$vs/logweave/Cargo.toml" ] || { echo "no checkout of this project at $vs" >&2; exit 2; }
  # The example as this tree has it, so that both sides time the same code.
  cp examples/disabled_loop.rs "$vs/examples/disabled_loop.rs"
  trees+=("vs=$vs")
fi
builds=()
for t in "${trees[@]}"; do
  name=${t%%=*} dir=${t#*=}
  for profile in dev release; do
    echo "building the loop ($name, $profile)"
    (cd "$dir" && CARGO_TARGET_DIR=$bench/target-$name cargo build -q -j "$jobs" \
      --profile "$profile" --example disabled_loop)
    out=debug
    [ "$profile" = release ] && out=release
    builds+=("$name $profile $bench/target-$name/$out/examples/disabled_loop")
  done
done

# --- the real crate's test binaries ---------------------------------------------------------
reals=()
if [ -n "$real" ]; then
  copies=$root/target/real-crates/$real
  if [ ! -d "$copies/base" ] || [ ! -d "$copies/skip_all" ]; then
    echo "making the copies of $real (scripts/real-crates.sh)"
    CARGO_BUILD_JOBS=$jobs scripts/real-crates.sh --mode skip_all "$real" >"$bench/real-crates.log" 2>&1 || {
      echo "scripts/real-crates.sh failed; see $bench/real-crates.log" >&2
      exit 1
    }
  fi
  export CARGO_HOME=$root/target/real-crates/cargo-home
  [ -f "$CARGO_HOME/config.toml" ] || { echo "no $CARGO_HOME/config.toml" >&2; exit 1; }
  sides=("plain=$copies/base" "this=$copies/skip_all")
  if [ -n "$vs" ]; then
    rm -rf "$bench/$real-vs"
    cp -r "$copies/skip_all" "$bench/$real-vs"
    sed -i "s|\"$root\"|\"$vs\"|; s|\"$root/logweave\"|\"$vs/logweave\"|" "$bench/$real-vs/Cargo.toml"
    grep -q "\"$vs/logweave\"" "$bench/$real-vs/Cargo.toml" || {
      echo "could not point $bench/$real-vs/Cargo.toml at $vs" >&2
      exit 1
    }
    sides+=("vs=$bench/$real-vs")
  fi
  for s in "${sides[@]}"; do
    name=${s%%=*} dir=${s#*=}
    echo "building the tests ${test:-(unit)} of $real ($name)"
    which=(--lib) kind=lib
    [ -n "$test" ] && which=(--test "$test") kind=test
    exe=$(cd "$dir" && CARGO_TARGET_DIR=$bench/real-$name cargo test -q -j "$jobs" "${which[@]}" \
      --no-run --message-format=json | KIND=$kind python3 -c '
import json, os, sys
for line in sys.stdin:
    m = json.loads(line)
    if m.get("reason") == "compiler-artifact" and m.get("executable") and m["target"]["kind"] == [os.environ["KIND"]]:
        print(m["executable"])')
    [ -x "$exe" ] || { echo "no test binary for $real ($name)" >&2; exit 1; }
    reals+=("$name $dir $exe")
  done
fi

# --- the rounds -----------------------------------------------------------------------------
printf '%s\n' "${builds[@]}" >"$bench/builds.txt"
printf '%s\n' "${reals[@]+"${reals[@]}"}" >"$bench/reals.txt"
ROUNDS=${ROUNDS:-11} CALLS=${CALLS:-10000000} REAL_ROUNDS=${REAL_ROUNDS:-5} \
  TEST_THREADS=${TEST_THREADS:-4} BENCH=$bench PYTHONPATH=$root/scripts/lib python3 - <<'PY'
import os, statistics, subprocess, time
from bench_stats import fmt

bench = os.environ["BENCH"]
rounds, calls = int(os.environ["ROUNDS"]), os.environ["CALLS"]
real_rounds, threads = int(os.environ["REAL_ROUNDS"]), os.environ["TEST_THREADS"]

def load():
    with open("/proc/loadavg") as f:
        return " ".join(f.read().split()[:3])

def lines(path):
    with open(path) as f:
        return [l.split() for l in f if l.strip()]

def median_of(pairs, op):
    return statistics.median(op(a, b) for a, b in pairs)

print("load average before: %s" % load())
builds = lines(bench + "/builds.txt")
times = {}  # (tree, profile, variant) -> [ns per call, one per round]
for r in range(rounds):
    for k in range(len(builds)):
        tree, profile, exe = builds[(r + k) % len(builds)]
        out = subprocess.run([exe, calls], env=dict(os.environ, LW_ROUND=str(r)),
                             capture_output=True, text=True, check=True).stdout
        for line in out.splitlines():
            variant, ns = line.rsplit("\t", 1)
            times.setdefault((tree, profile, variant), []).append(float(ns))

print("\n%d rounds of %s calls per variant; ns per call, median [p10 .. p90]; "
      "over plain: median of the rounds' differences and ratios" % (rounds, calls))
print("%-7s %-5s %-14s %-26s %10s %8s" % ("profile", "tree", "variant", "ns per call", "+ns", "x plain"))
for profile in ("dev", "release"):
    for tree in sorted({t for t, _, _ in builds}, key=lambda t: t != "this"):
        plain = times[(tree, profile, "plain")]
        for variant in ("plain", "tests only", "no collector", "wants nothing", "level off"):
            xs = times.get((tree, profile, variant))
            if xs is None:
                continue
            pairs = list(zip(xs, plain))
            print("%-7s %-5s %-14s %-26s %+10.2f %8.2f" % (
                profile, tree, variant, fmt(xs),
                median_of(pairs, lambda a, b: a - b), median_of(pairs, lambda a, b: a / b)))

reals = lines(bench + "/reals.txt")
if reals:
    secs = {}
    for r in range(real_rounds):
        for k in range(len(reals)):
            name, _, exe = reals[(r + k) % len(reals)]
            start = time.monotonic()
            subprocess.run([exe, "-q", "--test-threads", threads], stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL, check=True)
            secs.setdefault(name, []).append(time.monotonic() - start)
    print("\nthe test binary %s of %s, %d runs each, interleaved, %s test threads;"
          " seconds a run, median [p10 .. p90]; ratio to plain: median of the rounds' ratios"
          % (os.path.basename(reals[0][2]).rsplit("-", 1)[0], reals[0][1].split("/")[-2],
             real_rounds, threads))
    for name, _, _ in reals:
        pairs = list(zip(secs[name], secs["plain"]))
        print("%-6s %-28s %8.2f" % (name, fmt(secs[name], "s"), median_of(pairs, lambda a, b: a / b)))
print("\nload average after: %s" % load())
PY
