#!/usr/bin/env bash
# Parsing speed of the engine's syntax library next to syn's, on the same files in one run.
#
#   ours   target/engine/release/syntax_bench (engine/bench/syntax_bench.cpp, Google
#          Benchmark): lexing, lexing + parsing, parsing alone (the files lexed beforehand),
#          lexing + parsing + printing to a token stream
#   syn    syn-parse (engine/bench/rust/syn-parse, release profile): the same four steps with
#          syn 1.0.107 (`full`) and proc-macro2 1.0.47's own lexer: `TokenStream::from_str`,
#          `syn::parse_file`, `syn::parse2::<File>` of the lexed tokens, `syn::parse_file` +
#          `to_token_stream()`
#
# The corpus is every `.rs` file under LW_CORPUS (default target/corpus/std, the standard
# library's sources, extracted when missing). The files syn fails on (it is older than some of
# the syntax the standard library uses) are counted, listed in the log, and left out of both
# sides. Each sample runs both programs once, one after the other, the order swapped every
# sample, so that a change in the machine's load falls on both alike; in each run every step
# repeats passes over the whole corpus until they take MIN_TIME seconds (Google Benchmark's
# rule, which syn-parse copies) and counts the time of one pass. Printed per step: MB/s (10^6
# bytes of source a second) of each side, median and [p10 .. p90] over the samples, and the
# ratio ours/syn (median and deciles of the per-sample ratios).
#
# Usage: scripts/bench-syntax.sh
# Environment:
#   SAMPLES       samples of each side (default 11)
#   MIN_TIME      seconds per step and run (default 1)
#   JOBS          build parallelism (default 4)
#   LW_CORPUS     the corpus directory (default target/corpus/std)
#   LW_BENCH_DIR  scratch and build directory (default target/bench-syntax)
#   LW_REGISTRY   Debian's packaged crates (default /usr/share/cargo/registry)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
case ${1:-} in
  -h | --help)
    sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//'
    exit 0
    ;;
  '') ;;
  *)
    echo "usage: scripts/bench-syntax.sh (see --help)" >&2
    exit 2
    ;;
esac
samples=${SAMPLES:-11}
min_time=${MIN_TIME:-1}
jobs=${JOBS:-4}
bench=${LW_BENCH_DIR:-$root/target/bench-syntax}
mkdir -p "$bench"
# shellcheck source=lib/std-corpus.sh
. scripts/lib/std-corpus.sh
# shellcheck source=lib/syn-stack.sh
. scripts/lib/syn-stack.sh
corpus=${LW_CORPUS:-$(std_corpus "$root")}
unset RUSTFLAGS CARGO_ENCODED_RUSTFLAGS RUSTC_WRAPPER CARGO_TARGET_DIR || true

# --- the two programs ----------------------------------------------------------------------
echo "building syntax_bench (release preset) and syn-parse (release profile)"
(cd engine && cmake --preset release >/dev/null &&
  cmake --build --preset release --target syntax_bench -j "$jobs" >"$bench/build.log") || {
  echo "building syntax_bench failed (is Google Benchmark installed?); see $bench/build.log" >&2
  exit 1
}
ours=$root/target/engine/release/syntax_bench
syn=$(syn_stack_build "$root" "$bench" "$jobs")

# --- the files both sides read ---------------------------------------------------------------
list=$bench/files.txt
read -r _ total _ parsed _ failed < <("$syn" filter "$corpus" "$list" 2>"$bench/syn-failures.log")
echo "corpus: $corpus, $total files; syn parses $parsed, fails on $failed (left out of both" \
  "sides; listed in $bench/syn-failures.log)"

# --- the samples -----------------------------------------------------------------------------
samples_file=$bench/samples.txt
: >"$samples_file"
run_ours() {
  LW_CORPUS_LIST=$list "$ours" --benchmark_min_time="$min_time" --benchmark_format=json \
    2>/dev/null | python3 -c '
import json, sys
names = {"BM_Lex": "lex", "BM_LexParse": "lex_parse", "BM_Parse": "parse",
         "BM_LexParsePrint": "lex_parse_print"}
scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}
for b in json.load(sys.stdin)["benchmarks"]:
    if "error_message" in b:
        sys.exit("syntax_bench: " + b["error_message"])
    print(sys.argv[1], names[b["name"]], b["real_time"] * scale[b["time_unit"]], int(b.get("failed", 0)),
          int(b.get("files", 0)), int(b.get("bytes", 0)))
' "$1"
}
run_syn() {
  "$syn" bench "$list" "$min_time" | awk -v s="$1" '
    $1 == "corpus" { files = $2; bytes = $3; next }
    { print s, "syn:" $1, $2, $4, files, bytes }'
}
echo "$samples samples, each step at least ${min_time}s a run; $(nproc) cores"
[ -r /proc/loadavg ] && echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
for s in $(seq 1 "$samples"); do
  if [ $((s % 2)) -eq 1 ]; then
    run_ours "$s" >>"$samples_file"
    run_syn "$s" >>"$samples_file"
  else
    run_syn "$s" >>"$samples_file"
    run_ours "$s" >>"$samples_file"
  fi
  [ -r /proc/loadavg ] && echo "$s load $(cut -d' ' -f1 /proc/loadavg)" >>"$samples_file"
  printf '.'
done
echo
[ -r /proc/loadavg ] && echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"

PYTHONPATH=$root/scripts/lib python3 - "$samples_file" <<'PY'
import collections, sys
from bench_stats import fmt, spread

secs = collections.defaultdict(dict)
load, failed, sizes = [], collections.Counter(), set()
for line in open(sys.argv[1]):
    f = line.split()
    if f[1] == "load":
        load.append(float(f[2]))
        continue
    s, step, t, bad, files, nbytes = int(f[0]), f[1], float(f[2]), int(f[3]), int(f[4]), int(f[5])
    secs[step][s] = t
    failed[step] = max(failed[step], bad)
    if files:
        sizes.add((files, nbytes))
if len(sizes) != 1:
    sys.exit("the two sides read different corpora: %s" % sorted(sizes))
files, nbytes = sizes.pop()
print("\n%d files, %.1f MB, %d samples" % (files, nbytes / 1e6, len(secs["lex"])))
print()
print("| step | ours MB/s | syn MB/s | ours/syn |")
print("| --- | ---: | ---: | ---: |")
labels = {"lex": "lex", "lex_parse": "lex + parse", "parse": "parse alone (lexed beforehand)",
          "lex_parse_print": "lex + parse + print"}
for step, label in labels.items():
    ours, syn = secs[step], secs["syn:" + step]
    mbs = lambda d: [nbytes / 1e6 / t for t in d.values()]
    ratio = [syn[s] / ours[s] for s in ours if s in syn]
    print("| %s | %s | %s | %s |" % (label, fmt(mbs(ours), digits=1), fmt(mbs(syn), digits=1),
                                     fmt(ratio)))
print()
print("median [p10 .. p90] over the samples; ours/syn > 1: ours is faster")
bad = {k: v for k, v in failed.items() if v}
print("files that failed: %s" % (", ".join("%s %d" % kv for kv in sorted(bad.items())) or "none"))
if load:
    m, lo, hi, mn, mx = spread(load)
    print("1-minute load average during the samples: median %.1f, min %.1f, max %.1f" % (m, mn, mx))
PY
