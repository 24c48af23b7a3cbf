#!/usr/bin/env bash
# What the attribute and the code it writes cost in `cargo check`: a crate of N generated
# functions that carry `#[instrument]` against its twin with every function pre-expanded (the
# expansion pasted in, no macro) and the same functions without the attribute, and, as the
# yardstick, the same N functions under an attribute on the syn stack that parses each as an
# `ItemFn` and quotes it back, against an attribute that gives the function back untouched;
# all five checked in one run.
#
#   macro      target/bench-expand/macro: N varied functions (free functions, methods,
#              `async fn`s and async methods, generics, where clauses, lifetimes, patterns,
#              `impl Trait` and parameters of many types; the options none, skip, skip_all,
#              fields, ret, err, level, name, target and parent), each with
#              `#[logweave_attributes::instrument(...)]`
#   expanded   target/bench-expand/expanded: the same source with every function replaced by
#              its expansion, printed by `logweave-expand` (formatted by rustfmt)
#   plain      the macro crate's source without the attributes: the functions as written
#   syn        target/bench-expand/syn: the macro crate's source with every attribute replaced
#              by `#[lw_bench_attr_syn::instrument(...)]` (engine/bench/rust/attr-syn: syn
#              1.0.107 `full` parses the item as an `ItemFn`, quote 1.0.21 prints it back; the
#              arguments are ignored), so the functions come out uninstrumented
#   identity   the same with `#[lw_bench_attr_identity::instrument(...)]`, which returns the
#              item as it came (engine/bench/rust/attr-identity)
#
# All five depend on logweave (and on their attribute's crate, by path) and share one target
# directory; syn, quote and proc-macro2 come from Debian's packaged crates (installed when
# missing) through a directory source configured in a CARGO_HOME of the script's own. As in a
# user's build, the attribute crates and their dependencies are compiled in the dev profile.
# One untimed `cargo check` of each builds the dependencies and proves that it compiles; then:
#
#   instructions   one check of each crate (the compiler alone, as cargo runs it, without
#                  incremental state) under callgrind, which counts the same on a busy machine
#   wall, CPU      after one more untimed round, each crate is checked RUNS times without
#                  incremental compilation, in rounds of one run of each crate (the order
#                  rotating from round to round), its source touched before every run so that
#                  only the crate itself is checked again
#   incremental    the same rounds with incremental compilation (cargo's default for `dev`) in
#                  a target directory of their own: the check a user waits for after saving a
#                  file, where the compiler reuses what did not change and the macro runs again
#
# Reported: the median and [p10 .. p90] over the runs of each crate; the cost of each attribute
# per function, from the per-round differences (ours: macro - expanded; syn's: syn - identity),
# median and deciles; the ratio of the two costs; macro / expanded; and the table of the
# figures the project aims at (generated code: expanded / plain; what the user feels: macro /
# plain; the macro's own cost against syn's, in instructions and in incremental wall time;
# incremental macro / expanded), each with its goal.
#
# Usage: scripts/bench-expand.sh [N]       (N functions, default 2000)
# Environment:
#   RUNS            timed runs of each crate, in each mode (default 10; at least 5 make sense)
#   CALLGRIND       0: no instruction counts (default 1; needs valgrind)
#   CALLGRIND_JOBS  callgrind runs at once (default 4)
#   TOOLCHAIN       rustup toolchain (default stable; ignored without rustup)
#   LW_EXPAND       the logweave-expand tool (default: the release preset's, built when
#                   missing, target/engine/release/logweave-expand)
#   LW_BENCH_DIR    scratch crates and target directory (default target/bench-expand)
#   LW_REGISTRY     Debian's packaged crates (default /usr/share/cargo/registry)
# Needs python3 (it writes the functions and the table) and rustfmt.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

n=2000
for arg in "$@"; do
  case $arg in
    -h | --help)
      sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//'
      exit 0
      ;;
    *[!0-9]* | '')
      echo "usage: scripts/bench-expand.sh [N]" >&2
      exit 2
      ;;
    *) n=$arg ;;
  esac
