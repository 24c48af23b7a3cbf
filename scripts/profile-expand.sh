#!/usr/bin/env bash
# Where the macro's instructions go, per call: one `cargo check` of the benchmark's macro crate
# (target/bench-expand/macro, written by scripts/bench-expand.sh) run under callgrind, counting
# only inside the attribute's entry, and its instructions split by where they run:
#
#   engine              the C++ engine (and the C++ standard library)
#   bridge              this crate's own Rust functions, at the opt-level the user builds with
#   bridge generics     the standard library's generic code instantiated in this crate (Vec,
#                       slices, Option, iterators, formatting glue), at the same opt-level
#   proc_macro client   the compiler's precompiled proc_macro library, optimised
#   compiler            the compiler's side of each proc_macro call (the server)
#   allocator, libc     malloc, free, memcpy, memcmp
#
# and, inclusive, the bridge's phases: encode (compiler tokens to the wire), the engine
# (lw_expand) and its steps (decoding, parsing, expanding, encoding), decode (the wire back to
# compiler tokens), and within encode and decode the proc_macro calls that cost the most.
#
# The macro is built in the dev profile, as in a user's build: unoptimised, it keeps the
# functions named above (optimised, they are inlined away and the split is lost).
#
# Usage: scripts/profile-expand.sh [N]   (N functions, default 300; the benchmark crates are
#        written, and checked once, by `CALLGRIND=0 RUNS=1 scripts/bench-expand.sh N` when missing or of
#        another size)
# Environment: LW_BENCH_DIR (default target/bench-profile), TOOLCHAIN (default stable),
#   CALLGRIND_OUT (default LW_BENCH_DIR/callgrind.out). Needs valgrind.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
n=${1:-300}
case $n in *[!0-9]* | '' | 0) echo "usage: scripts/profile-expand.sh [N]" >&2; exit 2 ;; esac
bench=${LW_BENCH_DIR:-$root/target/bench-profile}
out=${CALLGRIND_OUT:-$bench/callgrind.out}
toolchain=${TOOLCHAIN:-stable}
command -v valgrind >/dev/null || { echo "valgrind is needed" >&2; exit 2; }
cargo_cmd=(cargo)
command -v rustup >/dev/null && cargo_cmd=(cargo "+$toolchain")

# shellcheck source=lib/bench-crates.sh
. scripts/lib/bench-crates.sh
bench_crates "$bench" "$n" "$toolchain"
src=$bench/macro/src/lib.rs
check=("${cargo_cmd[@]}" check --offline --manifest-path "$bench/macro/Cargo.toml" --target-dir "$bench/target")
# Up to date (the macro rebuilt if it changed), then the compiler's command line for the crate.
"${cargo_cmd[@]}" --version >/dev/null
"${check[@]}" -q
touch "$src"
# shellcheck disable=SC2016 # the backquotes are cargo's, matched as text
cmd=$("${check[@]}" -v 2>&1 | sed -n 's/^ *Running `\(.*rustc --crate-name bench_expand_macro .*\)`$/\1/p')
[ -n "$cmd" ] || { echo "no compiler command for the macro crate" >&2; exit 1; }
cmd=$(printf '%s' "$cmd" | sed -e 's/--error-format=json --json=[^ ]* //')
echo "callgrind: $n calls of the attribute ($("${cargo_cmd[@]}" --version))"
# Cargo runs the compiler in the workspace's folder: the command's paths are relative to it.
(cd "$bench" && eval "valgrind --tool=callgrind --toggle-collect=logweave_attributes::instrument \
  --callgrind-out-file='$out' $cmd") >"$out.log" 2>&1 || { tail -20 "$out.log" >&2; exit 1; }

python3 - "$out" "$n" <<'PY'
import collections, re, subprocess, sys

out, calls = sys.argv[1], int(sys.argv[2])

def annotate(*args):
    return subprocess.run(["callgrind_annotate", "--threshold=100", *args, out],
                          capture_output=True, text=True, check=True).stdout

line_re = re.compile(r"^\s*([\d,]+) \([ \d.]+%\)\s+(\S.*?)(?: \[(.*)\])?$")

