#!/usr/bin/env bash
# Peak memory of `logweave-expand --raw` per input token, on one generated instrumented
# function of about TOKENS tokens and on one a tenth of that size, and of the macro's own road
# on the same function (`macro_memory_bench` on the wire buffer, written beforehand: the buffer as
# the bridge hands it over, `lw_expand`, the answer's buffer; no lexer), next to syn 1.0.107 parsing and printing
# the same file (`syn-parse print`: `syn::parse_file`, `to_token_stream()`, the text; it does
# not expand, so it is the floor of what an attribute on the syn stack holds).
#
# The function takes 200 parameters of several types (`#[instrument(skip(p0), ret)]`: the span
# records the other 199) and a body of statements of six shapes (lets, calls, closures, `if`,
# `match`, compound assignments) repeated up to the size. Its tokens are counted by the
# engine's lexer (`logweave-expand --dump-tokens`: a group counts one, and so does every token
# inside) and by proc-macro2's, which must agree. Each program runs under `/usr/bin/time -v`,
# output to /dev/null; RUNS runs of each program on each file (and on a function of three
# lines, the fixed cost of the program), interleaved. Printed: tokens, peak RSS (median and
# [min .. max] over the runs), bytes per token of the peak, and of the peak less the fixed cost.
#
# Usage: scripts/bench-memory.sh [TOKENS]      (default 2000000)
# Environment:
#   RUNS          runs of each program on each file (default 5)
#   JOBS          build parallelism (default 4)
#   LW_EXPAND     the logweave-expand tool (default: the release preset's, built when missing)
#   LW_MACRO      the macro_memory_bench program (default: the release preset's, built with
#                 the tool; beside LW_EXPAND when that is given)
#   LW_BENCH_DIR  scratch and build directory (default target/bench-memory)
#   LW_REGISTRY   Debian's packaged crates (default /usr/share/cargo/registry)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
tokens=2000000
for arg in "$@"; do
  case $arg in
    -h | --help)
      sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//'
      exit 0
      ;;
    *[!0-9]* | '')
      echo "usage: scripts/bench-memory.sh [TOKENS]" >&2
      exit 2
      ;;
    *) tokens=$arg ;;
  esac
done
[ "$tokens" -ge 20000 ] || { echo "TOKENS must be at least 20000" >&2; exit 2; }
runs=${RUNS:-5}
jobs=${JOBS:-4}
bench=${LW_BENCH_DIR:-$root/target/bench-memory}
mkdir -p "$bench"
[ -x /usr/bin/time ] || { echo "needs /usr/bin/time (Debian: time)" >&2; exit 2; }
# shellcheck source=lib/syn-stack.sh
. scripts/lib/syn-stack.sh
unset RUSTFLAGS CARGO_ENCODED_RUSTFLAGS RUSTC_WRAPPER CARGO_TARGET_DIR || true

expand_tool=${LW_EXPAND:-$root/target/engine/release/logweave-expand}
macro_tool=${LW_MACRO:-$(dirname "$expand_tool")/macro_memory_bench}
if [ -z "${LW_EXPAND:-}" ]; then
  echo "building logweave-expand and macro_memory_bench (release preset)"
  (cd engine && cmake --preset release >/dev/null &&
    cmake --build --preset release --target logweave-expand macro_memory_bench -j "$jobs" \
      >/dev/null)
fi
[ -x "$expand_tool" ] || { echo "no logweave-expand at $expand_tool" >&2; exit 2; }
[ -x "$macro_tool" ] || { echo "no macro_memory_bench at $macro_tool" >&2; exit 2; }
syn=$(syn_stack_build "$root" "$bench" "$jobs")