done
[ "$n" -gt 0 ] || { echo "N must be positive" >&2; exit 2; }
runs=${RUNS:-10}
callgrind=${CALLGRIND:-1}
callgrind_jobs=${CALLGRIND_JOBS:-4}
if [ "$callgrind" = 1 ] && ! command -v valgrind >/dev/null; then
  echo "valgrind is needed for the instruction counts (or CALLGRIND=0)" >&2
  exit 2
fi
toolchain=${TOOLCHAIN:-stable}
bench=${LW_BENCH_DIR:-$root/target/bench-expand}

cargo_cmd=(cargo)
if command -v rustup >/dev/null; then
  cargo_cmd=(cargo "+$toolchain")
fi
unset RUSTC_WRAPPER RUSTC_WORKSPACE_WRAPPER CARGO_BUILD_RUSTC_WRAPPER CARGO_TARGET_DIR \
  CARGO_BUILD_TARGET_DIR RUSTFLAGS CARGO_ENCODED_RUSTFLAGS || true
export CARGO_TERM_COLOR=never
export CARGO_INCREMENTAL=0

# --- tools ---------------------------------------------------------------------------------
expand_tool=${LW_EXPAND:-$root/target/engine/release/logweave-expand}
if [ -z "${LW_EXPAND:-}" ] && [ ! -x "$expand_tool" ]; then
  echo "building logweave-expand (release preset)"
  (cd engine && cmake --preset release >/dev/null && cmake --build --preset release \
    --target logweave-expand -j 8 >/dev/null)
fi
[ -x "$expand_tool" ] || { echo "no logweave-expand at $expand_tool" >&2; exit 2; }

# --- the crates ----------------------------------------------------------------------------
# shellcheck source=lib/syn-stack.sh
. scripts/lib/syn-stack.sh
syn_stack_packages
CARGO_HOME=$(syn_stack_home "$bench")
export CARGO_HOME
crates=(macro expanded syn identity plain)
for crate in "${crates[@]}"; do mkdir -p "$bench/$crate/src"; done
cat >"$bench/Cargo.toml" <<'EOF'
[workspace]
members = ["macro", "expanded", "syn", "identity", "plain"]
resolver = "2"
EOF
for crate in "${crates[@]}"; do
  case $crate in
    macro | expanded) attr_dep="logweave_attributes = { path = \"$root\" }" ;;
    syn) attr_dep="lw_bench_attr_syn = { path = \"$root/engine/bench/rust/attr-syn\" }" ;;
    identity) attr_dep="lw_bench_attr_identity = { path = \"$root/engine/bench/rust/attr-identity\" }" ;;
    plain) attr_dep="" ;;
  esac
  cat >"$bench/$crate/Cargo.toml" <<EOF
[package]
name = "bench_expand_$crate"
version = "0.0.0"
edition = "2021"
publish = false

[dependencies]
$attr_dep
logweave = { path = "$root/logweave" }
EOF
done

# The generated functions: shapes, parameter lists, options and return types each cycle with
# a different period, so that N functions cover their combinations.
python3 - "$n" >"$bench/macro/src/lib.rs" <<'PY'
import sys

n = int(sys.argv[1])