def rows(text):
    started = False
    for line in text.splitlines():
        if "file:function" in line:
            started = True
        elif started and (m := line_re.match(line)):
            where = m.group(2)
            src, _, fn = where.partition(":")
            yield int(m.group(1).replace(",", "")), src, fn, m.group(3) or ""

ALLOC = re.compile(r"(malloc|free|realloc|calloc|tcache|pa_|je_|arena|extent|sdallocx|mallocx"
                   r"|rallocx|emap|edata|tsd|large_|ecache|imalloc|ifree|isfree|nallocx|sallocx)"
                   r"|.*_default$")
STD = re.compile(r"<*(core|alloc|std|usize|u8|u32|&str|A|T|\[u8\])\b|__rustc::")

def kind(src, fn, ob):
    if "rustc_" in fn and "logweave" not in fn:
        return "compiler (server side of the proc_macro calls)"
    if ob.endswith("/rustc") and ALLOC.match(fn) or "libc.so" in ob or "ld-linux" in ob:
        return "allocator, memcpy, libc"
    if "librustc_driver" in ob or ob.endswith("/rustc"):
        return "compiler (server side of the proc_macro calls)"
    if "libstdc++" in ob:
        return "engine (C++)"
    if fn.startswith(("logweave_attributes::", "<logweave_attributes::")):
        return "bridge: its own functions"
    if "library/proc_macro" in src or fn.startswith(("proc_macro::", "<proc_macro::")):
        return "proc_macro client (precompiled, optimised)"
    if "/rustc/" in src:
        return "standard library (precompiled, optimised)"
    if STD.match(fn) and not fn.startswith(("std::__", "std::basic", "std::vector")):
        return "bridge: standard generics instantiated in it"
    return "engine (C++)"

split = collections.Counter()
for ir, src, fn, ob in rows(annotate("--inclusive=no")):
    split[kind(src, fn, ob)] += ir
total = sum(split.values())
print()
print("| where | instructions a call | share |")
print("| --- | ---: | ---: |")
for k, v in split.most_common():
    print("| %s | %.0fk | %.1f%% |" % (k, v / calls / 1e3, 100 * v / total))
print("| total | %.0fk | |" % (total / calls / 1e3))
# Inclusive phases, each the first (largest) row whose function starts with the prefix: the
# bridge's two directions, the engine and its steps, and the proc_macro calls that cost the
# compiler and its client library the most.
phases = [
    ("encode: compiler tokens to the wire", "logweave_attributes::bridge::encode"),
    ("  of which reading the compiler's trees (TokenStream::into_iter)",
     "<proc_macro::TokenStream as core::iter::traits::collect::IntoIterator>::into_iter"),
    ("engine (lw_expand)", "lw_expand"),
    ("  decoding the input", "lw::wire::decode_input("),
    ("  parsing the arguments", "lw::attr::parse_instrument_args(lw::TokenStream const&)"),
    ("  parsing the item", "lw::expand::parse_item_fn("),
    ("  expanding (parsing the item included)", "lw::expand::instrument_item("),
    ("  encoding the answer", "lw::wire::encode_output("),
    ("decode: the wire to compiler tokens", "logweave_attributes::bridge::decode"),
    ("  of which building streams (FromIterator, ConcatTreesHelper::build)",
     "<proc_macro::ConcatTreesHelper>::build"),
    ("  of which Ident::new", "<proc_macro::Ident>::new"),
    ("  of which Span::located_at", "<proc_macro::Span>::located_at"),
    ("  of which Literal::from_str", "<proc_macro::Literal as core::str::traits::FromStr>::from_str"),
]
found = {}
for ir, _, fn, _ in rows(annotate("--inclusive=yes")):
    for label, prefix in phases:
        if label not in found and fn.startswith(prefix):
            found[label] = ir
print()
print("| phase (inclusive) | instructions a call |")
print("| --- | ---: |")
for label, _ in phases:
    if label in found:
        print("| %s | %.0fk |" % (label, found[label] / calls / 1e3))
PY