# --- the inputs ------------------------------------------------------------------------------
# gen FILE TOKENS: one instrumented function of about TOKENS tokens.
gen() {
  python3 - "$2" >"$1" <<'PY'
import sys

target = int(sys.argv[1])
TYPES = ["u32", "&str", "String", "Vec<u8>", "Option<u64>", "bool", "&[u64]", "(u8, char)"]
params = ["p%d: %s" % (i, TYPES[i % len(TYPES)]) for i in range(200)]
head = ["#[instrument(skip(p0), ret)]",
        "pub fn big(%s) -> u64 {" % ", ".join(params),
        "    let mut acc: u64 = 0;"]
# Six shapes, 109 tokens a round (counted by the lexers, checked by the script).
ROUND = [
    "    let v{i}: u64 = p{j} as u64 + {i};",
    "    acc = acc.wrapping_add(v{i}.rotate_left(3) * 7);",
    "    let c{i} = |x: u64| -> u64 {{ x ^ v{i} }};",
    "    if acc > {i} {{ acc ^= c{i}(v{i}); }} else {{ acc += p{j} as u64; }}",
    "    match v{i} % 3 {{ 0 => acc += 1, 1 => acc = acc.saturating_sub(2), _ => {{}} }}",
    "    acc = [acc, v{i}, {i}].iter().copied().max().unwrap_or_default();",
]
rounds = max(1, (target - 1000) // 109)
body = []
for i in range(rounds):
    j = (i * 7) % 200
    for line in ROUND:
        body.append(line.format(i=i, j=j if TYPES[j % len(TYPES)] == "u32" else 0))
print("\n".join(head + body + ["    acc", "}"]))
PY
}
small=$((tokens / 10))
gen "$bench/big.rs" "$tokens"
gen "$bench/small.rs" "$small"
printf '#[instrument]\nfn tiny(a: u32) -> u32 {\n    a + 1\n}\n' >"$bench/tiny.rs"
count() {  # count FILE: the token count, which both lexers must agree on
  local a b
  a=$("$expand_tool" --dump-tokens "$1" | wc -l)
  b=$("$syn" tokens "$1")
  [ "$a" -eq "$b" ] || { echo "$1: the engine counts $a tokens, proc-macro2 $b" >&2; exit 1; }
  echo "$a"
}

# --- measuring -------------------------------------------------------------------------------
samples=$bench/samples.txt
: >"$samples"
measure() {  # measure PROGRAM INPUT: one run; appends "PROGRAM INPUT TOKENS PEAK_KB WALL_S"
  local prog=$1 input=$2 log=$bench/time.log cmd
  case $prog in
    ours) cmd=("$expand_tool" --raw "$bench/$input.rs") ;;
    macro) cmd=("$macro_tool" "$bench/$input.wire") ;;
    syn) cmd=("$syn" print "$bench/$input.rs") ;;
  esac
  if ! /usr/bin/time -v "${cmd[@]}" >/dev/null 2>"$log"; then
    echo "$prog on $input.rs failed:" >&2
    tail -30 "$log" >&2
    exit 1
  fi
  awk -v p="$prog" -v i="$input" -v n="${ntok[$input]}" -F': ' '
    /Maximum resident set size/ { kb = $2 }
    /Elapsed \(wall clock\)/ { k = split($2, t, ":"); s = 0; for (x = 1; x <= k; x++) s = s * 60 + t[x] }
    END { print p, i, n, kb, s }' "$log" >>"$samples"
}
declare -A ntok
for input in tiny small big; do ntok[$input]=$(count "$bench/$input.rs"); done
# The macro's wire buffers, written beforehand: lexing the file would be the larger peak.
for input in tiny small big; do
  "$macro_tool" --write-wire "$bench/$input.wire" "$bench/$input.rs"
done
echo "inputs: big.rs ${ntok[big]} tokens ($(wc -c <"$bench/big.rs") bytes), small.rs" \
  "${ntok[small]} tokens ($(wc -c <"$bench/small.rs") bytes); $runs runs each, interleaved"
[ -r /proc/loadavg ] && echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
for r in $(seq 1 "$runs"); do
  for input in tiny small big; do
    if [ $((r % 2)) -eq 1 ]; then
      measure ours "$input"; measure macro "$input"; measure syn "$input"
    else
      measure syn "$input"; measure macro "$input"; measure ours "$input"
    fi
  done
  printf '.'
done
echo
[ -r /proc/loadavg ] && echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"

PYTHONPATH=$root/scripts/lib python3 - "$samples" <<'PY'
import collections, statistics, sys

peak, wall, ntok = collections.defaultdict(list), collections.defaultdict(list), {}
for line in open(sys.argv[1]):
    prog, inp, n, kb, s = line.split()
    peak[prog, inp].append(int(kb) * 1024)
    wall[prog, inp].append(float(s))
    ntok[inp] = int(n)
med = lambda xs: statistics.median(xs)
mb = lambda b: "%.1f MB" % (b / 1e6)
print()
print("| program | input | tokens | peak RSS | bytes/token | above fixed cost, bytes/token | wall |")
print("| --- | --- | ---: | ---: | ---: | ---: | ---: |")
names = {"ours": "logweave-expand --raw", "macro": "lw_expand alone (macro_memory_bench)",
         "syn": "syn parse + print"}
for prog in ("ours", "macro", "syn"):
    base = med(peak[prog, "tiny"])
    for inp in ("tiny", "small", "big"):
        p, n = peak[prog, inp], ntok[inp]
        per = "(fixed cost)" if inp == "tiny" else "%.0f" % (med(p) / n)
        above = "" if inp == "tiny" else "%.0f" % ((med(p) - base) / n)
        print("| %s | %s.rs | %d | %s [%s .. %s] | %s | %s | %.2f s |"
              % (names[prog], inp, n, mb(med(p)), mb(min(p)), mb(max(p)), per, above,
                 med(wall[prog, inp])))
print()
for inp in ("small", "big"):
    s = med(peak["syn", inp]) - med(peak["syn", "tiny"])
    for prog in ("ours", "macro"):
        o = med(peak[prog, inp]) - med(peak[prog, "tiny"])
        print("%s.rs: peak above the fixed cost, %s/syn %.2f" % (inp, prog, o / s))
print("peak RSS: median [min .. max] over the runs; wall: median")
PY