# (parameter, its type, how the body uses it: code that adds to `acc: u64`)
PARAMS = [
    ("a", "u8", "acc = acc.wrapping_add(a as u64);"),
    ("b", "u16", "acc = acc.wrapping_add(b as u64);"),
    ("c", "u32", "acc = acc.wrapping_add(c as u64);"),
    ("d", "u64", "acc = acc.wrapping_add(d);"),
    ("e", "i32", "acc = acc.wrapping_add(e.unsigned_abs() as u64);"),
    ("f", "i64", "acc ^= f as u64;"),
    ("g", "usize", "acc = acc.wrapping_mul(g as u64 | 1);"),
    ("h", "f64", "acc = acc.wrapping_add(h.abs() as u64);"),
    ("flag", "bool", "if flag { acc += 1; }"),
    ("name", "&str", "acc += name.len() as u64;"),
    ("owned", "String", "acc += owned.chars().filter(|c| c.is_alphabetic()).count() as u64;"),
    ("bytes", "Vec<u8>", "acc += bytes.iter().map(|&x| x as u64).sum::<u64>();"),
    ("maybe", "Option<u32>", "acc += maybe.unwrap_or_default() as u64;"),
    ("slice", "&[u64]", "acc += slice.iter().copied().max().unwrap_or(0);"),
    ("point", "Point", "acc += (point.x + point.y).unsigned_abs() as u64;"),
    ("at", "&Point", "acc += at.x.unsigned_abs() as u64;"),
    ("map", "&HashMap<String, u32>", "acc += map.values().map(|&v| v as u64).sum::<u64>();"),
    ("pair", "(u8, char)", "acc += pair.0 as u64 + pair.1 as u64;"),
    ("nz", "NonZeroU32", "acc += nz.get() as u64;"),
    ("list", "&mut Vec<String>", "list.push(acc.to_string()); acc += list.len() as u64;"),
    ("res", "Result<u16, String>", "acc += res.clone().unwrap_or(7) as u64;"),
    ("cfg", "Config", "acc += cfg.retries as u64 + cfg.label.len() as u64;"),
]
PATTERNS = [
    ("(x, y): (u32, u32)", "acc += x as u64 * y as u64;"),
    ("Point { x, y }: Point", "acc += (x * y).unsigned_abs() as u64;"),
    ("[first, second]: [u8; 2]", "acc += first as u64 + second as u64;"),
    ("_: u8", ""),
]
RETURNS = [
    # (type, final expression, Display, a Result)
    ("u64", "acc", True, False),
    ("String", "format!(\"{acc:x}\")", True, False),
    ("bool", "acc % 2 == 0", True, False),
    ("Option<u64>", "acc.checked_mul(3)", False, False),
    ("(u64, bool)", "(acc, acc > 10)", False, False),
    ("()", "{ let _ = acc; }", False, False),
    ("Result<u64, String>", "if acc > 1 << 40 { Err(format!(\"too big: {acc}\")) } else { Ok(acc) }", True, True),
    ("Result<(), BenchError>", "if acc == 3 { Err(BenchError(acc)) } else { Ok(()) }", False, True),
]
LEVELS = ['"trace"', '"debug"', '"info"', '"warn"', '"error"', "Level::DEBUG", "2", "\"WARN\""]

def params_for(i):
    k = 1 + i % 5
    start = (i * 7) % len(PARAMS)
    chosen = [PARAMS[(start + j * 3) % len(PARAMS)] for j in range(k)]
    seen, out = set(), []
    for p in chosen:
        if p[0] not in seen:
            seen.add(p[0])
            out.append(p)
    return out

def options_for(i, names, ret, receiver):
    display, result = ret[2], ret[3]
    opts, skips = [], []
    skip_all = False
    v = i % 17
    if v in (1, 9):
        skips.append(names[0])
    elif v == 2:
        skip_all = True
    elif v in (3, 11):
        opts.append("fields(extra = %d, label = %%\"f%d\", ?%s)" % (i, i, names[0]))
        skips.append(names[-1])
    elif v == 4:
        opts.append("fields(request.id = %d, request.kind = \"bench\")" % i)
    if receiver and i % 3 == 0:
        skips.insert(0, "self")
    err = result and i % 3 != 2
    # `ret` records the `Ok` value when `err` is given too, the whole value otherwise.
    display = display and (err or not result)
    if i % 4 == 1 or (i % 4 == 2 and display):
        opts.append("ret" if i % 8 < 4 or not display else "ret(Display)")
    if err:
        opts.append("err" if ret[0].endswith("String>") else "err(Debug)")
    if i % 6 == 5:
        opts.append("level = %s" % LEVELS[(i // 6) % len(LEVELS)])
    if i % 13 == 7:
        opts.append("name = \"bench.f%d\"" % i)
    if i % 19 == 4:
        opts.append("target = \"bench::t%d\"" % (i % 5))
    if i % 23 == 11:
        opts.append("parent = None")
    if skip_all:
        opts.insert(0, "skip_all")
    elif skips:
        opts.insert(0, "skip(%s)" % ", ".join(skips))
    return opts

def body(i, uses, ret, async_):
    lines = ["let mut acc: u64 = %d;" % (i % 97)]
    lines += [u for u in uses if u]
    shape = i % 6
    if shape == 1:
        lines.append("for step in 0..%d { acc = acc.rotate_left(step) ^ step as u64; }" % (2 + i % 5))
    elif shape == 2:
        lines.append("acc = match acc % 4 { 0 => acc / 2, 1 => acc * 3 + 1, n => acc + n };")
    elif shape == 3:
        lines.append("let words: Vec<String> = (0..3).map(|k| format!(\"w{k}\")).collect();")
        lines.append("acc += words.iter().map(|w| w.len() as u64).sum::<u64>();")
    elif shape == 4:
        lines.append("if let Some(v) = acc.checked_sub(%d) { acc = v; } else { acc += %d; }" % (i % 13, i % 7))
    elif shape == 5:
        lines.append("while acc > 1000 { acc /= 3; }")
    if async_:
        lines.append("acc = tick(acc).await;")
    lines.append(ret[1])
    return "\n".join("    " + l for l in lines)

def attribute(opts):
    return "#[logweave_attributes::instrument%s]" % ("(%s)" % ", ".join(opts) if opts else "")

out = []
out.append("""//! Generated by scripts/bench-expand.sh.
#![allow(dead_code, unused_variables, unused_mut, unused_assignments, clippy::all)]
use logweave::Level;
use std::collections::HashMap;
use std::num::NonZeroU32;

#[derive(Debug, Clone, Copy)]
pub struct Point { pub x: i64, pub y: i64 }

#[derive(Debug, Clone)]
pub struct Config { pub retries: u8, pub label: String }

#[derive(Debug)]
pub struct BenchError(pub u64);
impl std::fmt::Display for BenchError {
    fn fmt(&self, f: &mut std::fmt::Formatter<'_>) -> std::fmt::Result { write!(f, "bench error {}", self.0) }
}

pub async fn tick(v: u64) -> u64 { v.wrapping_add(1) }
""")

per_impl = 10
i = 0
impl_index = 0
while i < n:
    kind = (i // per_impl) % 4  # 0, 2: free functions; 1: an impl block; 3: generic functions
    if kind == 1:
        count = min(per_impl, n - i)
        out.append("#[derive(Debug, Default)]\npub struct Store%d { pub data: Vec<u64>, pub name: String }\n" % impl_index)
        out.append("impl Store%d {" % impl_index)
        for j in range(count):
            k = i + j
            ps = params_for(k)
            ret = RETURNS[k % len(RETURNS)]
            async_ = k % 5 == 2
            recv = ["&self", "&mut self", "&self", "self"][k % 4]
            uses = ["acc += self.data.len() as u64 + self.name.len() as u64;"]
            if recv == "&mut self":
                uses.append("self.data.push(acc);")
            uses += [p[2] for p in ps]
            opts = options_for(k, [p[0] for p in ps], ret, True)
            sig = ", ".join([recv] + ["%s: %s" % (p[0], p[1]) for p in ps])
            out.append("    %s" % attribute(opts))
            out.append("    pub %sfn m%d(%s) -> %s {" % ("async " if async_ else "", k, sig, ret[0]))
            out.append("\n".join("    " + l for l in body(k, uses, ret, async_).split("\n")))
            out.append("    }\n")
        out.append("}\n")
        impl_index += 1
        i += count
        continue
    ps = params_for(i)
    ret = RETURNS[i % len(RETURNS)]
    async_ = i % 5 == 2
    uses = [p[2] for p in ps]
    decls = ["%s: %s" % (p[0], p[1]) for p in ps]
    names = [p[0] for p in ps]
    generics = ""
    where = ""
    if kind == 3:
        v = i % 4
        if v == 0:
            generics = "<T: std::fmt::Debug + Clone>"
            decls.append("extra: T")
            uses.append("let _copy = extra.clone();")
        elif v == 1:
            generics = "<T, U>"
            decls.append("extra: T")
            decls.append("other: Vec<U>")
            where = "\nwhere\n    T: std::fmt::Debug + Into<u64> + Copy,\n    U: std::fmt::Debug,"
            uses.append("acc += extra.into() + other.len() as u64;")
        elif v == 2:
            generics = "<'a>"
            decls.append("text: &'a str")
            uses.append("acc += text.split(',').count() as u64;")
        else:
            decls.append("items: impl IntoIterator<Item = u64>")
            uses.append("acc += items.into_iter().sum::<u64>();")
    if i % 9 == 4:
        pat, use = PATTERNS[(i // 9) % len(PATTERNS)]
        decls.append(pat)
        if use:
            uses.append(use)
    opts = options_for(i, names, ret, False)
    if any(d.startswith("items: impl") for d in decls):
        # No Debug: always skipped.
        opts = ["skip(items)"] + [o for o in opts if o != "skip_all" and not o.startswith("skip(")]
    if i % 29 == 1:
        out.append("/// Function %d, documented." % i)
    out.append(attribute(opts))
    if i % 31 == 5:
        out.append("#[inline]")
    vis = ["pub ", "pub(crate) ", "pub "][i % 3]
    out.append("%s%sfn f%d%s(%s) -> %s%s {" % (vis, "async " if async_ else "", i, generics,
                                                 ", ".join(decls), ret[0], where))
    out.append(body(i, uses, ret, async_))
    out.append("}\n")
    i += 1

print("\n".join(out))
PY
macro_src=$bench/macro/src/lib.rs
expanded_src=$bench/expanded/src/lib.rs
functions=$(grep -c 'logweave_attributes::instrument' "$macro_src")
[ "$functions" -eq "$n" ] || { echo "generated $functions functions, not $n" >&2; exit 1; }
# Formatted (the tool runs rustfmt): the canonical `--raw` text is one line, and the compiler
# is slow on a source line of megabytes (every position it looks up counts columns from the
# line's start), which would make the expanded twin, not the macro, the slow one.
if ! command -v rustfmt >/dev/null; then
  echo "rustfmt is needed to format the expanded crate (rustup component add rustfmt)" >&2
  exit 2
fi
if ! "$expand_tool" "$macro_src" >"$expanded_src" 2>"$bench/expand.log"; then
  echo "logweave-expand failed; see $bench/expand.log" >&2
  tail -20 "$bench/expand.log" >&2
  exit 1
fi
if grep -q 'logweave_attributes' "$expanded_src"; then
  echo "the expanded crate still uses the attribute" >&2
  exit 1
fi
# The yardsticks: the same functions under the other two attributes (which use no `Level`).
for crate in syn identity; do
  sed -e "s/#\\[logweave_attributes::instrument/#[lw_bench_attr_$crate::instrument/" \
    -e 's/^#!\[allow(/#![allow(unused_imports, /' "$macro_src" >"$bench/$crate/src/lib.rs"
  [ "$(grep -c "lw_bench_attr_$crate::instrument" "$bench/$crate/src/lib.rs")" -eq "$n" ] || {
    echo "the $crate crate does not have $n attributes" >&2
    exit 1
  }
done
sed -e '/^ *#\[logweave_attributes::instrument.*\]$/d' \
  -e 's/^#!\[allow(/#![allow(unused_imports, /' "$macro_src" >"$bench/plain/src/lib.rs"
if grep -q 'instrument' "$bench/plain/src/lib.rs"; then
  echo "the plain crate still has attributes" >&2
  exit 1
fi

# --- measuring -----------------------------------------------------------------------------
target=$bench/target
check() {  # check CRATE [TARGET]: one `cargo check` of the crate, quiet
  "${cargo_cmd[@]}" check -q --offline --manifest-path "$bench/$1/Cargo.toml" --target-dir "${2:-$target}"
}
for crate in "${crates[@]}"; do
  if ! check "$crate" >"$bench/$crate-check.log" 2>&1; then
    echo "cargo check of the $crate crate failed; see $bench/$crate-check.log" >&2
    head -40 "$bench/$crate-check.log" >&2
    exit 1
  fi
  # The twins should do the same work: the same warnings, if any.
  echo "$crate: $(grep -c '^warning' "$bench/$crate-check.log" || true) warnings"
done

echo "cargo check of $n functions, $runs runs each and mode, $("${cargo_cmd[@]}" --version)"
echo "source: $(wc -c <"$macro_src") bytes with the attribute, $(wc -c <"$expanded_src") bytes expanded"
times=$bench/times.txt
: >"$times"

# Instructions: the compiler's command line for each crate, as cargo runs it, under callgrind.
if [ "$callgrind" = 1 ]; then
  [ -r /proc/loadavg ] && echo "load average before the instruction counts: $(cut -d' ' -f1-3 /proc/loadavg)"
  mkdir -p "$bench/callgrind"
  for crate in "${crates[@]}"; do
    touch "$bench/$crate/src/lib.rs"
    # shellcheck disable=SC2016 # the backquotes are cargo's, matched as text
    c=$("${cargo_cmd[@]}" check -v --offline --manifest-path "$bench/$crate/Cargo.toml" --target-dir "$target" 2>&1 |
      sed -n "s/^ *Running \`\(.*rustc --crate-name bench_expand_$crate .*\)\`\$/\1/p")
    [ -n "$c" ] || { echo "no compiler command for the $crate crate" >&2; exit 1; }
    mkdir -p "$bench/callgrind/$crate"
    printf '%s' "$c" | sed -e 's/--error-format=json --json=[^ ]* //' \
      -e "s#--out-dir [^ ]*#--out-dir $bench/callgrind/$crate#" >"$bench/callgrind/$crate/cmd"
  done
  count() {  # count CRATE: the instructions of one check of the crate
    (cd "$bench" && eval "valgrind --tool=callgrind --callgrind-out-file=/dev/null $(cat "callgrind/$1/cmd")") \
      >"$bench/callgrind/$1/log" 2>&1 || { echo "callgrind of the $1 crate failed; see $bench/callgrind/$1/log" >&2; exit 1; }
    echo "0 $1 $(sed -n 's/.*Collected : //p' "$bench/callgrind/$1/log") 0 0" >"$bench/callgrind/$1/ir"
  }
  export -f count
  export bench
  printf '%s\n' "${crates[@]}" | xargs -P "$callgrind_jobs" -I{} bash -c 'count {}'
  for crate in "${crates[@]}"; do sed 's/^0 /0 ir:/' "$bench/callgrind/$crate/ir" >>"$times"; done
fi

# Rounds of one run of each crate (one untimed round first), the order rotating, so that a
# change in the machine's load during the measurement falls on all alike. Wall time is the
# elapsed time of `cargo check`; CPU time is user + system time of cargo and the compiler it
# runs. Without incremental compilation first, then with it, in a target directory of its own.
[ -r /proc/loadavg ] && echo "load average before the timed runs: $(cut -d' ' -f1-3 /proc/loadavg)"
TIMEFORMAT='%R %U %S'
for mode in full incremental; do
  if [ "$mode" = incremental ]; then
    export CARGO_INCREMENTAL=1
    dir=$bench/target-incremental
    prefix=inc:
  else
    export CARGO_INCREMENTAL=0
    dir=$target
    prefix=
  fi
  for round in $(seq 0 "$runs"); do
    for k in $(seq 0 $((${#crates[@]} - 1))); do
      crate=${crates[$(((round + k) % ${#crates[@]}))]}
      touch "$bench/$crate/src/lib.rs"
      t=$({ time check "$crate" "$dir" >/dev/null 2>&1; } 2>&1) || { echo "cargo check of $crate failed" >&2; exit 1; }
      [ "$round" -eq 0 ] || echo "$round $prefix$crate $t" >>"$times"
    done
    if [ -r /proc/loadavg ] && [ "$round" -gt 0 ]; then
      echo "$round load $(cut -d' ' -f1 /proc/loadavg) 0 0" >>"$times"
    fi
  done
done
[ -r /proc/loadavg ] && echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"

PYTHONPATH=$root/scripts/lib python3 - "$times" "$n" <<'PY'
import collections, statistics, sys
from bench_stats import fmt, spread

n = int(sys.argv[2])
wall, cpu, ir = collections.defaultdict(dict), collections.defaultdict(dict), {}
load = []
for line in open(sys.argv[1]):
    r, crate, real, user, system = line.split()
    if crate == "load":
        load.append(float(real))
        continue
    if crate.startswith("ir:"):
        ir[crate[3:]] = int(real)
        continue
    wall[crate][int(r)] = float(real)
    cpu[crate][int(r)] = float(user) + float(system)
med = statistics.median
names = (("with #[instrument]", "macro"), ("pre-expanded", "expanded"),
         ("without the attribute", "plain"), ("syn ItemFn parse + requote", "syn"),
         ("identity attribute", "identity"))
print()
print("| crate | instructions | wall | CPU | incremental wall |")
print("| --- | ---: | ---: | ---: | ---: |")
for name, key in names:
    print("| %s | %s | %s | %s | %s |" % (name, "%.3fG" % (ir[key] / 1e9) if key in ir else "-",
                                        fmt(wall[key].values(), " s", 3), fmt(cpu[key].values(), " s", 3),
                                        fmt(wall["inc:" + key].values(), " s", 3)))
print()
print("median [p10 .. p90] over %d runs of each; instructions: one check under callgrind" % len(wall["macro"]))

def per_function(t, a, b):
    return [1e6 * (t[a][r] - t[b][r]) / n for r in sorted(t[a])]

def ratios(t, a, b):
    return [t[a][r] / t[b][r] for r in sorted(t[a])]

print()
print("| per function | ours (macro - expanded) | syn (syn - identity) | ours / syn |")
print("| --- | ---: | ---: | ---: |")
if ir:
    ours, syn = (ir["macro"] - ir["expanded"]) / n, (ir["syn"] - ir["identity"]) / n
    print("| instructions | %.0fk | %.0fk | %.2f |" % (ours / 1e3, syn / 1e3, ours / syn))
for label, t, pre in (("wall", wall, ""), ("CPU", cpu, ""), ("incremental wall", wall, "inc:")):
    ours, syn = per_function(t, pre + "macro", pre + "expanded"), per_function(t, pre + "syn", pre + "identity")
    print("| %s | %s | %s | %.2f |" % (label, fmt(ours, " µs", 1), fmt(syn, " µs", 1),
                                       med(ours) / med(syn) if med(syn) else float("nan")))
print()
print("per function: median [p10 .. p90] of the per-round differences; ours / syn: of the medians")
print()
print("| measure | instructions | wall, per round | goal |")
print("| --- | ---: | ---: | ---: |")
def row(label, a, b, goal, pre=""):
    i = "%.3f" % (ir[a] / ir[b]) if ir and not pre else "-"
    print("| %s | %s | %s | %s |" % (label, i, fmt(ratios(wall, pre + a, pre + b), "", 3), goal))
row("generated code: expanded / without the attribute", "expanded", "plain", "<= 1.20")
row("what the user feels: with the attribute / without it", "macro", "plain", "<= 1.30")
if ir:
    ours, syn = (ir["macro"] - ir["expanded"]) / n, (ir["syn"] - ir["identity"]) / n
    print("| the macro's own cost a function (macro - expanded) / syn's (syn - identity) | %.0fk / %.0fk = %.2f | | <= 0.25 |"
          % (ours / 1e3, syn / 1e3, ours / syn))
ours = per_function(wall, "inc:macro", "inc:expanded")
syn = per_function(wall, "inc:syn", "inc:identity")
print("| the same in incremental wall time | | %.3f / %.3f ms = %.2f | <= 0.25 |"
      % (med(ours) / 1e3, med(syn) / 1e3, med(ours) / med(syn) if med(syn) else float("nan")))
row("incremental check: with the attribute / pasted in", "macro", "expanded", "<= 1.05", "inc:")
if load:
    m, _, _, mn, mx = spread(load)
    print()
    print("1-minute load average during the timed runs: median %.1f, min %.1f, max %.1f" % (m, mn, mx))
PY
